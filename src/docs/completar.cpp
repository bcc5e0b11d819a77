#include "docs/completar.h"

namespace tarv::docs {

namespace {

constexpr std::string_view kGerado = "Generated from tarv's command table; do not edit.";

std::string juntar(const std::vector<std::string>& palavras) {
  std::string s;
  for (const auto& p : palavras) {
    if (!s.empty()) s += ' ';
    s += p;
  }
  return s;
}

// Every command accepts --help besides the flags its texts name.
std::vector<std::string> flagsDe(const Superficie& s) {
  std::vector<std::string> flags = s.Flags;
  flags.push_back("--help");
  return flags;
}

// A single-quoted word for sh-like shells (bash, zsh).
std::string aspasSh(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  return r + "'";
}

// A single-quoted word for fish, where \ and ' are escaped inside the quotes.
std::string aspasFish(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') r += '\\';
    r += c;
  }
  return r + "'";
}

// zsh's _describe splits "name:description" at the first unescaped colon.
std::string descricaoZsh(const Superficie& s) {
  std::string r = s.Nome + ':';
  for (char c : s.Resumo) {
    if (c == ':') r += '\\';
    r += c;
  }
  return r;
}

std::vector<std::string> nomes(const std::vector<Superficie>& comandos) {
  std::vector<std::string> n;
  for (const auto& c : comandos) n.push_back(c.Nome);
  return n;
}

}  // namespace

std::string completarBash(const std::vector<Superficie>& comandos) {
  std::string s =
      "# bash completion for tarv. " + std::string(kGerado) +
      "\n"
      "# Names of the platform's resources come from tarv itself, which answers from its\n"
      "# cache; they are matched here by hand, since compgen -W would expand them, and\n"
      "# inserted quoted, so that none runs as shell code once the line is entered.\n"
      "_tarv_nomes() {\n"
      "  local nome q\n"
      "  while IFS= read -r nome; do\n"
      "    [[ $nome == \"$cur\"* ]] || continue\n"
      "    printf -v q %q \"$nome\"\n"
      "    COMPREPLY+=(\"$q\")\n"
      "  done < <(command tarv __completar bash \"${COMP_WORDS[@]:1:COMP_CWORD}\" 2>/dev/null)\n"
      "  compopt -o nosort 2>/dev/null || true\n"
      "}\n"
      "_tarv() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
      "  if (( COMP_CWORD == 1 )); then\n"
      "    if [[ $cur == -* ]]; then\n"
      "      COMPREPLY=($(compgen -W '--help' -- \"$cur\"))\n"
      "    else\n"
      "      COMPREPLY=($(compgen -W " +
      aspasSh(juntar(nomes(comandos))) +
      " -- \"$cur\"))\n"
      "    fi\n"
      "    return\n"
      "  fi\n"
      "  local subcomandos='' flags=''\n"
      "  case ${COMP_WORDS[1]} in\n";
  for (const auto& c : comandos)
    s += "    " + c.Nome + ") subcomandos=" + aspasSh(juntar(c.Subcomandos)) +
         "; flags=" + aspasSh(juntar(flagsDe(c))) + " ;;\n";
  s += "  esac\n"
       "  if [[ $cur == -* ]]; then\n"
       "    COMPREPLY=($(compgen -W \"$flags\" -- \"$cur\"))\n"
       "  elif (( COMP_CWORD == 2 )) && [[ -n $subcomandos ]]; then\n"
       "    COMPREPLY=($(compgen -W \"$subcomandos\" -- \"$cur\"))\n"
       "  else\n"
       "    _tarv_nomes\n"
       "  fi\n"
       "}\n"
       "complete -F _tarv tarv\n";
  return s;
}

std::string completarZsh(const std::vector<Superficie>& comandos) {
  std::string s = "#compdef tarv\n# zsh completion for tarv. " + std::string(kGerado) +
                  "\n"
                  "_tarv() {\n"
                  "  local -a comandos subcomandos flags\n"
                  "  comandos=(\n";
  for (const auto& c : comandos) s += "    " + aspasSh(descricaoZsh(c)) + "\n";
  s += "  )\n"
       "  if (( CURRENT == 2 )); then\n"
       "    if [[ $PREFIX == -* ]]; then\n"
       "      compadd -- --help\n"
       "    else\n"
       "      _describe -t comandos comando comandos\n"
       "    fi\n"
       "    return\n"
       "  fi\n"
       "  case $words[2] in\n";
  for (const auto& c : comandos)
    s += "    (" + c.Nome + ") subcomandos=(" + juntar(c.Subcomandos) + "); flags=(" +
         juntar(flagsDe(c)) + ") ;;\n";
  s += "  esac\n"
       "  if [[ $PREFIX == -* ]]; then\n"
       "    compadd -- $flags\n"
       "  elif (( CURRENT == 3 && $#subcomandos )); then\n"
       "    compadd -- $subcomandos\n"
       "  else\n"
       "    local -a nomes\n"
       "    nomes=(${(f)\"$(command tarv __completar zsh \"${(@)words[2,CURRENT]}\" "
       "2>/dev/null)\"})\n"
       "    (( $#nomes )) && _describe -V -t nomes nome nomes\n"
       "  fi\n"
       "}\n"
       "_tarv \"$@\"\n";
  return s;
}

std::string completarFish(const std::vector<Superficie>& comandos) {
  std::string s =
      "# fish completion for tarv. " + std::string(kGerado) +
      "\n"
      "function __tarv_posicao\n"
      "    set -l palavras (commandline -opc)\n"
      "    test (count $palavras) -eq $argv[1]\n"
      "end\n"
      "function __tarv_comando\n"
      "    set -l palavras (commandline -opc)\n"
      "    test (count $palavras) -ge 2; and test \"$palavras[2]\" = \"$argv[1]\"\n"
      "end\n"
      "function __tarv_nomes\n"
      "    command tarv __completar fish (commandline -opc)[2..-1] (commandline -ct) 2>/dev/null\n"
      "end\n"
      "complete -c tarv -f\n"
      "complete -c tarv -n '__tarv_posicao 1' -l help\n"
      "complete -c tarv -n 'not __tarv_posicao 1' -k -a '(__tarv_nomes)'\n";
  for (const auto& c : comandos) {
    s += "complete -c tarv -n '__tarv_posicao 1' -a " + aspasFish(c.Nome) + " -d " +
         aspasFish(c.Resumo) + "\n";
    if (!c.Subcomandos.empty())
      s += "complete -c tarv -n '__tarv_comando " + c.Nome + "; and __tarv_posicao 2' -a " +
           aspasFish(juntar(c.Subcomandos)) + "\n";
    // "--nome" is a long option to fish, "-X" a short one.
    for (const auto& f : flagsDe(c))
      s += "complete -c tarv -n '__tarv_comando " + c.Nome + "' " +
           (f.starts_with("--") ? "-l " + f.substr(2) : "-s " + f.substr(1)) + "\n";
  }
  return s;
}

}  // namespace tarv::docs
