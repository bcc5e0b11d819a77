// The names completion offers, fetched from the platform under one deadline for the whole
// completion: every call gets only the time that is left.
#pragma once

#include <chrono>
#include <vector>

#include "cli/alvo_da_completacao.h"
#include "cli/cache_de_nomes.h"
#include "cli/execucao.h"
#include "tarv/http/cliente.h"

namespace tarv::cli {

// The completion's deadline, read on the run's steady clock.
struct PrazoDaCompletacao {
  tarv::Cronometro::time_point fim;
  LeituraDoCronometro agora;

  tarv::Cronometro::duration resta() const { return fim - agora(); }
  bool esgotado() const { return agora() >= fim; }
};

Resultado<std::vector<NomeOferecido>> buscarNomes(const Contexto& ctx, const tarv::Client& cliente,
                                                  const std::string& organizacao,
                                                  const AlvoDaCompletacao& alvo,
                                                  const PrazoDaCompletacao& prazo);

}  // namespace tarv::cli
