/*
 * Flattens each command's declaration into the lists the completion scripts print. Flags from all
 * its subcommands merge into one list, so a shell offers them whichever subcommand was typed.
 */
#include "docs/superficie.h"

#include <algorithm>

#include "cli/perfil.h"

namespace tarv::docs {

namespace {

void juntar(std::vector<std::string>& flags, const std::string& flag) {
  // A linear search keeps the order of first appearance, which a sorted set would lose.
  if (std::ranges::find(flags, flag) == flags.end()) flags.push_back(flag);
}

}  // namespace

Superficie superficieDe(const cli::Comando& cmd) {
  Superficie s{.Nome = cmd.Nome, .Resumo = cmd.Resumo, .Subcomandos = {}, .Flags = {}};
  for (const cli::Subcomando& sub : cmd.Subcomandos) {
    // A subcommand without a name adds no word to offer, yet its flags are still collected below.
    if (!sub.Nome.empty()) s.Subcomandos.push_back(sub.Nome);
    for (const cli::Flag& f : sub.Flags) {
      if (f.Recusar) continue;
      juntar(s.Flags, f.Nome);
      for (const std::string& sinonimo : f.Sinonimos) juntar(s.Flags, sinonimo);
    }
  }
  if (cmd.Json) juntar(s.Flags, "--json");
  if (cmd.Json || cmd.Jq) juntar(s.Flags, "--jq");
  if (!cmd.SemPerfil) juntar(s.Flags, std::string(cli::kFlagDoPerfil));
  return s;
}

std::vector<Superficie> superficiesDe(const cli::Tabela& tabela) {
  std::vector<Superficie> todas;
  for (const auto& [nome, cmd] : tabela) todas.push_back(superficieDe(cmd));
  // Sorting by name keeps the generated scripts independent of the table's order.
  std::ranges::sort(todas, {}, &Superficie::Nome);
  return todas;
}

}  // namespace tarv::docs
