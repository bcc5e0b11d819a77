#include "cli/config.h"

#include <gtest/gtest.h>

#include "arquivos_de_teste.h"

namespace tarv::cli {
namespace {

namespace fs = std::filesystem;
using teste::escrever;
using teste::lerArquivo;
using teste::modo;

// A clean environment: the user's directory inside a scratch one, no TARV_* variables.
class ConfigTest : public ::testing::Test {
 protected:
  // Must stay declared before vars_, whose initializer calls dir_.caminho(); members are built in
  // declaration order.
  teste::DiretorioTemporario dir_;
  Variaveis vars_{{"XDG_CONFIG_HOME", (dir_.caminho() / "xdg").string()},
                  {"HOME", (dir_.caminho() / "casa").string()}};

  fs::path padrao() const { return dir_.caminho() / "xdg" / "tarv" / "config.json"; }
  Resultado<std::string> caminho() const { return CaminhoDaConfig(vars_); }
  Resultado<Config> carregar() const { return CarregarConfig(vars_); }
};

TEST_F(ConfigTest, SemArquivoNemAmbiente) {
  auto cfg = carregar();
  ASSERT_TRUE(cfg) << cfg.error().mensagem();
  EXPECT_EQ(cfg->BaseURL, TARV_API_PADRAO);
  EXPECT_EQ(cfg->Token, "");
  EXPECT_EQ(cfg->Organization, "");
  EXPECT_FALSE(cfg->TokenDoAmbiente());
  EXPECT_EQ(cfg->Caminho(), padrao().string());
  // Loading has to leave the disk alone: the directory is made on saving, not on reading.
  EXPECT_FALSE(fs::exists(dir_.caminho() / "xdg"));
}

// Where XDG_CONFIG_HOME and HOME lead, and when they lead nowhere, is told with the cache's
// directory in variaveis_test.cpp; here, TARV_CONFIG over them.
TEST_F(ConfigTest, OndeFicaOArquivo) {
  EXPECT_EQ(*caminho(), padrao().string());
  // A blank TARV_CONFIG counts as unset. Otherwise the value is trimmed and a relative path stays
  // relative: " outro/c.json " gives "outro/c.json".
  vars_.definir("TARV_CONFIG", "   ");
  EXPECT_EQ(*caminho(), padrao().string());
  vars_.definir("TARV_CONFIG", " outro/c.json ");
  EXPECT_EQ(*caminho(), "outro/c.json");
  vars_.definir("XDG_CONFIG_HOME", std::nullopt);
  vars_.definir("HOME", std::nullopt);
  EXPECT_EQ(*caminho(), "outro/c.json");
  vars_.definir("TARV_CONFIG", std::nullopt);
  // With all three variables gone there is no path, and loading fails too instead of falling back
  // to defaults.
  EXPECT_FALSE(caminho());
  EXPECT_FALSE(carregar());
}

TEST_F(ConfigTest, ConteudoDoArquivo) {
  const fs::path arq = dir_.caminho() / "c.json";
  vars_.definir("TARV_CONFIG", arq.string());
  struct Caso {
    std::string conteudo;
    std::string base;
  };
  // Only a blank base_url falls back to the default. Other values from the file are kept as
  // written, spaces and final slash included, and unknown keys are ignored.
  const Caso casos[] = {
      {"{}", TARV_API_PADRAO},
      {R"({"base_url":"   "})", TARV_API_PADRAO},
      {R"({"base_url":"https://minha/api/"})", "https://minha/api/"},
      {R"({"base_url":" https://x ","outra":{"a":[1]}})", " https://x "},
  };
  for (const Caso& c : casos) {
    escrever(arq, c.conteudo);
    auto cfg = carregar();
    ASSERT_TRUE(cfg) << c.conteudo << ": " << cfg.error().mensagem();
    EXPECT_EQ(cfg->BaseURL, c.base) << c.conteudo;
  }
  // An empty file is an error, unlike an absent one. rfind(prefix, 0) == 0 tests for a prefix,
  // leaving the parser's own detail free.
  for (const std::string ruim : {"", "{", "[]", R"({"base_url":1})"}) {
    escrever(arq, ruim);
    auto cfg = carregar();
    ASSERT_FALSE(cfg) << ruim;
    EXPECT_EQ(cfg.error().mensagem().rfind(arq.string() + " não é JSON válido: ", 0), 0u)
        << cfg.error().mensagem();
  }
  // A directory at that path exists but cannot be read, so it must be reported as a read error,
  // not taken for a missing file.
  fs::remove(arq);
  fs::create_directory(arq);
  auto cfg = carregar();
  ASSERT_FALSE(cfg);
  EXPECT_EQ(cfg.error().mensagem().rfind("ler " + arq.string() + ": ", 0), 0u)
      << cfg.error().mensagem();
}

TEST_F(ConfigTest, VariaveisSobrepoem) {
  const fs::path arq = dir_.caminho() / "c.json";
  escrever(arq, R"({"base_url":"https://arquivo","token":" colado ",)"
                R"("organization":"org-arquivo","organization_name":"Arquivo S.A."})");
  vars_.definir("TARV_CONFIG", arq.string());
  {
    auto cfg = carregar();
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->TokenColado(), "colado");
    EXPECT_EQ(cfg->OrganizationName, "Arquivo S.A.");
  }
  vars_.definir("TARV_API_BASE_URL", " https://ambiente ");
  vars_.definir("TARV_TOKEN", "\tdo-ambiente\n");
  vars_.definir("TARV_ORGANIZATION", " org-ambiente ");
  auto cfg = carregar();
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->BaseURL, "https://ambiente");
  EXPECT_TRUE(cfg->TokenDoAmbiente());
  EXPECT_EQ(cfg->tokenDoAmbiente, "do-ambiente");
  EXPECT_EQ(cfg->Token, " colado ");
  EXPECT_EQ(cfg->Organization, "org-ambiente");
  // The name in the file belongs to org-arquivo; keeping it would label org-ambiente as "Arquivo
  // S.A.".
  EXPECT_EQ(cfg->OrganizationName, "");

  // The environment's token never reaches the file; the pasted one stays.
  ASSERT_TRUE(cfg->Salvar());
  EXPECT_EQ(lerArquivo(arq),
            "{\n"
            "  \"base_url\": \"https://ambiente\",\n"
            "  \"token\": \" colado \",\n"
            "  \"organization\": \"org-ambiente\"\n"
            "}\n");
}

TEST_F(ConfigTest, SalvarCriaComModosESemSobras) {
  Config cfg = carregar().value();
  cfg.BaseURL = "https://x/?a=<b>&c";
  cfg.Organization = "org";
  ASSERT_TRUE(cfg.Salvar());
  EXPECT_EQ(cfg.Caminho(), padrao().string());
  EXPECT_EQ(lerArquivo(padrao()),
            "{\n"
            "  \"base_url\": \"https://x/?a=\\u003cb\\u003e\\u0026c\",\n"
            "  \"organization\": \"org\"\n"
            "}\n");
  EXPECT_EQ(modo(padrao()), 0600u);
  EXPECT_EQ(modo(padrao().parent_path()), 0700u);
  EXPECT_EQ(modo(padrao().parent_path().parent_path()), 0700u);
  EXPECT_FALSE(fs::exists(padrao().string() + ".novo"));

  // An existing directory keeps its mode; a stale temporary file is replaced.
  fs::permissions(padrao().parent_path(), fs::perms::owner_all | fs::perms::group_read);
  escrever(padrao().string() + ".novo", "lixo antigo");
  // The stale file starts at 0777, so the 0600 expected below proves that its mode is not
  // inherited.
  fs::permissions(padrao().string() + ".novo", fs::perms::all);
  Config vazio;
  EXPECT_EQ(vazio.Salvar().error(), ErrConfigSemArquivo);
  vazio.caminho = padrao().string();
  ASSERT_TRUE(vazio.Salvar());
  EXPECT_EQ(lerArquivo(padrao()), "{\n  \"base_url\": \"\"\n}\n");
  EXPECT_EQ(modo(padrao()), 0600u);
  EXPECT_EQ(modo(padrao().parent_path()), 0740u);

  ASSERT_TRUE(vazio.Apagar());
  EXPECT_FALSE(fs::exists(padrao()));
  // Erasing a file that is already gone succeeds, so the call can be repeated.
  EXPECT_TRUE(vazio.Apagar());
}

TEST_F(ConfigTest, FalhasAoSalvar) {
  // The directory is a file.
  const fs::path arquivo = dir_.caminho() / "arquivo";
  escrever(arquivo, "x");
  Config cfg;
  cfg.caminho = (arquivo / "config.json").string();
  auto r = cfg.Salvar();
  ASSERT_FALSE(r);
  // The error names the directory that could not be created, not the configuration file inside it.
  EXPECT_EQ(r.error().mensagem().rfind("criar " + arquivo.string() + ": ", 0), 0u)
      << r.error().mensagem();

  // The rename cannot replace a directory: the temporary file goes, the old entry stays.
  const fs::path ocupado = dir_.caminho() / "ocupado";
  fs::create_directories(ocupado / "dentro");
  cfg.caminho = ocupado.string();
  r = cfg.Salvar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem().rfind("gravar " + ocupado.string() + ": ", 0), 0u)
      << r.error().mensagem();
  EXPECT_FALSE(fs::exists(ocupado.string() + ".novo"));
  EXPECT_TRUE(fs::exists(ocupado / "dentro"));
}

}  // namespace
}  // namespace tarv::cli
