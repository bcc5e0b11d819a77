#!/usr/bin/env bash
# Every manual page renders without a warning, and whatis reads its NAME line.
source "$(dirname "$0")/comum.sh"

for pagina in "$prefixo"/share/man/man1/*.1.gz; do
  nome=$(basename "$pagina" .1.gz)
  igual "$nome: avisos do man" "$(man --warnings -E UTF-8 -l "$pagina" 2>&1 >/dev/null)" ""
  igual "$nome: avisos do groff" "$(zcat "$pagina" | groff -k -ww -man -z 2>&1)" ""
  igual "$nome: whatis" "$(lexgrog "$pagina" | sed 's/^[^:]*: "\([^ ]*\) - .*/\1/')" "$nome"
done
# The command page carries the same text as `tarv deploy --help`.
igual "tarv-deploy(1) traz a ajuda" \
  "$(MANWIDTH=200 man -l "$prefixo/share/man/man1/tarv-deploy.1.gz" 2>/dev/null | grep -c 'Não há `--repo` nem `--image`')" "1"
# The flags of the command table reach the pages of the commands that take them.
for cmd in deploy promote projects; do
  igual "tarv-$cmd(1) tem --timeout" \
    "$(MANWIDTH=200 man -l "$prefixo/share/man/man1/tarv-$cmd.1.gz" 2>/dev/null | grep -q -- '--timeout DURAÇÃO' && echo sim)" "sim"
done
igual "tarv(1) explica TARV_DEBUG" \
  "$(MANWIDTH=200 man -l "$prefixo/share/man/man1/tarv.1.gz" 2>/dev/null | grep -A3 '^ *TARV_DEBUG' | grep -c 'tarv-debug:')" "1"
for palavra in TARV_PROFILE --profile .tarv-perfil "tarv auth profiles"; do
  igual "tarv(1) nomeia $palavra" \
    "$(MANWIDTH=200 man -l "$prefixo/share/man/man1/tarv.1.gz" 2>/dev/null | grep -q -F -- "$palavra" && echo sim)" "sim"
done
igual "tarv-deploy(1) tem --profile" \
  "$(MANWIDTH=200 man -l "$prefixo/share/man/man1/tarv-deploy.1.gz" 2>/dev/null | grep -q -- '--profile NOME' && echo sim)" "sim"
igual "tarv-version(1) não tem --profile" \
  "$(MANWIDTH=200 man -l "$prefixo/share/man/man1/tarv-version.1.gz" 2>/dev/null | grep -c -- '--profile')" "0"
igual "tarv(1) tem as seções" \
  "$(MANWIDTH=200 man -l "$prefixo/share/man/man1/tarv.1.gz" 2>/dev/null | grep -E '^[A-Z]' | sed 's/ \{2,\}.*//' | tr '\n' '|')" \
  "TARV(1)|NOME|SINOPSE|DESCRIÇÃO|PERFIS|AMBIENTE|ARQUIVOS|STATUS DE SAÍDA|VEJA TAMBÉM|"
terminar
