// Who is asked to choose a missing name, and the command line shown after the choice.
#include "cli/escolha.h"

#include <gtest/gtest.h>

namespace tarv::cli {
namespace {

// Only a person at both terminals, outside CI, without TARV_NO_PROMPT and without --json.
TEST(Escolha, SoQuandoAlguemPodeResponder) {
  struct Caso {
    bool erroEmTerminal;
    bool comEntrada;
    const char* variavel;  // set to "1"; null: none
    bool json;
    bool escolhe;
  };
  for (const Caso& c :
       {Caso{true, true, nullptr, false, true}, Caso{false, true, nullptr, false, false},
        Caso{true, false, nullptr, false, false}, Caso{true, true, "CI", false, false},
        Caso{true, true, "TARV_NO_PROMPT", false, false}, Caso{true, true, nullptr, true, false}}) {
    Execucao run;
    run.Terminal.Erro = c.erroEmTerminal;
    if (c.comEntrada) run.Entrada = std::make_shared<EntradaDeTexto>("1\n");
    if (c.variavel) run.Variaveis.definir(c.variavel, "1");
    Lidos lidos;
    lidos.Json = c.json;
    const NomeQueFalta nome{"deploy", Lista::Servicos, "diga qual serviço"};
    EXPECT_EQ(alguemEscolhe(run, lidos), c.escolhe) << c.variavel;
    const auto conferido = conferirNome(run, lidos, nome);
    EXPECT_EQ(conferido.has_value(), c.escolhe);
    if (!conferido) {
      EXPECT_EQ(conferido.error().mensagem(), "diga qual serviço");
    }
    // A name given is never asked for.
    lidos.Posicionais = {"api"};
    EXPECT_TRUE(conferirNome(run, lidos, nome));
  }
}

// What the shell would read otherwise goes in single quotes; a quote inside, closed and escaped.
TEST(Escolha, LinhaDoShell) {
  EXPECT_EQ(linhaDoShell({"tarv", "deploy", "api-2", "--ref=v1.2/x", "a@b:c,d%e+f"}),
            "tarv deploy api-2 --ref=v1.2/x a@b:c,d%e+f");
  EXPECT_EQ(linhaDoShell({"tarv", "logs", "", "meu serviço", "it's", "$HOME", "a;b", "*"}),
            "tarv logs '' 'meu serviço' 'it'\\''s' '$HOME' 'a;b' '*'");
}

}  // namespace
}  // namespace tarv::cli
