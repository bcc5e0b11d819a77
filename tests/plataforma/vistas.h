// Records as an answer shows them: counts worked out, environments embedded, publications as
// the list item of an overview.
#pragma once

#include "dados.h"
#include "relogio.h"

namespace plataforma {

tarv::Environment ambienteVisto(const Dados& d, const tarv::Environment& a);
// The project with its environments embedded (and their count).
tarv::Project projetoVisto(const Dados& d, const tarv::Project& p);
// Whether a publication already shows in its service's list.
bool registrada(const Relogio& relogio, const PublicacaoViva& pub);
tarv::DeploymentListItem itemDaPublicacao(const Dados& d, const PublicacaoViva& pub);
tarv::ProjectOverview panorama(const Dados& d, const Relogio& relogio, const tarv::Project& p);
tarv::EnvironmentRoute rotaDoAmbiente(const Dados& d, const Relogio& relogio,
                                      const tarv::Environment& a);

// Names the platform accepts for projects, environments and services.
bool nomeValido(const std::string& nome);

}  // namespace plataforma
