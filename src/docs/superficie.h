// What a shell can offer for each command: its subcommands and flags, read off the command
// table's own texts so that completion never drifts from `tarv --help`.
#pragma once

#include <string>
#include <vector>

#include "cli/comando.h"

namespace tarv::docs {

struct Superficie {
  std::string Nome;
  std::string Resumo;
  std::vector<std::string> Subcomandos;
  std::vector<std::string> Flags;
};

// Subcommands come from the usage line's first `<a|b|c>` group when every choice is a plain word;
// flags from the usage line and from the detail's option lines (those that begin with a flag).
Superficie superficieDe(const cli::Comando& cmd);

// Every command of the table, by name.
std::vector<Superficie> superficiesDe(const cli::Tabela& tabela);

}  // namespace tarv::docs
