# Sourced by scripts/demo and bench/run: starts the local substitute platform on loopback and
# stops it when the calling script ends.
#
#   subir_plataforma DIRETORIO BINARIO [opções da plataforma...]
#
# sets `porta` and `pid_plataforma`; `parar_plataforma` stops it (the caller's EXIT trap).

pid_plataforma=""
porta=""

subir_plataforma() {
  local dir=$1 binario=$2
  shift 2
  "$binario" --endereco 127.0.0.1 --porta 0 "$@" >"$dir/porta" 2>"$dir/plataforma.log" &
  pid_plataforma=$!
  local _
  for _ in $(seq 200); do
    [ -s "$dir/porta" ] && break
    kill -0 "$pid_plataforma" 2>/dev/null || break
    sleep 0.05
  done
  porta=$(head -n1 "$dir/porta" 2>/dev/null || true)
  if [ -z "$porta" ]; then
    echo "a plataforma local não subiu:" >&2
    cat "$dir/plataforma.log" >&2
    return 1
  fi
}

parar_plataforma() {
  if [ -n "$pid_plataforma" ] && kill -0 "$pid_plataforma" 2>/dev/null; then
    kill -TERM "$pid_plataforma" 2>/dev/null || true
    wait "$pid_plataforma" 2>/dev/null || true
  fi
  pid_plataforma=""
}
