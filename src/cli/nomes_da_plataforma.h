// The names completion offers, fetched from the platform under one deadline for the whole
// completion: every call gets only the time that is left.
#pragma once

#include <chrono>
#include <vector>

#include "cli/alvo_da_completacao.h"
#include "cli/cache_de_nomes.h"
#include "tarv/cliente.h"

namespace tarv::cli {

Resultado<std::vector<NomeOferecido>> buscarNomes(const Contexto& ctx, const tarv::Client& cliente,
                                                  const std::string& organizacao,
                                                  const AlvoDaCompletacao& alvo,
                                                  std::chrono::steady_clock::time_point prazo);

}  // namespace tarv::cli
