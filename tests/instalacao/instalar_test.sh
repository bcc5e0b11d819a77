#!/usr/bin/env bash
# `cmake --install` puts each file where its tool looks for it under the prefix.
source "$(dirname "$0")/comum.sh"

esperado="bin/tarv
share/bash-completion/completions/tarv
share/doc/tarv/changelog.gz
share/doc/tarv/copyright
share/fish/vendor_completions.d/tarv.fish
share/man/man1/tarv-access.1.gz
share/man/man1/tarv-api.1.gz
share/man/man1/tarv-artifacts.1.gz
share/man/man1/tarv-auth.1.gz
share/man/man1/tarv-deploy.1.gz
share/man/man1/tarv-environments.1.gz
share/man/man1/tarv-logs.1.gz
share/man/man1/tarv-orgs.1.gz
share/man/man1/tarv-projects.1.gz
share/man/man1/tarv-promote.1.gz
share/man/man1/tarv-releases.1.gz
share/man/man1/tarv-security.1.gz
share/man/man1/tarv-services.1.gz
share/man/man1/tarv-source.1.gz
share/man/man1/tarv-status.1.gz
share/man/man1/tarv-users.1.gz
share/man/man1/tarv-version.1.gz
share/man/man1/tarv.1.gz
share/zsh/vendor-completions/_tarv"
igual "árvore instalada" "$(cd "$prefixo" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" "$esperado"
igual "binário executável" "$(test -x "$prefixo/bin/tarv" && echo sim)" "sim"
igual "ajuda do binário instalado" "$("$prefixo/bin/tarv" --help | head -1)" "tarv — a linha de comando da plataforma Tarv."
terminar
