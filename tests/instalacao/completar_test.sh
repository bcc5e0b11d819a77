#!/usr/bin/env bash
# Completion in the real shells, loaded from where the install put it, the way each shell finds it.
source "$(dirname "$0")/comum.sh"
dados="$prefixo/share"

# bash, through bash-completion's on-demand loader.
bash_completa() {
  XDG_DATA_DIRS="$dados" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    _completion_loader tarv
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    $(complete -p tarv | sed -E "s/.*-F ([^ ]+).*/\1/") tarv "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "' bash "$@"
}
igual "bash: tarv pro" "$(bash_completa tarv pro)" "projects promote "
igual "bash: tarv projects" "$(bash_completa tarv projects '')" "create delete get list "
igual "bash: tarv deploy api --" "$(bash_completa tarv deploy api --)" \
  "--branch --detach --help --jq --json --profile --reason --ref --subdir --timeout "
igual "bash: tarv promote site --" "$(bash_completa tarv promote site --)" \
  "--artifact --detach --from --help --jq --json --profile --release --timeout "
igual "bash: tarv auth login --" "$(bash_completa tarv auth login --)" "--api --email --help --json --profile --token "
igual "bash: tarv logs d1 (nada)" "$(bash_completa tarv logs d1 '')" ""

# zsh: compinit registers the function from the vendor folder; zsh's own completion builtins are
# replaced by recorders, so the test sees exactly what the function offers.
zsh_completa() {
  zsh -f -c '
    fpath=("$1" $fpath); shift
    autoload -Uz compinit && compinit -u -D
    [[ $_comps[tarv] == _tarv ]] || { print "não registrado"; exit; }
    local -a ofertas
    compadd() { while [[ $1 == -* && $1 != -- ]]; do shift; done; [[ $1 == -- ]] && shift; ofertas+=("$@"); }
    _describe() { local -a itens; itens=(${(P)4}); ofertas+=(${itens%%:*}); }
    words=("$@"); CURRENT=$#; PREFIX=${words[-1]}
    _tarv
    print -r -- ${(o)${(M)ofertas:#${PREFIX}*}}' zsh "$dados/zsh/vendor-completions" "$@"
}
igual "zsh: tarv pro" "$(zsh_completa tarv pro)" "projects promote"
igual "zsh: tarv projects" "$(zsh_completa tarv projects '')" "create delete get list"
igual "zsh: tarv deploy api --" "$(zsh_completa tarv deploy api --)" \
  "--branch --detach --help --jq --json --profile --reason --ref --subdir --timeout"

# fish, from its vendor folder under XDG_DATA_DIRS (read by fish's own start-up, so no
# --no-config; the user's configuration is kept out through a scratch home). fish loads a
# command's completion only once the command is on PATH, as it is after installing.
fish_completa() {
  PATH="$prefixo/bin:$PATH" HOME="$raiz" XDG_CONFIG_HOME="$raiz/.config" XDG_DATA_HOME="$raiz/.local" \
    XDG_DATA_DIRS="$dados" fish -c "complete -C '$1'" | cut -f1 | LC_ALL=C sort | tr '\n' ' '
}
igual "fish: tarv pro" "$(fish_completa 'tarv pro')" "projects promote "
igual "fish: tarv orgs " "$(fish_completa 'tarv orgs ')" "current list use "
igual "fish: tarv deploy api --" "$(fish_completa 'tarv deploy api --')" \
  "--branch --detach --help --jq --json --profile --reason --ref --subdir --timeout "
terminar
