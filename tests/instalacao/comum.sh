# Shared by the installation tests: a scratch DESTDIR install of the build, and assertions.
set -euo pipefail
build=$1
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
DESTDIR="$raiz" cmake --install "$build" --prefix /usr >/dev/null
prefixo="$raiz/usr"
falhas=0

# igual NOME OBTIDO ESPERADO
igual() {
  if [ "$2" != "$3" ]; then
    printf 'FALHOU %s\n  esperado: %q\n  obtido:   %q\n' "$1" "$3" "$2" >&2
    falhas=$((falhas + 1))
  fi
}

terminar() {
  [ "$falhas" -eq 0 ] || { echo "$falhas falha(s)" >&2; exit 1; }
}
