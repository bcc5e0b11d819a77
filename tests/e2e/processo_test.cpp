// The harness itself: what the end-to-end tests conclude is only as good as the way it runs
// the binary.
#include "processo.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "prazos.h"

namespace e2e {
namespace {

// The child's environment holds nothing but PATH, so a script sees no variable of the machine
// running the tests. The 10 s limit is half the default, and tests that expect a stuck run lower
// it further.
Pedido shell(std::string script, ModoDeEntrada entrada = ModoDeEntrada::Nula,
             std::string texto = "") {
  Pedido p;
  p.programa = "/bin/sh";
  p.args = {"-c", std::move(script)};
  p.ambiente = {"PATH=/usr/bin:/bin"};
  p.entrada = entrada;
  p.texto = std::move(texto);
  p.limite = std::chrono::seconds(10);
  return p;
}

TEST(Processo, SaidasSeparadasECodigoDeSaida) {
  // HOME is absent from `ambiente`, so `${HOME:-sem-home}` falls back to its default; an inherited
  // variable would show here.
  auto ex = executar(shell("echo fora; echo erro >&2; echo ${HOME:-sem-home}; exit 3"));
  EXPECT_EQ(ex.saida, "fora\nsem-home\n");
  EXPECT_EQ(ex.erro, "erro\n");
  EXPECT_EQ(ex.codigo, 3);
  EXPECT_FALSE(ex.estourou);
}

TEST(Processo, EntradaPorCanoNulaOuTerminal) {
  // From /dev/null `read` meets the end at once and leaves `linha` empty, hence "[]". With the
  // terminal only input is a tty: output still goes to a pipe, so the echo of "xyz" lands in
  // `ex.terminal` and not in `saida`.
  const char* script =
      "if test -t 0; then echo terminal; else echo outro; fi; "
      "read linha; echo \"[$linha]\"";
  auto cano = executar(shell(script, ModoDeEntrada::Texto, "abc\n"));
  EXPECT_EQ(cano.saida, "outro\n[abc]\n");
  auto nula = executar(shell(script, ModoDeEntrada::Nula));
  EXPECT_EQ(nula.saida, "outro\n[]\n");
  auto tty = executar(shell(script, ModoDeEntrada::Terminal, "xyz\n"));
  EXPECT_EQ(tty.saida, "terminal\n[xyz]\n");
  EXPECT_EQ(tty.codigo, 0);
}

// A child that closes its input before the text goes in (a usage error read nothing, say):
// the text is dropped and the run ends as the child did, with this process still alive.
TEST(Processo, FilhoQueFechaAEntradaAntesDoTexto) {
  Pedido p = shell("exec 0<&-; echo fechou; sleep 0.5; exit 2", ModoDeEntrada::Texto, "segredo\n");
  p.digitarQuando = saidaContem("fechou");
  auto ex = executar(p);
  EXPECT_EQ(ex.saida, "fechou\n");
  EXPECT_EQ(ex.codigo, 2);
}

TEST(Processo, SinaisQuandoACondicaoSeCumpreEMedidosAteOFim) {
  // The traps are set before the text that releases the first signal: sent any earlier, it
  // would end the shell without a word. The second waits for the first one's effect.
  Pedido p = shell(
      "trap 'echo um >&2' USR1; trap 'echo interrompido >&2; exit 130' INT; echo pronto; "
      "while :; do sleep 0.02; done");
  // Signals go to the shell's pid alone, and a shell runs a trap only once its foreground command
  // returns; the short sleep in the loop keeps that wait near 20 ms.
  p.sinais = {{SIGUSR1, saidaContem("pronto")}, interromperQuando(erroContem("um\n"))};
  auto ex = executar(p);
  EXPECT_EQ(ex.codigo, 130);
  EXPECT_EQ(ex.saida, "pronto\n");
  EXPECT_EQ(ex.erro, "um\ninterrompido\n");
  EXPECT_EQ(ex.sinaisEnviados, 2u);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, testes::PrazoAposInterrupcao);
}

TEST(Processo, CondicaoQueNuncaSeCumpreFalhaOTeste) {
  Pedido espera = shell("sleep 30");
  espera.sinais = {interromperQuando(erroContem("nunca"))};
  // While a signal is pending its own `prazo` decides the cut, so the run ends near 100 ms and not
  // at the 10 s limit.
  espera.sinais[0].prazo = std::chrono::milliseconds(100);
  Execucao ex;
  EXPECT_NONFATAL_FAILURE(ex = executar(espera),
                          "SIGINT não foi enviado: passaram 100 ms sem se cumprir «stderr contém "
                          "\"nunca\"»");
  EXPECT_TRUE(ex.estourou);
  EXPECT_EQ(ex.sinaisEnviados, 0u);
  EXPECT_LT(ex.duracao.count(), 5000);

  // The deadline passes between two tests of the condition, as it does on a busy machine.
  Condicao lenta = erroContem("nunca");
  // After its first test the condition is not tried again for 10 s, and `avancar` keeps answering
  // true; the cut has to come from the `limite` check in `executar`, with the same message.
  lenta.intervalo = std::chrono::seconds(10);
  espera.sinais = {interromperQuando(lenta)};
  espera.sinais[0].prazo = std::chrono::milliseconds(100);
  EXPECT_NONFATAL_FAILURE(ex = executar(espera),
                          "SIGINT não foi enviado: passaram 100 ms sem se cumprir «stderr contém "
                          "\"nunca\"»");
  EXPECT_TRUE(ex.estourou);

  Pedido curto = shell("echo fim >&2");
  curto.sinais = {interromperQuando(erroContem("nunca"))};
  EXPECT_NONFATAL_FAILURE(ex = executar(curto),
                          "SIGINT não foi enviado: o processo terminou (código 0)");
  EXPECT_FALSE(ex.estourou);
}

TEST(Processo, SaidaParaUmArquivo) {
  Pedido p = shell("echo perdido 2>/dev/null || echo falhou >&2");
  // Writes to /dev/full fail for lack of space, so `echo` returns an error and the `||` branch
  // runs. The shell's own complaint is discarded, leaving just "falhou" on stderr.
  p.saidaPara = "/dev/full";
  auto ex = executar(p);
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, "falhou\n");
}

TEST(Processo, LimiteMataOGrupoInteiro) {
  Pedido p = shell("sleep 30 & sleep 30");
  p.limite = std::chrono::milliseconds(200);
  auto ex = executar(p);
  EXPECT_TRUE(ex.estourou);
  EXPECT_EQ(ex.codigo, 128 + 9);
  EXPECT_LT(ex.duracao.count(), 2000);
}

TEST(Processo, NetoQueSeguraOsCanosNaoPrendeORetorno) {
  // The background sleep inherits both pipes, and `executar` waits for their end. The limit no
  // longer applies once the shell has ended, so only killing its group at that moment keeps this
  // from lasting 30 s.
  auto ex = executar(shell("sleep 30 & echo pronto"));
  EXPECT_EQ(ex.saida, "pronto\n");
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_LT(ex.duracao.count(), 2000);
}

}  // namespace
}  // namespace e2e
