// Which of the platform's lists names the word being completed: the words already typed are
// read by the command's declaration, as the parser reads them (its subcommand, its positional
// arguments, the flag before).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cache_de_nomes.h"
#include "cli/comando.h"

namespace tarv::cli {

struct AlvoDaCompletacao {
  Lista lista = Lista::Projetos;
  // The service whose releases or artifacts are offered.
  std::string servico;
  // Offer the names people type rather than the identifiers: the platform finds a project or a
  // service by either, and the word says which it is where an identifier would not.
  bool porNome = false;
};

// `palavras` are the words after `tarv`, the last one being the word under completion (empty
// when nothing was typed yet). Nothing when that word names no platform resource.
std::optional<AlvoDaCompletacao> alvoDaCompletacao(const Tabela& tabela,
                                                   const std::vector<std::string>& palavras);

}  // namespace tarv::cli
