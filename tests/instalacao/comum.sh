# Shared by the installation tests: a scratch DESTDIR install of the build, and assertions.
set -euo pipefail
build=$1
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
DESTDIR="$raiz" cmake --install "$build" --prefix /usr >/dev/null
prefixo="$raiz/usr"
source "$(dirname "${BASH_SOURCE[0]}")/afirmacoes.sh"
