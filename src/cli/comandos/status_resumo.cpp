#include "cli/comandos/status_resumo.h"

#include <sstream>
#include <vector>

#include "cli/saida.h"
#include "cli/tempo.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// The platform measured external traffic at the route only at this level of evidence.
std::string alcancavel(const tarv::ProjectEnvironment& e) {
  if (!e.URL || e.URL->empty()) return "não: sem rota";
  if (e.EvidenceLevel == "public_edge") return "sim";
  return "não: aguardando a borda";
}

// The latest deployment of `servico` the overview lists, or none.
const tarv::DeploymentListItem* ultimaPublicacao(const tarv::ProjectOverview& retrato,
                                                 std::string_view servico) {
  const tarv::DeploymentListItem* ultima = nullptr;
  for (const auto& d : retrato.RecentDeployments)
    if (d.ServiceID == servico && (!ultima || d.CreatedAt > ultima->CreatedAt)) ultima = &d;
  return ultima;
}

void ambientes(std::ostream& saida, const tarv::ProjectOverview& retrato) {
  if (retrato.Environments.empty()) {
    saida << "nenhum ambiente ainda.\n";
    return;
  }
  std::vector<std::vector<std::string>> linhas;
  for (const auto& e : retrato.Environments)
    linhas.push_back({inerte(e.Name), texto(e.URL), alcancavel(e)});
  tabela(saida, {"AMBIENTE", "ROTA", "ALCANÇÁVEL"}, linhas);
}

void servicos(std::ostream& saida, const tarv::ProjectOverview& retrato) {
  std::vector<std::vector<std::string>> linhas;
  for (const auto& e : retrato.Environments)
    for (const auto& s : e.Services)
      linhas.push_back({inerte(s.Name), inerte(e.Name), ouVazio(s.DisplayStatus),
                        numero(s.CurrentRevision), texto(s.Commit)});
  if (linhas.empty()) {
    saida << "nenhum serviço ainda.\n";
    return;
  }
  tabela(saida, {"SERVIÇO", "AMBIENTE", "ESTADO", "REVISÃO", "COMMIT"}, linhas);
}

void publicacoes(std::ostream& saida, const tarv::ProjectOverview& retrato,
                 std::chrono::system_clock::time_point agora) {
  if (retrato.RecentDeployments.empty()) {
    saida << "nenhuma publicação ainda.\n";
    return;
  }
  std::vector<std::vector<std::string>> linhas;
  for (const auto& d : retrato.RecentDeployments) {
    if (linhas.size() == kPublicacoesNoResumo) break;
    linhas.push_back({inerte(d.ID), inerte(d.ServiceName), inerte(d.Environment),
                      ouVazio(d.DisplayStatus), quandoEm(d.CreatedAt, agora)});
  }
  tabela(saida, {"PUBLICAÇÃO", "SERVIÇO", "AMBIENTE", "RESULTADO", "QUANDO"}, linhas);
}

}  // namespace

std::string resumoDoProjeto(const tarv::ProjectOverview& retrato,
                            std::chrono::system_clock::time_point agora) {
  std::ostringstream saida;
  saida << inerte(retrato.Project.ID) << "  " << inerte(retrato.Project.Name) << '\n';
  saida << "estado: " << ouVazio(retrato.DisplayState) << "\n\n";
  ambientes(saida, retrato);
  saida << '\n';
  servicos(saida, retrato);
  saida << '\n';
  publicacoes(saida, retrato, agora);
  return std::move(saida).str();
}

std::string estadoDoServico(const tarv::ProjectOverview& retrato,
                            const tarv::ProjectEnvironmentServicesItem& servico) {
  if (const auto* d = ultimaPublicacao(retrato, servico.ID)) return d->Status;
  if (servico.CurrentRevision) return "ready";
  return servico.Status;
}

Chegada chegada(const tarv::ProjectOverview& retrato, std::string_view estado) {
  bool algum = false, todos = true;
  for (const auto& e : retrato.Environments) {
    for (const auto& s : e.Services) {
      algum = true;
      const std::string agora = estadoDoServico(retrato, s);
      if (agora == estado) continue;
      todos = false;
      if (agora != "failed") continue;
      const auto* d = ultimaPublicacao(retrato, s.ID);
      return {Chegada::Tipo::Falhou, s.Name, d ? d->ID : std::string()};
    }
  }
  return {algum && todos ? Chegada::Tipo::Chegou : Chegada::Tipo::Ainda, {}, {}};
}

}  // namespace tarv::cli
