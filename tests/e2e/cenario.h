// The fixture of every end-to-end test: a fresh home, configuration directory and search
// path per test, the real `tarv` binary, and the platform started on first use.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma_local.h"
#include "prazos.h"
#include "processo.h"
#include "secret_service.h"

namespace e2e {

// A directory that disappears with the object.
class DiretorioTemporario {
 public:
  DiretorioTemporario();
  ~DiretorioTemporario();
  DiretorioTemporario(const DiretorioTemporario&) = delete;
  DiretorioTemporario& operator=(const DiretorioTemporario&) = delete;
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

struct Rodada {
  ModoDeEntrada entrada = ModoDeEntrada::Nula;
  std::string texto;
  // Added to the base environment, "NOME=valor"; a later entry of the same name wins, and a
  // bare "NOME" takes the variable away (the base has LANG=C.UTF-8).
  std::vector<std::string> ambiente;
  // Signals sent as the run reaches given states (see `interrompidaQuando`).
  std::vector<Sinal> sinais;
  // Standard output into this file (e.g. "/dev/full") instead of `Execucao::saida`.
  std::string saidaPara;
  std::chrono::milliseconds limite{20000};
  // Input typed only once this holds (see `Pedido::digitarQuando`).
  std::optional<Condicao> digitarQuando;
  // Standard descriptors closed in the child (see `Pedido::fechados`).
  std::vector<int> fechados;
  // The working directory of the run; empty: the test's own.
  std::string diretorio;
  // A program that runs tarv, with its words: tarv's path and arguments come after them.
  std::vector<std::string> envoltorio;
  // Standard output and error on pseudo-terminals `colunas` wide (see `Pedido::saidaEmTerminal`).
  bool saidaEmTerminal = false;
  bool erroEmTerminal = false;
  unsigned short colunas = 80;
};

// The usual variations of a run.
inline Rodada comAmbiente(std::vector<std::string> ambiente) {
  Rodada r;
  r.ambiente = std::move(ambiente);
  return r;
}
inline Rodada comEntrada(ModoDeEntrada modo, std::string texto) {
  Rodada r;
  r.entrada = modo;
  r.texto = std::move(texto);
  return r;
}

// Both output streams on terminals `colunas` wide, as at a person's shell; `ambiente` is added
// as in `comAmbiente`.
inline Rodada noTerminal(unsigned short colunas = 80, std::vector<std::string> ambiente = {}) {
  Rodada r;
  r.saidaEmTerminal = r.erroEmTerminal = true;
  r.colunas = colunas;
  r.ambiente = std::move(ambiente);
  return r;
}

// The same without colour (NO_COLOR): for what a test reads as words.
inline Rodada noTerminalSemCor(unsigned short colunas = 80,
                               std::vector<std::string> ambiente = {}) {
  ambiente.push_back("NO_COLOR=1");
  return noTerminal(colunas, std::move(ambiente));
}

inline Rodada comSaidaPara(std::string arquivo) {
  Rodada r;
  r.saidaPara = std::move(arquivo);
  return r;
}

// Ctrl-C once `quando` holds, e.g. `interrompidaQuando(erroContem("Digite o nome"))`; then
// `Execucao::aposInterrupcao` tells how soon the process ended (compare it with
// `testes::PrazoAposInterrupcao`).
inline Rodada interrompidaQuando(Condicao quando, Rodada r = {}) {
  r.sinais.push_back(interromperQuando(std::move(quando)));
  return r;
}

class Cenario : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs `tarv` with the isolated HOME, XDG_CONFIG_HOME and PATH, nothing else inherited.
  Execucao tarv(std::vector<std::string> args, Rodada rodada = {});
  // The same, pointed at the platform (TARV_API_BASE_URL) with its fixed token (TARV_TOKEN).
  Execucao tarvNaPlataforma(std::vector<std::string> args, Rodada rodada = {});

  // Started on first use, so tests that never talk to it don't pay for it.
  PlataformaLocal& plataforma();
  // Options for the platform; only effective before the first `plataforma()`.
  OpcoesDaPlataforma opcoesDaPlataforma;
  // The platform speaks HTTPS, and `tarvNaPlataforma` trusts its CA through SSL_CERT_DIR (a
  // run's own variables come after, and win). Only effective before the first `plataforma()`.
  void usarTLS();

  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& configuracao() const { return configuracao_; }
  // The only directory on PATH; tests may place fake programs in it.
  const std::filesystem::path& bin() const { return bin_; }

  // A private Secret Service, started on first use; from then on `tarv` runs reach it and find
  // the real secret-tool on their PATH.
  SecretServicePrivado& secretService();

 private:
  std::unique_ptr<DiretorioTemporario> raiz_;
  std::filesystem::path home_, configuracao_, bin_;
  std::unique_ptr<PlataformaLocal> plataforma_;
  std::unique_ptr<SecretServicePrivado> secretService_;
};

// Takes out of `erro` the lines that announce a request sent again after a failure, and says
// how many there were.
int tirarRepeticoes(std::string& erro);

enum class Esquema { Http, Https };

// A fixture's tests once over plain HTTP and once over HTTPS:
//   using ProjetosNosDoisEsquemas = NosDoisEsquemas<Projetos>;
//   TEST_P(ProjetosNosDoisEsquemas, ...) { ... }
//   INSTANTIATE_TEST_SUITE_P(, ProjetosNosDoisEsquemas, osDoisEsquemas, nomeDoEsquema);
template <class Base>
class NosDoisEsquemas : public Base, public ::testing::WithParamInterface<Esquema> {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->GetParam() == Esquema::Https) this->usarTLS();
  }
};

inline const auto osDoisEsquemas = ::testing::Values(Esquema::Http, Esquema::Https);
inline std::string nomeDoEsquema(const ::testing::TestParamInfo<Esquema>& info) {
  return info.param == Esquema::Https ? "https" : "http";
}

}  // namespace e2e
