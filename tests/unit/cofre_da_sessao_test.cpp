#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "arquivos_de_teste.h"
#include "cli/config.h"

namespace tarv::cli {
namespace {

namespace fs = std::filesystem;
using teste::VariavelDeAmbiente;

class CofreDaSessaoTest : public ::testing::Test {
 protected:
  teste::DiretorioTemporario dir_;
  VariavelDeAmbiente config_{"TARV_CONFIG", (dir_.caminho() / "outro" / "cfg.json").c_str()};
  VariavelDeAmbiente real_{"TARV_TESTE_USA_CHAVEIRO_REAL", "1"};
  VariavelDeAmbiente path_{"PATH", (dir_.caminho() / "bin").c_str()};
};

TEST_F(CofreDaSessaoTest, ArquivoAoLadoDaConfigEChaveiroSoComSecretTool) {
  fs::create_directories(dir_.caminho() / "bin");
  const Config cfg = CarregarConfig().value();
  const std::string sessao = (dir_.caminho() / "outro" / "sessao.json").string();
  EXPECT_EQ(cfg.CaminhoDaSessao(), sessao);
  EXPECT_EQ(cfg.CofreDaSessao()->Onde(), sessao);

  const fs::path programa = dir_.caminho() / "bin" / "secret-tool";
  std::ofstream(programa) << "#!/bin/sh\nexit 1\n";
  fs::permissions(programa, fs::perms::owner_all);
  EXPECT_EQ(cfg.CofreDaSessao()->Onde(),
            sessao + " (cifrado; a chave está em Secret Service (secret-tool))");
}

}  // namespace
}  // namespace tarv::cli
