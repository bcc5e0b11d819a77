#include "cli/cor.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarv::cli {
namespace {

TEST(Cor, DecididaPorFluxo) {
  struct Caso {
    bool terminal;
    std::optional<std::string> noColor, term, forcar, ci;
    bool cor;
  };
  const std::nullopt_t _ = std::nullopt;
  for (const Caso& c : {
           Caso{true, _, _, _, _, true},
           Caso{true, _, "xterm-256color", _, _, true},
           Caso{false, _, _, _, _, false},
           // NO_COLOR set to anything, even empty, turns it off; over CLICOLOR_FORCE too.
           Caso{true, "1", _, _, _, false},
           Caso{true, "", _, _, _, false},
           Caso{true, "", _, "1", _, false},
           Caso{false, "1", _, "1", _, false},
           Caso{true, _, "dumb", _, _, false},
           Caso{true, _, _, _, "true", false},
           Caso{true, _, _, _, "", false},
           // CLICOLOR_FORCE: on anywhere, a pipe, a dumb terminal and CI included.
           Caso{false, _, _, "1", _, true},
           Caso{true, _, "dumb", "1", _, true},
           Caso{false, _, _, "1", "true", true},
           Caso{false, _, _, "0", _, false},
           Caso{false, _, _, "", _, false},
           Caso{true, _, _, "0", _, true},
       }) {
    for (const Fluxo fluxo : {Fluxo::Saida, Fluxo::Erro}) {
      Execucao run;
      // Only the stream asked about is a terminal: the other never decides for it.
      run.Terminal = {.Saida = fluxo == Fluxo::Saida && c.terminal,
                      .Erro = fluxo == Fluxo::Erro && c.terminal,
                      .Colunas = 80};
      run.Variaveis.definir("NO_COLOR", c.noColor);
      run.Variaveis.definir("TERM", c.term);
      run.Variaveis.definir("CLICOLOR_FORCE", c.forcar);
      run.Variaveis.definir("CI", c.ci);
      const Fluxo outro = fluxo == Fluxo::Saida ? Fluxo::Erro : Fluxo::Saida;
      EXPECT_EQ(estiloDe(run, fluxo).Cor, c.cor)
          << c.terminal << " NO_COLOR=" << c.noColor.value_or("-")
          << " TERM=" << c.term.value_or("-") << " CLICOLOR_FORCE=" << c.forcar.value_or("-")
          << " CI=" << c.ci.value_or("-");
      // The other stream, no terminal, has colour only when it is forced.
      EXPECT_EQ(estiloDe(run, outro).Cor, c.cor && c.forcar == "1");
    }
  }
}

TEST(Cor, TonsDosEstados) {
  for (const char* codigo : {"ready", "active", "succeeded", "running", "connected"})
    EXPECT_EQ(tomDoEstado(codigo), Tom::Sucesso) << codigo;
  for (const char* codigo : {"failed", "error", "cancelled", "timed_out", "deletion_failed"})
    EXPECT_EQ(tomDoEstado(codigo), Tom::Falha) << codigo;
  for (const char* codigo : {"queued", "building", "pending", "deploying", "provisioning"})
    EXPECT_EQ(tomDoEstado(codigo), Tom::Andamento) << codigo;
  // The codes are compared as sent: a display in other words, or another case, is neutral.
  for (const char* codigo : {"superseded", "not_deployed", "", "Ready", "no ar"})
    EXPECT_EQ(tomDoEstado(codigo), Tom::Neutro) << codigo;
}

TEST(Cor, CodigosSoNossosEmVoltaDoTexto) {
  const Estilo com{.Cor = true}, sem{};
  EXPECT_EQ(pintarEstado(com, "ready", "no ar"), "\x1b[32mno ar\x1b[0m");
  EXPECT_EQ(pintarEstado(com, "failed", "falhou"), "\x1b[31mfalhou\x1b[0m");
  EXPECT_EQ(pintarEstado(com, "queued", "na fila"), "\x1b[33mna fila\x1b[0m");
  EXPECT_EQ(pintar(com, Tom::Atencao, "atenção:"), "\x1b[33matenção:\x1b[0m");
  EXPECT_EQ(esmaecer(com, "Rode `x`"), "\x1b[2mRode `x`\x1b[0m");
  EXPECT_EQ(pintarEstado(com, "superseded", "superseded"), "superseded");
  EXPECT_EQ(pintarEstado(com, "ready", ""), "");
  for (const char* estado : {"ready", "failed", "queued"})
    EXPECT_EQ(pintarEstado(sem, estado, "x"), "x");
  EXPECT_EQ(esmaecer(sem, "Rode `x`"), "Rode `x`");
}

}  // namespace
}  // namespace tarv::cli
