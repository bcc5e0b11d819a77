#include "tarv/erro.h"

#include <gtest/gtest.h>

#include "cancelamento_na_espera.h"
#include "tarv/contexto.h"

namespace tarv {
namespace {

const Erro ErrTeste = Erro::fixo("teste: fixo");

struct Carga {
  int codigo;
};

TEST(Erro, IdentidadeAtravesDaCadeia) {
  Erro e = Erro::embrulhar(Erro::embrulhar(ErrTeste, "meio: "), "topo: ");
  EXPECT_EQ(e.mensagem(), "topo: meio: teste: fixo");
  EXPECT_TRUE(e.contem(ErrTeste));
  EXPECT_FALSE(e.contem(ErrCancelado));
  // A new error with the same text is not the fixed value.
  EXPECT_FALSE(Erro::novo("teste: fixo").contem(ErrTeste));
}

TEST(Erro, CargaEncontradaEmQualquerNivel) {
  Erro e = Erro::embrulhar(Erro::comCarga(Carga{7}, "carga"), "fora: ");
  ASSERT_NE(e.como<Carga>(), nullptr);
  EXPECT_EQ(e.como<Carga>()->codigo, 7);
  EXPECT_EQ(Erro::novo("x").como<Carga>(), nullptr);
  // The first payload from the head wins.
  Erro duas = Erro::comCarga(Carga{1}, "a", Erro::comCarga(Carga{2}, "b"));
  EXPECT_EQ(duas.como<Carga>()->codigo, 1);
}

Resultado<int> dobro(Resultado<int> r) {
  TRY(v, r);
  return v * 2;
}

TEST(Erro, TryPropagaOuDesembrulha) {
  EXPECT_EQ(*dobro(21), 42);
  auto r = dobro(falha(ErrTeste));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrTeste));
}

TEST(Contexto, CancelarAcordaQuemDorme) {
  Contexto ctx;
  EXPECT_TRUE(ctx.dormir(std::chrono::milliseconds(1)));
  teste::CancelamentoNaEspera cancelamento(ctx);
  auto inicio = std::chrono::steady_clock::now();
  auto r = ctx.dormir(std::chrono::seconds(10));
  const auto decorrido = std::chrono::steady_clock::now() - inicio;
  EXPECT_TRUE(cancelamento.terminar());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrCancelado));
  EXPECT_LT(decorrido, testes::PrazoAposInterrupcao);

  // Once cancelled, a second cancel changes nothing and no sleep begins.
  ctx.cancelar();
  inicio = std::chrono::steady_clock::now();
  EXPECT_FALSE(ctx.dormir(std::chrono::seconds(10)));
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, testes::PrazoAposInterrupcao);
}

}  // namespace
}  // namespace tarv
