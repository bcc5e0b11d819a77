#include "cli/comando.h"

#include <gtest/gtest.h>

namespace tarv::cli {
namespace {

TEST(FlagJSON, Recorte) {
  Args palavras{"--json", "a", "--JSON", "--json", "--json=true", "-j"};
  auto json = recortarFlag(palavras, kFlagJson);
  ASSERT_TRUE(json);
  EXPECT_TRUE(json->Presente);
  EXPECT_EQ(palavras, (Args{"a", "--JSON", "--json=true", "-j"}));
  Args so{"a"};
  EXPECT_FALSE(recortarFlag(so, kFlagJson)->Presente);
  EXPECT_EQ(so, Args{"a"});
}

TEST(FlagJq, Recorte) {
  Args palavras{"--jq", ".a", "x", "--jq=.b", "--jqx"};
  auto jq = recortarFlag(palavras, kFlagJq);
  ASSERT_TRUE(jq);
  EXPECT_EQ(jq->Valor, ".b");
  EXPECT_EQ(palavras, (Args{"x", "--jqx"}));
  Args semValor{"x", "--jq"};
  EXPECT_FALSE(recortarFlag(semValor, kFlagJq));
}

// `--profile` is read among any command's words, except where it is another flag's value.
TEST(FlagDoPerfil, TiradaDasPalavras) {
  const Comando comSub{
      .Nome = "x",
      .Resumo = "",
      .Uso = "",
      .Detalhe = "",
      .Subcomandos = {{.Nome = "create",
                       .Posicionais = {{"nome"}},
                       .Flags = {{.Nome = "--ref", .ComValor = true}, {.Nome = "--yes"}}},
                      {.Nome = "get"}}};
  const Comando semSub{.Nome = "y",
                       .Resumo = "",
                       .Uso = "",
                       .Detalhe = "",
                       .Subcomandos = {{.Flags = {{.Nome = "--from", .ComValor = true}}}}};
  struct Caso {
    const Comando* cmd;
    Args palavras;
    std::optional<std::string> perfil;
    Args resto;
  };
  const std::vector<Caso> casos = {
      {&comSub, {"create", "n", "--profile", "p"}, "p", {"create", "n"}},
      {&comSub, {"--profile", "p", "create", "n"}, "p", {"create", "n"}},
      {&comSub, {"create", "--profile=p", "n", "--profile", "q"}, "q", {"create", "n"}},
      {&comSub, {"create", "--profile="}, "", {"create"}},
      // As a value it is the value.
      {&comSub,
       {"create", "--ref", "--profile", "p"},
       std::nullopt,
       {"create", "--ref", "--profile", "p"}},
      {&comSub,
       {"create", "--ref", "--profile=p"},
       std::nullopt,
       {"create", "--ref", "--profile=p"}},
      {&comSub, {"create", "--ref=main", "--profile", "p"}, "p", {"create", "--ref=main"}},
      {&comSub, {"create", "--yes", "--profile", "p"}, "p", {"create", "--yes"}},
      // Another subcommand's flags do not take the next word.
      {&comSub, {"get", "--ref", "--profile", "p"}, "p", {"get", "--ref"}},
      {&comSub,
       {"create", "--PROFILE", "p", "-profile", "q"},
       std::nullopt,
       {"create", "--PROFILE", "p", "-profile", "q"}},
      {&semSub, {"--from", "--profile", "--profile", "p"}, "p", {"--from", "--profile"}},
      {&semSub, {"s", "--profile", "p"}, "p", {"s"}},
  };
  for (const Caso& c : casos) {
    Args palavras = c.palavras;
    auto perfil = tirarPerfil(*c.cmd, palavras);
    ASSERT_TRUE(perfil) << c.palavras.size();
    EXPECT_EQ(*perfil, c.perfil) << testing::PrintToString(c.palavras);
    EXPECT_EQ(palavras, c.resto) << testing::PrintToString(c.palavras);
  }
  Args semNome{"create", "n", "--profile"};
  auto erro = tirarPerfil(comSub, semNome);
  ASSERT_FALSE(erro);
  EXPECT_EQ(erro.error().mensagem(), "--profile precisa do nome de um perfil");
}

}  // namespace
}  // namespace tarv::cli
