// Ctrl-C reaches blocked work at once: a request that the platform holds, and the wait between
// polls of an operation.
#include "api_direta.h"

namespace e2e {
namespace {

// How soon after Ctrl-C the process must be gone. Under the sanitizers their own work at exit
// (the leak scan) comes on top.
#if defined(__SANITIZE_ADDRESS__)
constexpr long LimiteMs = 600;
#else
constexpr long LimiteMs = 200;
#endif

using Interrupcao = ApiDireta;

TEST_F(Interrupcao, PedidoParadoNoServidor) {
  ASSERT_EQ(
      raiz("POST", "/_plataforma/falhas?tipo=lenta&ms=10000&caminho=/api/v1/organizations").status,
      200);
  Rodada r;
  r.interromperApos = std::chrono::milliseconds(300);
  auto ex = tarvNaPlataforma({"orgs", "list"}, r);
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, "\ninterrompido\n");
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(ex.aposInterrupcao->count(), LimiteMs);
}

TEST_F(Interrupcao, EsperaEntreConsultasDaOperacao) {
  opcoesDaPlataforma.passoMs = 1000;
  Rodada r;
  r.ambiente = {"TARV_ORGANIZATION=org-acme"};
  // After the first poll, during the two-second wait before the next.
  r.interromperApos = std::chrono::milliseconds(900);
  auto ex = tarvNaPlataforma({"projects", "delete", "blog", "--yes"}, r);
  EXPECT_TRUE(ex.erro.ends_with("      0s  na fila\n\ninterrompido\n")) << ex.erro;
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(ex.aposInterrupcao->count(), LimiteMs);
}

}  // namespace
}  // namespace e2e
