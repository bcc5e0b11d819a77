// Ctrl-C reaches blocked work at once: a request that the platform holds, and the wait between
// polls of an operation.
#include "plataforma_observada.h"

namespace e2e {
namespace {

using testes::PrazoAposInterrupcao;
using Interrupcao = PlataformaObservada;

TEST_F(Interrupcao, PedidoParadoNoServidor) {
  ASSERT_EQ(
      raiz("POST", "/_plataforma/falhas?tipo=lenta&ms=10000&caminho=/api/v1/organizations").status,
      200);
  auto ex = tarvNaPlataforma({"orgs", "list"},
                             interrompidaQuando(requisitado("GET", "/api/v1/organizations")));
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, "\ninterrompido\n");
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, PrazoAposInterrupcao);
}

TEST_F(Interrupcao, EsperaEntreConsultasDaOperacao) {
  opcoesDaPlataforma.passoMs = 1000;
  // After the first poll, during the two-second wait before the next.
  auto r = interrompidaQuando(erroContem("na fila\n"));
  r.ambiente = {"TARV_ORGANIZATION=org-acme"};
  auto ex = tarvNaPlataforma({"projects", "delete", "blog", "--yes"}, r);
  EXPECT_TRUE(ex.erro.ends_with("      0s  na fila\n\ninterrompido\n")) << ex.erro;
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, PrazoAposInterrupcao);
}

}  // namespace
}  // namespace e2e
