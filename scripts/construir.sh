# Sourced by scripts/demo, scripts/experimentar and bench/run: builds `tarv`, its completion
# and manual pages (so that `cmake --install` of $build works right after) and the local
# platform in $build (RelWithDebInfo, configured on first use), saying so and showing ninja's
# progress on standard error, with the compiler cache shared with the other scripts.
#
#   construir_tarv RAIZ BUILD

construir_tarv() {
  local raiz=$1 build=$2
  export CCACHE_BASEDIR="$raiz" CCACHE_NOHASHDIR=1
  if [ ! -f "$build/build.ninja" ]; then
    echo "configurando a compilação em $build/…" >&2
    cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  # Up to date: ninja says so in one line, and that line is all there is to say.
  if ninja -C "$build" -n tarv tarv_docs plataforma proxy_de_falhas 2>/dev/null |
    grep -q '^ninja: no work to do'; then
    return 0
  fi
  echo "compilando tarv e a plataforma local (a primeira vez leva alguns minutos)…" >&2
  ninja -C "$build" -j "$(nproc 2>/dev/null || echo 2)" tarv tarv_docs plataforma proxy_de_falhas >&2
}
