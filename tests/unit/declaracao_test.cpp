#include "cli/declaracao.h"

#include <gtest/gtest.h>

#include "cli/comando.h"
#include "cli/erros_de_uso.h"

namespace tarv::cli {
namespace {

std::string erroDe(const Resultado<Lidos>& r) {
  return r ? std::string("(sem erro)") : r.error().mensagem();
}

// `--token` takes no value and refuses one wherever it would be seen: glued with "=", or as the
// word right after it; a flag after it, or the same word elsewhere, is read as usual.
TEST(Declaracao, ValorRecusado) {
  const Subcomando sub{
      .Posicionais = {{"projeto"}},
      .Flags = {{.Nome = "--token", .ValorRecusado = "o token vem pela entrada"},
                {.Nome = "--repo", .ComValor = true}},
  };
  for (const std::vector<std::string>& palavras :
       std::vector<std::vector<std::string>>{{"p", "--token=abc"},
                                             {"p", "--token", "abc"},
                                             {"p", "--token", "--bogus"},
                                             {"p", "--repo", "--token", "abc"}})
    EXPECT_EQ(erroDe(lerArgumentos(sub, palavras)), "o token vem pela entrada") << palavras.back();

  auto lidos = lerArgumentos(sub, {"p", "--token", "--repo", "x/y"});
  ASSERT_TRUE(lidos) << lidos.error().mensagem();
  EXPECT_TRUE(lidos->tem(Opcao{"--token"}));
  EXPECT_EQ(lidos->valor(Opcao{"--repo"}), "x/y");
  // Taken for the positional argument, the flag still keeps the word after it from any
  // message.
  EXPECT_EQ(erroDe(lerArgumentos(sub, {"--token", "abc"})), "o token vem pela entrada");
  EXPECT_EQ(erroDe(lerArgumentos(sub, {"--token=abc"})), "o token vem pela entrada");
  EXPECT_EQ(erroDe(lerArgumentos(sub, {"p", "--tokenx=1"})),
            "argumento desconhecido: \"--tokenx=1\"");
  EXPECT_EQ(erroDe(lerArgumentos(sub, {"p", "abc", "--token"})), "argumento desconhecido: \"abc\"");
}

tarv::Erro saiu(std::string_view flag, std::string_view proximo) {
  return tarv::Erro::novo(std::string(flag) + " saiu (" + std::string(proximo) + ")");
}

// A refused flag with `ValorAntesDaRecusa` lacks its value as the last word, even in place of
// the name check; with a value (an empty one too) it is refused; without the property, always.
TEST(Declaracao, ValorAntesDaRecusa) {
  Subcomando sub{
      .Posicionais = {{"nome"}},
      .Flags = {{.Nome = "--repo", .ComValor = true, .Recusar = saiu, .ValorAntesDaRecusa = true}},
      .FaltaAntesDoNome = true,
  };
  EXPECT_EQ(erroDe(lerArgumentos(sub, {"w", "--repo"})), "--repo precisa de um valor");
  EXPECT_EQ(erroDe(lerArgumentos(sub, {"w", "--repo", ""})), "--repo saiu ()");
  EXPECT_EQ(erroDe(lerArgumentos(sub, {"w", "--repo", "x", "--bogus", "y"})), "--repo saiu (x)");
  sub.Flags[0].ValorAntesDaRecusa = false;
  EXPECT_EQ(erroDe(lerArgumentos(sub, {"w", "--repo"})), "--repo saiu ()");
}

// Without words the default subcommand is read; any word, even an unknown one, is read as usual.
TEST(Declaracao, SubcomandoPadrao) {
  Comando cmd{.Nome = "x",
              .Resumo = "",
              .Uso = "",
              .Detalhe = "",
              .Subcomandos = {{.Nome = "list"}, {.Nome = "get", .Posicionais = {{"id"}}}},
              .Json = true,
              .SemSubcomando = "diga o subcomando",
              .SubcomandoPadrao = "list"};
  for (const Args& palavras : {Args{}, Args{"--json"}}) {
    auto lidos = lerComando(cmd, palavras);
    ASSERT_TRUE(lidos) << lidos.error().mensagem();
    EXPECT_EQ(lidos->Declaracao->Nome, "list");
    EXPECT_EQ(lidos->Json, !palavras.empty());
  }
  EXPECT_EQ(erroDe(lerComando(cmd, {"frob"})), "subcomando desconhecido: \"frob\"");
  auto get = lerComando(cmd, {"get", "a"});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->Declaracao->Nome, "get");
  cmd.SubcomandoPadrao.clear();
  EXPECT_EQ(erroDe(lerComando(cmd, {})), "diga o subcomando");
}

// The usage message of a failed reading, or "" when it read.
template <typename T>
std::string mensagemDeUso(const Resultado<T>& r) {
  if (r) return "";
  const auto* uso = r.error().template como<ErroDeUso>();
  return uso ? uso->Mensagem : "não é erro de uso: " + r.error().mensagem();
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
  EXPECT_EQ(lidos->valor(Opcao{"--role"}), "admin");
  EXPECT_EQ(lidos->valores(Opcao{"--project"}), (std::vector<std::string>{"a", "--role"}));
  EXPECT_EQ(lidos->valor(Opcao{"--email"}), "e@x");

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
                {.Nome = "--token", .ValorRecusado = "recusado"}},
  };
  struct Caso {
    std::vector<std::string> palavras;
    std::string erro;
  };
  for (const auto& c : {
           Caso{{"--token"}, ""},
           Caso{{"--token", "--email", "a"}, ""},
           Caso{{"--token=abc"}, "recusado"},
           Caso{{"--token", "abc"}, "recusado"},
           // The word before, as typed, even when it was --email's value.
           Caso{{"--email", "--token", "abc"}, "recusado"},
           Caso{{"--email", "a", "abc"}, "argumento desconhecido: \"abc\""},
           Caso{{"abc", "--token"}, "argumento desconhecido: \"abc\""},
       }) {
    auto lidos = lerArgumentos(sub, c.palavras);
    EXPECT_EQ(lidos ? "" : lidos.error().mensagem(), c.erro) << c.palavras.front();
  }
}

TEST(Declaracao, SubcomandoPadraoSoSemPalavras) {
  Comando cmd;
  cmd.Subcomandos = {{.Nome = "list"}, {.Nome = "get"}};
  cmd.SemSubcomando = "diga qual";
  EXPECT_EQ(mensagemDeUso(lerComando(cmd, {})), "diga qual");
  cmd.SubcomandoPadrao = "list";
  auto lidos = lerComando(cmd, {});
  ASSERT_TRUE(lidos) << mensagemDeUso(lidos);
  EXPECT_EQ(lidos->Declaracao->Nome, "list");
  EXPECT_EQ(mensagemDeUso(lerComando(cmd, {"--bogus"})), "subcomando desconhecido: \"--bogus\"");
}

// A flag is read through the declaration of the subcommand read: one it does not declare is the
// program's mistake, and stops it where a string read would have read "absent".
TEST(DeclaracaoDeathTest, FlagNaoDeclaradaParaOPrograma) {
  const Subcomando sub{.Nome = "create", .Flags = {{.Nome = "--yes"}}};
  auto lidos = lerArgumentos(sub, {"--yes"});
  ASSERT_TRUE(lidos) << mensagemDeUso(lidos);
  EXPECT_TRUE(lidos->tem(Opcao{"--yes"}));
  EXPECT_DEATH((void)lidos->tem(Opcao{"--yse"}), "--yse lida sem ser declarada em \"create\"");
  EXPECT_DEATH((void)lidos->valor(Opcao{"--reason"}), "--reason lida sem ser declarada");
  EXPECT_DEATH((void)Lidos{}.tem(Opcao{"--yes"}), "nenhuma declaração");
}

}  // namespace
}  // namespace tarv::cli
