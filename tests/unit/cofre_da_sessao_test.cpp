#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "arquivos_de_teste.h"
#include "chaveiro_em_memoria.h"
#include "cli/config.h"
#include "cli/execucao.h"

namespace tarv::cli {
namespace {

namespace fs = std::filesystem;
using teste::VariavelDeAmbiente;

class CofreDaSessaoTest : public ::testing::Test {
 protected:
  teste::DiretorioTemporario dir_;
  VariavelDeAmbiente config_{"TARV_CONFIG", (dir_.caminho() / "outro" / "cfg.json").c_str()};
  VariavelDeAmbiente path_{"PATH", (dir_.caminho() / "bin").c_str()};
};

// The shipped program picks the system's keychain, which is there only with `secret-tool`.
TEST_F(CofreDaSessaoTest, ArquivoAoLadoDaConfigEChaveiroSoComSecretTool) {
  fs::create_directories(dir_.caminho() / "bin");
  Execucao run;
  run.Chaveiro = tarv::ChaveiroPadrao;
  const Config cfg = CarregarConfig().value();
  const std::string sessao = (dir_.caminho() / "outro" / "sessao.json").string();
  EXPECT_EQ(cfg.CaminhoDaSessao(), sessao);
  EXPECT_EQ(cfg.CofreDaSessao(run.chaveiro(nullptr))->Onde(), sessao);

  const fs::path programa = dir_.caminho() / "bin" / "secret-tool";
  std::ofstream(programa) << "#!/bin/sh\nexit 1\n";
  fs::permissions(programa, fs::perms::owner_all);
  EXPECT_EQ(cfg.CofreDaSessao(run.chaveiro(nullptr))->Onde(),
            sessao + " (cifrado; a chave está em Secret Service (secret-tool))");
}

// The keychain is the caller's: the one the run's environment picks, or none at all.
TEST_F(CofreDaSessaoTest, ChaveiroEscolhidoPeloAmbiente) {
  const Config cfg = CarregarConfig().value();
  const std::string sessao = (dir_.caminho() / "outro" / "sessao.json").string();
  Execucao run;
  EXPECT_EQ(run.chaveiro(nullptr), nullptr);
  EXPECT_EQ(cfg.CofreDaSessao(run.chaveiro(nullptr))->Onde(), sessao);

  const auto memoria = std::make_shared<tarv::teste::ChaveiroEmMemoria>();
  run.Chaveiro = [&](const Contexto*) { return memoria; };
  EXPECT_EQ(run.chaveiro(nullptr), memoria);
  EXPECT_EQ(cfg.CofreDaSessao(run.chaveiro(nullptr))->Onde(),
            sessao + " (cifrado; a chave está em um chaveiro de teste, em memória)");
}

}  // namespace
}  // namespace tarv::cli
