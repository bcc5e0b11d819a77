#include "cli/linha_de_espera.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace tarv::cli {
namespace {

using namespace std::chrono;

TEST(TextoDaEspera, OTempoComoAsOutrasDuracoes) {
  const struct {
    seconds decorrido;
    const char* texto;
  } casos[] = {
      {1s, "\r  … aguardando · 1s\x1b[K"},
      {59s, "\r  … aguardando · 59s\x1b[K"},
      {90s, "\r  … aguardando · 1m30s\x1b[K"},
      {3600s, "\r  … aguardando · 1h0m0s\x1b[K"},
  };
  for (const auto& c : casos) EXPECT_EQ(textoDaEspera(c.decorrido), c.texto);
}

class Linha : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.Saida = &saida_;
    run_.SaidaDeErro = &erro_;
    run_.Terminal = {.Saida = true, .Erro = true, .Colunas = 80};
    run_.Cronometro = [this] { return agora_; };
    run_.Pausa = [this](const Contexto&, milliseconds d) -> Resultado<void> {
      pausas_.push_back(d);
      agora_ += d;
      return {};
    };
  }

  Contexto ctx_;
  std::ostringstream saida_, erro_;
  Cronometro::time_point agora_{};
  std::vector<milliseconds> pausas_;
  Execucao run_;
};

// Drawn once per new whole second however often it is asked; any write to standard error takes
// it away first, and so does the end of the wait; the next draw waits for the next second.
TEST_F(Linha, UmaVezPorSegundoEApagadaAntesDeQualquerEscrita) {
  {
    LinhaDeEspera linha(run_);
    linha.atualizar();
    agora_ += 1400ms;
    linha.atualizar();
    agora_ += 300ms;
    linha.atualizar();
    erro_ << "  uma linha\n";
    linha.atualizar();
    agora_ += 400ms;
    linha.atualizar();
  }
  erro_ << "depois\n";
  EXPECT_EQ(erro_.str(),
            "\r  … aguardando · 1s\x1b[K\r\x1b[K  uma linha\n"
            "\r  … aguardando · 2s\x1b[K\r\x1b[Kdepois\n");
}

// A pause is cut at each second of the line's count, and the cuts add up to the pause.
TEST_F(Linha, PausaCortadaEmSegundos) {
  LinhaDeEspera linha(run_);
  agora_ += 300ms;
  ASSERT_TRUE(linha.pausar(ctx_, 2500ms));
  EXPECT_EQ(pausas_, (std::vector<milliseconds>{700ms, 1000ms, 800ms}));
  EXPECT_EQ(erro_.str(), "\r  … aguardando · 1s\x1b[K\r  … aguardando · 2s\x1b[K");
}

// Not for a person: not a byte, and the pause is the run's one pause.
TEST_F(Linha, ForaDoTerminalOuNaCINadaMuda) {
  for (const bool ci : {false, true}) {
    erro_.str("");
    pausas_.clear();
    run_.Terminal.Erro = ci;
    if (ci) run_.Variaveis.definir("CI", "true");
    {
      LinhaDeEspera linha(run_);
      ASSERT_TRUE(linha.pausar(ctx_, 2500ms));
      linha.atualizar();
      erro_ << "linha\n";
    }
    EXPECT_EQ(erro_.str(), "linha\n") << ci;
    EXPECT_EQ(pausas_, (std::vector<milliseconds>{2500ms})) << ci;
  }
}

// An interrupted pause ends the wait with the line taken away.
TEST_F(Linha, PausaInterrompidaApagaALinha) {
  int n = 0;
  run_.Pausa = [&](const Contexto&, milliseconds d) -> Resultado<void> {
    if (++n == 2) return falha(ErrCancelado);
    agora_ += d;
    return {};
  };
  {
    LinhaDeEspera linha(run_);
    auto r = linha.pausar(ctx_, 5s);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().contem(ErrCancelado));
  }
  EXPECT_EQ(erro_.str(), "\r  … aguardando · 1s\x1b[K\r\x1b[K");
}

}  // namespace
}  // namespace tarv::cli
