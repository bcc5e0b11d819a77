#!/usr/bin/env bash
# `scripts/experimentar` with its shell fed from a script: `tarv` there is this build, pointed at
# the local platform (signing in by e-mail as well), with this build's completion and manual
# pages; however the shell ends (exit, end of input, a hang-up), nothing started there is left.
# The build is taken as it is: relinked here (a new commit changes the version it carries), it
# would change under the tests that run it meanwhile.
source "$(dirname "$0")/comum.sh"
fontes=$(cd "$(dirname "$0")/../.." && pwd)

# experimentar NOME MODO ENTRADA: runs it in a session of its own, ENTRADA being what is typed
# in its shell; sets `codigo` and `saida`, and `restantes`: what of that session still runs
# once it has returned (left running, each would be listed).
experimentar() {
  local nome=$1 modo=$2 entrada=$3
  mkdir -p "$raiz/$nome"
  codigo=0
  printf '%s\n' "$entrada" |
    TARV_BUILD="$build" TARV_SEM_COMPILAR=1 TMPDIR="$raiz/$nome" setsid -w bash -c \
      'echo $$ >"$0/sessao"; exec bash "$1/scripts/experimentar" $2' \
      "$raiz/$nome" "$fontes" "$modo" >"$raiz/$nome/saida" 2>"$raiz/$nome/erro" || codigo=$?
  saida=$(cat "$raiz/$nome/saida")
  # A process that ended but whose new parent has not collected it yet runs no more.
  restantes=$(ps -o stat=,pid=,args= -s "$(cat "$raiz/$nome/sessao")" | grep -v '^Z' || true)
  # Its home is removed on the way out.
  igual "$nome: casa removida" "$(find "$raiz/$nome" -name 'tarv-experimento-*')" ""
  if [ "$codigo" -ne "${4:-0}" ]; then cat "$raiz/$nome/erro" >&2; fi
}

# Typed first in each shell: a job in the background that is `sleep` already, not a shell
# between fork and exec (which takes the shell's own handling of a hang-up or a TERM, and may
# lose the one sent to it right then).
longo='dormir() { sleep 300 & until [ "$(cat /proc/$!/comm 2>/dev/null)" = sleep ]; do sleep 0.01; done; }'

# The address it announces, as the shell's `tarv` must reach it.
api_anunciada() {
  sed -n 's/^Plataforma local em \(http:[^;]*\);.*/\1/p' <<<"$saida"
}

# By e-mail: `tarv auth login` needs no --api, `aprovar` plays the browser; completion and
# manual pages are this build's; a job left running and the approver end with `exit`.
experimentar email --email "$longo"'
aprovar
tarv auth login --email ana@acme.example </dev/null >/dev/null 2>&1
echo "login: $?"
tarv auth status 2>/dev/null | head -n1
complete -p tarv
man -w tarv | sed "s|.*/man/|…/man/|"
man tarv 2>/dev/null | grep -c "^NAME\|^NOME"
dormir
exit 3' 3
igual "email: código" "$codigo" 3
api=$(api_anunciada)
igual "email: sessão no ar" "$(grep -A3 '^login:' <<<"$saida")" "login: 0
API:          $api
complete -F _tarv tarv
…/man/man1/tarv.1.gz"
igual "email: página renderizada" "$(sed -n '$p' <<<"$saida")" 1
igual "email: nada ficou" "$restantes" ""

# Signed in with a token; the approver is busy waiting for a sign-in when the input ends.
experimentar fim-da-entrada "" "$longo"'
tarv projects list >/dev/null 2>&1
echo "projects: $?"
aprovar
dormir'
igual "fim da entrada: código" "$codigo" 0
igual "fim da entrada: comando" "$(grep '^projects:' <<<"$saida")" "projects: 0"
igual "fim da entrada: nada ficou" "$restantes" ""

# The shell hung up, as when its terminal closes.
experimentar desligado "" "$longo"'
dormir
kill -HUP $$
echo "não chega aqui"' 129
igual "desligado: código" "$codigo" 129
igual "desligado: o shell parou" "$(grep -c 'não chega aqui' <<<"$saida")" 0
igual "desligado: nada ficou" "$restantes" ""
terminar
