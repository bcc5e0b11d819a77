#include "cli/comandos/status_resumo.h"

#include <sstream>
#include <vector>

#include "cli/cor.h"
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

void ambientes(std::ostream& saida, const tarv::ProjectOverview& retrato, const Forma& forma) {
  if (retrato.Environments.empty()) {
    saida << "nenhum ambiente ainda.\n";
    return;
  }
  std::vector<std::vector<Celula>> linhas;
  for (const auto& e : retrato.Environments)
    linhas.push_back({inerte(e.Name), texto(e.URL), alcancavel(e)});
  tabela(saida, {identificador("AMBIENTE"), "ROTA", "ALCANÇÁVEL"}, linhas, forma);
}

void servicos(std::ostream& saida, const tarv::ProjectOverview& retrato, const Forma& forma) {
  std::vector<std::vector<Celula>> linhas;
  for (const auto& e : retrato.Environments)
    for (const auto& s : e.Services)
      linhas.push_back({inerte(s.Name), inerte(e.Name), estado(ouVazio(s.DisplayStatus), s.Status),
                        numero(s.CurrentRevision), texto(s.Commit)});
  if (linhas.empty()) {
    saida << "nenhum serviço ainda.\n";
    return;
  }
  tabela(saida,
         {identificador("SERVIÇO"), identificador("AMBIENTE"), "ESTADO", "REVISÃO",
          identificador("COMMIT")},
         linhas, forma);
}

void publicacoes(std::ostream& saida, const tarv::ProjectOverview& retrato,
                 std::chrono::system_clock::time_point agora, const Forma& forma) {
  if (retrato.RecentDeployments.empty()) {
    saida << "nenhuma publicação ainda.\n";
    return;
  }
  std::vector<std::vector<Celula>> linhas;
  for (const auto& d : retrato.RecentDeployments) {
    if (linhas.size() == kPublicacoesNoResumo) break;
    linhas.push_back({inerte(d.ID), inerte(d.ServiceName), inerte(d.Environment),
                      estado(ouVazio(d.DisplayStatus), d.Status), quandoEm(d.CreatedAt, agora)});
  }
  tabela(saida,
         {identificador("PUBLICAÇÃO"), identificador("SERVIÇO"), identificador("AMBIENTE"),
          "RESULTADO", "QUANDO"},
         linhas, forma);
}

}  // namespace

std::string resumoDoProjeto(const tarv::ProjectOverview& retrato,
                            std::chrono::system_clock::time_point agora, const Forma& forma) {
  std::ostringstream saida;
  saida << inerte(retrato.Project.ID) << "  " << inerte(retrato.Project.Name) << '\n';
  saida << "estado: " << pintarEstado(forma.Cores, retrato.State, ouVazio(retrato.DisplayState))
        << "\n\n";
  ambientes(saida, retrato, forma);
  saida << '\n';
  servicos(saida, retrato, forma);
  saida << '\n';
  publicacoes(saida, retrato, agora, forma);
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
