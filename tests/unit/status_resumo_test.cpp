// How far a project's services are from the state `tarv status --until` waits for.
#include "cli/comandos/status_resumo.h"

#include <gtest/gtest.h>

namespace tarv::cli {
namespace {

tarv::ProjectEnvironmentServicesItem servico(std::string id, std::string status,
                                             std::optional<int64_t> revisao) {
  tarv::ProjectEnvironmentServicesItem s;
  s.ID = id;
  s.Name = id;
  s.Status = std::move(status);
  s.CurrentRevision = revisao;
  return s;
}

tarv::DeploymentListItem publicacao(std::string id, std::string servico, std::string status,
                                    std::string criada) {
  tarv::DeploymentListItem d;
  d.ID = std::move(id);
  d.ServiceID = std::move(servico);
  d.Status = std::move(status);
  d.CreatedAt = std::move(criada);
  return d;
}

tarv::ProjectOverview retrato(std::vector<tarv::ProjectEnvironmentServicesItem> servicos,
                              std::vector<tarv::DeploymentListItem> publicacoes) {
  tarv::ProjectOverview o;
  tarv::ProjectEnvironment e;
  e.Services = std::move(servicos);
  o.Environments.push_back(std::move(e));
  o.RecentDeployments = std::move(publicacoes);
  return o;
}

TEST(StatusResumo, OEstadoDeUmServicoEODaSuaPublicacaoMaisRecente) {
  const auto web = servico("web", "running", 3);
  // The newest listed counts, wherever the list puts it.
  EXPECT_EQ(
      estadoDoServico(retrato({web}, {publicacao("d1", "web", "failed", "2027-01-01T00:00:00Z"),
                                      publicacao("d2", "web", "building", "2027-01-02T00:00:00Z")}),
                      web),
      "building");
  // None listed: one that runs a release is ready; any other keeps its own status.
  EXPECT_EQ(estadoDoServico(retrato({web}, {}), web), "ready");
  const auto novo = servico("novo", "not_deployed", std::nullopt);
  EXPECT_EQ(estadoDoServico(retrato({novo}, {}), novo), "not_deployed");
}

TEST(StatusResumo, ChegaQuandoTodosEstaoNoEstadoFalhaQuandoUmFalhou) {
  using T = Chegada::Tipo;
  const auto a = servico("a", "running", 1), b = servico("b", "running", 1);
  const auto pronta = publicacao("pa", "a", "ready", "2027-01-01T00:00:00Z");
  const auto construindo = publicacao("pb", "b", "building", "2027-01-01T00:00:00Z");
  const auto falhou = publicacao("pb", "b", "failed", "2027-01-01T00:00:00Z");
  EXPECT_EQ(chegada(retrato({a, b}, {pronta}), "ready").tipo, T::Chegou);
  EXPECT_EQ(chegada(retrato({a, b}, {pronta, construindo}), "ready").tipo, T::Ainda);
  const auto c = chegada(retrato({a, b}, {pronta, falhou}), "ready");
  EXPECT_EQ(c.tipo, T::Falhou);
  EXPECT_EQ(c.servico, "b");
  EXPECT_EQ(c.publicacao, "pb");
  // Waiting for "failed" itself: the failed one is there, the other is not.
  EXPECT_EQ(chegada(retrato({a, b}, {pronta, falhou}), "failed").tipo, T::Ainda);
  // Without services nothing is there yet.
  EXPECT_EQ(chegada(retrato({}, {}), "ready").tipo, T::Ainda);
}

}  // namespace
}  // namespace tarv::cli
