#include "cli/declaracao.h"

#include <gtest/gtest.h>

#include "cli/comando.h"
#include "cli/erros_de_uso.h"

namespace tarv::cli {
namespace {

// The usage message of a failed reading, or "" when it read.
template <typename T>
std::string mensagemDeUso(const Resultado<T>& r) {
  if (r) return "";
  const auto* uso = r.error().template como<ErroDeUso>();
  return uso ? uso->Mensagem : "não é erro de uso: " + r.error().mensagem();
}

tarv::Erro recusarToken(std::string_view flag, std::string_view proximo) {
  return tarv::Erro::fixo("recusado: " + std::string(flag) + " " + std::string(proximo));
}

TEST(Declaracao, FlagLidaAntesDasOutras) {
  Subcomando sub{.Flags = {{.Nome = "--email", .ComValor = true},
                           {.Nome = "--role", .ComValor = true, .AntesDasOutras = true},
                           {.Nome = "--project", .ComValor = true, .AntesDasOutras = true}},
                 .FaltaAntesDoNome = true};
  // Taken out first, even from where it would be the value of --email.
  auto lidos = lerArgumentos(
      sub, {"--email", "--role", "admin", "--project", "a", "e@x", "--project", "--role"});
  ASSERT_TRUE(lidos) << mensagemDeUso(lidos);
  EXPECT_EQ(lidos->valor("--role"), "admin");
  EXPECT_EQ(lidos->valores("--project"), (std::vector<std::string>{"a", "--role"}));
  EXPECT_EQ(lidos->valor("--email"), "e@x");

  EXPECT_EQ(mensagemDeUso(lerArgumentos(sub, {"--email", "--role", "admin"})),
            "--email precisa de um valor");
  // Missing its value, it fails before any other flag is looked at.
  EXPECT_EQ(mensagemDeUso(lerArgumentos(sub, {"--bogus", "x", "--project"})),
            "--project precisa de um valor");

  // Without the property, the same words are read from left to right.
  sub.Flags[1].AntesDasOutras = false;
  EXPECT_EQ(mensagemDeUso(lerArgumentos(sub, {"--email", "--role", "admin"})),
            "admin precisa de um valor");
}

TEST(Declaracao, FlagQueRecusaValor) {
  const Subcomando sub{
      .Flags = {{.Nome = "--email", .ComValor = true, .ComIgual = true},
                {.Nome = "--token", .RecusarValor = recusarToken}},
  };
  struct Caso {
    std::vector<std::string> palavras;
    std::string erro;
  };
  for (const auto& c : {
           Caso{{"--token"}, ""},
           Caso{{"--token", "--email", "a"}, ""},
           Caso{{"--token=abc"}, "recusado: --token=abc "},
           Caso{{"--token", "abc"}, "recusado: --token abc"},
           // The word before, as typed, even when it was --email's value.
           Caso{{"--email", "--token", "abc"}, "recusado: --token abc"},
           Caso{{"--email", "a", "abc"}, "argumento desconhecido: \"abc\""},
           Caso{{"abc", "--token"}, "argumento desconhecido: \"abc\""},
       }) {
    auto lidos = lerArgumentos(sub, c.palavras);
    EXPECT_EQ(lidos ? "" : lidos.error().mensagem(), c.erro) << c.palavras.front();
  }
}

TEST(Declaracao, SubcomandoPadrao) {
  Comando cmd;
  cmd.Subcomandos = {{.Nome = "list"}, {.Nome = "get"}};
  cmd.SemSubcomando = "diga qual";
  EXPECT_EQ(mensagemDeUso(lerComando(cmd, {})), "diga qual");
  cmd.SubcomandoPadrao = "list";
  auto lidos = lerComando(cmd, {});
  ASSERT_TRUE(lidos) << mensagemDeUso(lidos);
  EXPECT_EQ(lidos->Subcomando, "list");
  EXPECT_EQ(mensagemDeUso(lerComando(cmd, {"--bogus"})), "subcomando desconhecido: \"--bogus\"");
}

}  // namespace
}  // namespace tarv::cli
