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
#
#   subir_proxy DIRETORIO BINARIO [opções do proxy...]
#
# puts the fault-injecting proxy (plain HTTP) in front of the platform started above and sets
# `porta_do_proxy`; the faults it applied are in DIRETORIO/proxy.log. `parar_proxy` stops it.

pid_plataforma=""
porta=""
esquema=""
pid_proxy=""
porta_do_proxy=""
pid_subido=""
porta_subida=""

# Waits until `arquivo` holds a whole line (the port) or process `pid` is gone, however long a
# loaded machine takes to start it; prints that line.
esperar_porta() {
  local arquivo=$1 pid=$2 linha=""
  until IFS= read -r linha 2>/dev/null <"$arquivo"; do
    linha=""
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  printf '%s\n' "$linha"
}

# Starts a server (the command after the first three words) in the background, its port line
# into `arquivo_da_porta` and its standard error into `log`; sets `pid_subido` and
# `porta_subida`, or says that `o_que` did not start, with its log, and fails.
subir_servidor() {
  local o_que=$1 arquivo_da_porta=$2 log=$3
  shift 3
  "$@" >"$arquivo_da_porta" 2>"$log" &
  pid_subido=$!
  porta_subida=$(esperar_porta "$arquivo_da_porta" "$pid_subido")
  [ -n "$porta_subida" ] && return 0
  echo "$o_que não subiu:" >&2
  cat "$log" >&2
  return 1
}

subir_plataforma() {
  local dir=$1 binario=$2 opcao
  shift 2
  esquema=http
  for opcao in "$@"; do
    [ "$opcao" = --tls ] && esquema=https
  done
  local subiu=0
  subir_servidor "a plataforma local" "$dir/porta" "$dir/plataforma.log" \
    "$binario" --endereco 127.0.0.1 --porta 0 "$@" || subiu=$?
  pid_plataforma=$pid_subido
  porta=$porta_subida
  return $subiu
}

# Stops process `pid` with SIGTERM and waits for it, when it is still there.
parar_processo() {
  local pid=$1
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}

parar_plataforma() {
  parar_processo "$pid_plataforma"
  pid_plataforma=""
}

subir_proxy() {
  local dir=$1 binario=$2
  shift 2
  local subiu=0
  subir_servidor "o proxy de falhas" "$dir/proxy.porta" "$dir/proxy.log" \
    "$binario" --alvo "127.0.0.1:$porta" --porta 0 "$@" || subiu=$?
  pid_proxy=$pid_subido
  porta_do_proxy=$porta_subida
  return $subiu
}

parar_proxy() {
  parar_processo "$pid_proxy"
  pid_proxy=""
}
