#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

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
  const Variaveis vars_{{"TARV_CONFIG", (dir_.caminho() / "outro" / "cfg.json").string()}};
  // Where the library looks for `secret-tool`: the process's own.
  VariavelDeAmbiente path_{"PATH", (dir_.caminho() / "bin").c_str()};
};

// The shipped program picks the system's keychain, which is there only with `secret-tool`.
TEST_F(CofreDaSessaoTest, ArquivoAoLadoDaConfigEChaveiroSoComSecretTool) {
  fs::create_directories(dir_.caminho() / "bin");
  Execucao run;
  run.Chaveiro = tarv::ChaveiroPadrao;
  const Config cfg = CarregarConfig(vars_).value();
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
  const Config cfg = CarregarConfig(vars_).value();
  const std::string sessao = (dir_.caminho() / "outro" / "sessao.json").string();
  Execucao run;
  EXPECT_EQ(run.chaveiro(nullptr), nullptr);
  EXPECT_EQ(cfg.CofreDaSessao(run.chaveiro(nullptr))->Onde(), sessao);

  const auto memoria = std::make_shared<tarv::teste::ChaveiroEmMemoria>();
  std::vector<std::chrono::milliseconds> limites;
  run.Chaveiro = [&](const Contexto*, std::chrono::milliseconds limite) {
    limites.push_back(limite);
    return memoria;
  };
  EXPECT_EQ(run.chaveiro(nullptr), memoria);
  EXPECT_EQ(run.chaveiro(nullptr, std::chrono::milliseconds(250)), memoria);
  EXPECT_EQ(limites, (std::vector<std::chrono::milliseconds>{tarv::kLimiteDoSecretTool,
                                                             std::chrono::milliseconds(250)}));
  EXPECT_EQ(cfg.CofreDaSessao(run.chaveiro(nullptr))->Onde(),
            sessao + " (cifrado; a chave está em um chaveiro de teste, em memória)");
}

}  // namespace
}  // namespace tarv::cli
