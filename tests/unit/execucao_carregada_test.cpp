// Commands run in-process on what the run carries: its variables (configuration and cache
// directories), its network and its wall clock. Nothing here reads the process's environment
// or reaches a real network.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apoio/rede_em_memoria.h"
#include "arquivos_de_teste.h"
#include "cli/comandos.h"
#include "cli/completar_nomes.h"
#include "cli/despacho.h"

namespace tarv::cli {
namespace {

using namespace std::chrono;

// 2026-12-14T12:00:00Z
const system_clock::time_point kAgora{seconds(1797249600)};

const char* const kProjetos =
    R"({"items":[{"id":"prj-1","name":"blog","display_name":"Blog","lifecycle_state":"active",)"
    R"("environment_count":2,"created_at":"2026-12-14T11:55:00Z"}]})";

class ExecucaoCarregada : public ::testing::Test {
 protected:
  ExecucaoCarregada() {
    run_.Saida = &saida_;
    run_.SaidaDeErro = &erro_;
    run_.Entrada = std::make_shared<EntradaDeTexto>("");
    run_.Rede = rede_;
    run_.Relogio = [this] { return agora_; };
    run_.Variaveis = {{"TARV_CONFIG", (dir_.caminho() / "config.json").string()},
                      {"XDG_CACHE_HOME", (dir_.caminho() / "cache").string()},
                      {"TARV_API_BASE_URL", "http://api.teste"},
                      {"TARV_TOKEN", "t"},
                      {"TARV_ORGANIZATION", "org-1"}};
  }

  int rodar(std::vector<std::string> args) {
    saida_.str("");
    erro_.str("");
    run_.Args = std::move(args);
    return Executar(ctx_, run_);
  }

  std::string completar(std::vector<std::string> args) {
    saida_.str("");
    EXPECT_EQ(CompletarNomes(ctx_, run_, args), 0);
    return saida_.str();
  }

  teste::DiretorioTemporario dir_;
  Contexto ctx_;
  std::ostringstream saida_, erro_;
  system_clock::time_point agora_ = kAgora;
  std::shared_ptr<teste::RedeEmMemoria> rede_ =
      std::make_shared<teste::RedeEmMemoria>([](const PedidoHTTP& p) -> Resultado<RespostaHTTP> {
        if (!p.url.ends_with("/api/v1/projects")) return falha("inesperado: " + p.url);
        return respostaEmMemoria(200, {{"Content-Type", "application/json"}}, {kProjetos});
      });
  Execucao run_;
};

// The age of what a command lists is told by the run's wall clock.
TEST_F(ExecucaoCarregada, IdadePeloRelogioDaExecucao) {
  ASSERT_EQ(rodar({"projects", "list"}), 0) << erro_.str();
  EXPECT_EQ(saida_.str(),
            "ID     NOME  AMBIENTES  CRIADO\n"
            "prj-1  blog  2          5min atrás\n");
  agora_ += hours(2);
  ASSERT_EQ(rodar({"projects", "list"}), 0) << erro_.str();
  EXPECT_EQ(saida_.str(),
            "ID     NOME  AMBIENTES  CRIADO\n"
            "prj-1  blog  2          2h atrás\n");
  ASSERT_EQ(rede_->pedidos().size(), 2u);
  EXPECT_EQ(rede_->pedidos()[0].url, "http://api.teste/api/v1/projects");
}

// A run without a network reports it as any other failure and sends nothing anywhere.
TEST_F(ExecucaoCarregada, SemRedeEErroComum) {
  run_.Rede = nullptr;
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"projects", "list"}, {"auth", "status"}}) {
    EXPECT_EQ(rodar(args), 1) << args[0];
    EXPECT_EQ(saida_.str(), "") << args[0];
    EXPECT_EQ(erro_.str(), "erro: esta execução não tem rede\n") << args[0];
  }
}

// Completion reads the run's variables (configuration, credential, cache directory), asks
// through the run's network and ages its names and its cache by the run's wall clock.
TEST_F(ExecucaoCarregada, CompletacaoPelaExecucao) {
  const std::vector<std::string> palavras = {"fish", "projects", "get", ""};
  EXPECT_EQ(completar(palavras), "blog\tprj-1 · Blog · active · 5min atrás\n");
  ASSERT_EQ(rede_->pedidos().size(), 1u);
  EXPECT_EQ(rede_->pedidos()[0].url, "http://api.teste/api/v1/projects");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.caminho() / "cache" / "tarv"));

  // Fresh for 59 seconds of the run's clock: the cache answers.
  agora_ += seconds(59);
  EXPECT_EQ(completar(palavras), "blog\tprj-1 · Blog · active · 5min atrás\n");
  EXPECT_EQ(rede_->pedidos().size(), 1u);
  // At 60, it is asked again.
  agora_ += seconds(1);
  EXPECT_EQ(completar(palavras), "blog\tprj-1 · Blog · active · 6min atrás\n");
  EXPECT_EQ(rede_->pedidos().size(), 2u);

  // Without a network, the stale entry and no request.
  agora_ += minutes(5);
  run_.Rede = nullptr;
  EXPECT_EQ(completar(palavras), "blog\tprj-1 · Blog · active · 11min atrás\n");
  EXPECT_EQ(rede_->pedidos().size(), 2u);
}

}  // namespace
}  // namespace tarv::cli
