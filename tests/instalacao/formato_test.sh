#!/usr/bin/env bash
# scripts/formato over a scratch checkout: a tracked file clang-format would change fails the
# check, named with the command that fixes it; an untracked one is not looked at; once fixed,
# the check passes without a word.
set -euo pipefail
# A name with an accent is quoted in the fix command as a UTF-8 shell writes it.
export LC_ALL=C.UTF-8
fontes=$(cd "$(dirname "$0")/../.." && pwd)
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
source "$(dirname "$0")/afirmacoes.sh"

# formato: runs the check over the scratch checkout; sets `codigo` and `erro`.
formato() {
  codigo=0
  erro=$(bash "$fontes/scripts/formato" "$raiz" 2>&1 >/dev/null) || codigo=$?
}

cd "$raiz"
git init -q .
cp "$fontes/.clang-format" .
mkdir src
printf 'int certo() {\n  return 1;\n}\n' >src/certo.cpp
printf 'int  torto( ){return 2;}\n' >"src/com espaço.h"
git add .
printf 'int  solto( ){return 3;}\n' >src/solto.c

formato
igual "torto: código" "$codigo" 1
igual "torto: mensagem" "$erro" "formato: 1 arquivo(s) fora do formato do .clang-format:
  src/com espaço.h
corrija com: clang-format -i src/com\\ espaço.h"

eval "${erro##*corrija com: }"
formato
igual "corrigido: código" "$codigo" 0
igual "corrigido: mensagem" "$erro" ""

terminar
