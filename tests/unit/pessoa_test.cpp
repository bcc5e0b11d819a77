#include "cli/pessoa.h"

#include <gtest/gtest.h>

namespace tarv::cli {
namespace {

TEST(Pessoa, SoNumTerminalForaDaCI) {
  struct Caso {
    bool saida, erro;
    const char* ci;  // null: unset
    bool paraSaida, paraErro;
  };
  for (const Caso& c :
       {Caso{true, true, nullptr, true, true}, Caso{true, false, nullptr, true, false},
        Caso{false, true, nullptr, false, true}, Caso{false, false, nullptr, false, false},
        Caso{true, true, "true", false, false}, Caso{true, true, "", false, false}}) {
    Execucao run;
    run.Terminal = {.Saida = c.saida, .Erro = c.erro, .Colunas = 40};
    if (c.ci) run.Variaveis.definir("CI", c.ci);
    EXPECT_EQ(paraUmaPessoa(run, Fluxo::Saida), c.paraSaida);
    EXPECT_EQ(paraUmaPessoa(run, Fluxo::Erro), c.paraErro);
    EXPECT_EQ(colunasParaUmaPessoa(run, Fluxo::Saida), c.paraSaida ? 40u : 0u);
  }
}

}  // namespace
}  // namespace tarv::cli
