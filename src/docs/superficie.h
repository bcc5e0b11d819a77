// What a shell can offer for each command: its subcommands and flags, read off the command's
// declaration, the same one the parser reads, so that completion never drifts from what runs.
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

// Subcommands: the declared names, in their order. Flags: every name and synonym declared in
// any subcommand, once each, in order, then "--json" and "--jq" when the command takes them, then
// "--profile" unless the command reads no configuration. A flag declared only to be refused is
// left out: offering it would offer an error.
Superficie superficieDe(const cli::Comando& cmd);

// Every command of the table, by name.
std::vector<Superficie> superficiesDe(const cli::Tabela& tabela);

}  // namespace tarv::docs
