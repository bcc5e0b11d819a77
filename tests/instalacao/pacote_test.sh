#!/usr/bin/env bash
# The Debian package that scripts/package made: its control fields, its files run once extracted,
# and lintian finds no error in it.
set -euo pipefail
deb=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
falhas=0
confere() {  # confere NOME OBTIDO PADRÃO(regex estendida)
  if ! [[ $2 =~ $3 ]]; then
    printf 'FALHOU %s\n  esperado: /%s/\n  obtido:   %q\n' "$1" "$3" "$2" >&2
    falhas=$((falhas + 1))
  fi
}

confere "versão" "$(dpkg-deb -f "$deb" Version)" '^0\.0(~git[0-9]{8}\.[0-9a-f]{7})?$'
# libcurl and libcrypto are loaded at run time: named by hand; the rest (the C library, the C++
# runtime and simdjson, which the binary links) computed from the binary.
confere "bibliotecas carregadas no uso nas dependências" "$(dpkg-deb -f "$deb" Depends)" \
  '^libcurl4 \(>= 7\.87\.0\), libssl3 \(>= 3\.0\.0\), '
depende=$(dpkg-deb -f "$deb" Depends)
confere "libc6 calculada do binário" "$depende" 'libc6 \(>= [^)]+\)'
confere "libstdc++6 calculada do binário" "$depende" 'libstdc\+\+6 \(>= [^)]+\)'
confere "simdjson calculada do binário" "$depende" 'libsimdjson[0-9]+ \(>= [^)]+\)'
confere "chaveiro e libjq recomendados" "$(dpkg-deb -f "$deb" Recommends)" '^libsecret-tools, libjq1$'
# Loaded only for --jq: the binary itself never links it.
case "$(dpkg-deb -f "$deb" Depends)" in
  *libjq*) printf 'FALHOU libjq nas dependências\n' >&2; falhas=$((falhas + 1)) ;;
esac

dpkg-deb -x "$deb" "$dir"
confere "tarv version do pacote" "$("$dir/usr/bin/tarv" version)" '^tarv .+'
confere "completação do bash no lugar" "$(ls "$dir/usr/share/bash-completion/completions")" '^tarv$'
confere "página tarv(1)" "$(ls "$dir/usr/share/man/man1")" 'tarv\.1\.gz'

if ! saida=$(lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" 2>&1); then
  printf 'FALHOU lintian\n%s\n' "$saida" >&2
  falhas=$((falhas + 1))
fi
[ -z "$saida" ] || printf 'lintian:\n%s\n' "$saida"
[ "$falhas" -eq 0 ] || { echo "$falhas falha(s)" >&2; exit 1; }
echo "pacote: ok ($(basename "$deb"))"
