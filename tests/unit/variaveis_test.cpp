// The run's variables, and the one rule for the user's configuration and cache directories.
#include "cli/variaveis.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/cache_de_nomes.h"
#include "cli/config.h"

namespace tarv::cli {
namespace {

TEST(Variaveis, DefinidaVaziaOuAusente) {
  Variaveis v{{"A", "1"}, {"VAZIA", ""}};
  EXPECT_EQ(v("A"), "1");
  EXPECT_EQ(v("VAZIA"), "");
  EXPECT_EQ(v("B"), std::nullopt);
  v.definir("B", "2");
  v.definir("A", std::nullopt);
  EXPECT_EQ(v("B"), "2");
  EXPECT_EQ(v("A"), std::nullopt);
  EXPECT_EQ(Variaveis()("HOME"), std::nullopt);
}

TEST(Variaveis, DoProcessoCopiaOAmbiente) {
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  const Variaveis v = Variaveis::doProcesso();
  EXPECT_EQ(v("PATH"), path);
  EXPECT_EQ(v("TARV_NENHUMA_VARIAVEL_ASSIM"), std::nullopt);
}

// Names are looked up in the environment when asked, as getenv finds them; what the run sets or
// unsets stands over it.
TEST(Variaveis, LidasDoAmbienteQuandoPedidas) {
  char a1[] = "A=1", a2[] = "A=2", vazia[] = "VAZIA=", comIgual[] = "B=x=y", semIgual[] = "SEM";
  char* ambiente[] = {a1, vazia, comIgual, a2, semIgual, nullptr};
  Variaveis v = Variaveis::doAmbiente(ambiente);
  const std::pair<std::string, std::optional<std::string>> casos[] = {
      {"A", "1"},
      {"VAZIA", ""},
      {"B", "x=y"},
      {"B=x", std::nullopt},
      {"SEM", std::nullopt},
      {"AA", std::nullopt},
      {"", std::nullopt},
      {"VAZI", std::nullopt},
  };
  for (const auto& [nome, valor] : casos) EXPECT_EQ(v(nome), valor) << nome;
  v.definir("A", std::nullopt);
  v.definir("SEM", "3");
  EXPECT_EQ(v("A"), std::nullopt);
  EXPECT_EQ(v("SEM"), "3");
  EXPECT_EQ(v("VAZIA"), "");
}

// Configuration and cache follow the same rule: an absolute XDG_* directory, else one under an
// absolute HOME; a relative path in either counts as unset.
TEST(DiretorioDoUsuario, MesmaRegraParaConfiguracaoECache) {
  struct Caso {
    std::optional<std::string> xdg, casa;
    // Under which the file goes; none: no directory at all.
    std::optional<std::string> base;
  };
  const Caso casos[] = {
      {"/xdg", "/casa", "/xdg"},
      {"/xdg", std::nullopt, "/xdg"},
      {"", "/casa", "/casa/.config"},
      {std::nullopt, "/casa", "/casa/.config"},
      {"relativo/xdg", "/casa", "/casa/.config"},
      {"~/xdg", "/casa", "/casa/.config"},
      {"relativo/xdg", "casa", std::nullopt},
      {std::nullopt, "", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Caso& c : casos) {
    const std::string rotulo = c.xdg.value_or("(nada)") + " " + c.casa.value_or("(nada)");
    Variaveis config, cache;
    config.definir("XDG_CONFIG_HOME", c.xdg);
    config.definir("HOME", c.casa);
    cache.definir("XDG_CACHE_HOME", c.xdg);
    cache.definir("HOME", c.casa);
    // A configuration directory in the cache's variable (and the other way round) is no
    // directory of the other.
    config.definir("XDG_CACHE_HOME", "/outro");
    cache.definir("XDG_CONFIG_HOME", "/outro");

    const auto arquivo = CaminhoDaConfig(config);
    const auto pasta = diretorioDoCache(cache);
    if (!c.base) {
      ASSERT_FALSE(arquivo) << rotulo;
      ASSERT_FALSE(pasta) << rotulo;
      EXPECT_EQ(arquivo.error().mensagem(),
                "não consegui descobrir o diretório de configuração: "
                "nem $XDG_CONFIG_HOME nem $HOME estão definidas")
          << rotulo;
      EXPECT_EQ(pasta.error().mensagem(), "nem $XDG_CACHE_HOME nem $HOME estão definidas")
          << rotulo;
      continue;
    }
    ASSERT_TRUE(arquivo) << rotulo;
    ASSERT_TRUE(pasta) << rotulo;
    std::string cacheBase = *c.base;
    if (cacheBase.ends_with("/.config")) cacheBase.replace(cacheBase.size() - 7, 7, ".cache");
    EXPECT_EQ(*arquivo, *c.base + "/tarv/config.json") << rotulo;
    EXPECT_EQ(*pasta, cacheBase + "/tarv") << rotulo;
  }
}

}  // namespace
}  // namespace tarv::cli
