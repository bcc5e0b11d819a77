# Sourced by scripts/demo and bench/run: starts the local substitute platform on loopback and
# stops it when the calling script ends.
#
#   subir_plataforma DIRETORIO BINARIO [opções da plataforma...]
#
# sets `porta`, `esquema` (http or https) and `pid_plataforma`; `parar_plataforma` stops it
# (the caller's EXIT trap).
#
# With `--tls DIR` among the options the platform speaks HTTPS with a CA made at its start, and
# by the time `porta` is known DIR holds that CA as a bundle, DIR/ca.pem, and as a hashed
# directory, DIR/raizes; point tarv at either:
#
#   subir_plataforma "$tmp" "$binario" --tls "$tmp/tls"
#   SSL_CERT_DIR="$tmp/tls/raizes" TARV_API_BASE_URL="$esquema://127.0.0.1:$porta/api/v1" tarv ...

pid_plataforma=""
porta=""
esquema=""

subir_plataforma() {
  local dir=$1 binario=$2 opcao
  shift 2
  esquema=http
  for opcao in "$@"; do
    [ "$opcao" = --tls ] && esquema=https
  done
  "$binario" --endereco 127.0.0.1 --porta 0 "$@" >"$dir/porta" 2>"$dir/plataforma.log" &
  pid_plataforma=$!
  # Until it has said its port (a whole line), or has ended without saying it: however long a
  # loaded machine takes to start it.
  porta=""
  until IFS= read -r porta 2>/dev/null <"$dir/porta"; do
    porta=""
    kill -0 "$pid_plataforma" 2>/dev/null || break
    sleep 0.05
  done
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
