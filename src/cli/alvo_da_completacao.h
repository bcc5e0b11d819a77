// Which of the platform's lists names the word being completed: read off the words already
// typed, by each command's shape (its subcommand, its positional arguments, the flag before).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cache_de_nomes.h"

namespace tarv::cli {

struct AlvoDaCompletacao {
  Lista lista = Lista::Projetos;
  // The service whose releases or artifacts are offered.
  std::string servico;
};

// `palavras` are the words after `tarv`, the last one being the word under completion (empty
// when nothing was typed yet). Nothing when that word names no platform resource.
std::optional<AlvoDaCompletacao> alvoDaCompletacao(const std::vector<std::string>& palavras);

}  // namespace tarv::cli
