// What `tarv status` shows a person: the summary of a project's overview, and how far its
// services are from the state that `--until` waits for.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "cli/saida.h"
#include "tarv/registros/entregas.h"

namespace tarv::cli {

// The recent deployments the summary lists, newest first as the platform sent them.
inline constexpr std::size_t kPublicacoesNoResumo = 5;

// The project and its state, each environment with its route and whether it answers, each
// service with its state and the revision it runs, and the latest deployments with their
// result and age (by `agora`). Outside text goes through `inerte`. Its tables take `forma` (the
// width of the terminal, colour), identifiers kept whole; the project's state takes its colour.
std::string resumoDoProjeto(const tarv::ProjectOverview& retrato,
                            std::chrono::system_clock::time_point agora, const Forma& forma = {});

// The state of a service as `--until` reads it: that of its latest deployment the overview
// lists (queued, building, ready, failed…); with none listed, its own status, a service that
// runs a release counting as "ready" (nothing newer was asked of it).
std::string estadoDoServico(const tarv::ProjectOverview& retrato,
                            const tarv::ProjectEnvironmentServicesItem& servico);

struct Chegada {
  enum class Tipo { Ainda, Chegou, Falhou } tipo = Tipo::Ainda;
  // With `Falhou`: the service's name and the deployment that failed.
  std::string servico;
  std::string publicacao;
};

// Whether every service is in `estado` (a project without services never is), or one failed.
Chegada chegada(const tarv::ProjectOverview& retrato, std::string_view estado);

}  // namespace tarv::cli
