/*
 * Checks how an Execucao takes lines from its Entrada, be it text in memory or a file descriptor,
 * and which inputs entradaInterativa accepts. LerLinha hands back text and error together, so a
 * last line without a newline still arrives along with the error. Pipes stand in for real input,
 * and a Contexto given to the input is what interrupts a waiting read.
 */
#include "cli/execucao.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "cancelamento_na_espera.h"

namespace tarv::cli {
namespace {

TEST(LerLinha, ApararEDuasLinhasDeUmaVez) {
  Execucao run;
  // Spaces, the CR of a CRLF and even a no-break space (U+00A0) are trimmed at the ends; the tab
  // inside the second line stays.
  run.Entrada = std::make_shared<EntradaDeTexto>("  nome do projeto \r\nsegunda\tlinha\n\u00a0fim");
  auto a = run.LerLinha();
  EXPECT_EQ(a.texto, "nome do projeto");
  EXPECT_FALSE(a.erro);
  auto b = run.LerLinha();
  EXPECT_EQ(b.texto, "segunda\tlinha");
  EXPECT_FALSE(b.erro);
  // Input ending without a newline gives what was read with the end-of-input error.
  auto c = run.LerLinha();
  EXPECT_EQ(c.texto, "fim");
  ASSERT_TRUE(c.erro);
  EXPECT_TRUE(c.erro->contem(ErrFimDaEntrada));
  auto d = run.LerLinha();
  EXPECT_EQ(d.texto, "");
  EXPECT_TRUE(d.erro);
}

TEST(LerLinha, LinhaMaiorQueOBuffer) {
  Execucao run;
  const std::string longa(10000, 'x');
  run.Entrada = std::make_shared<EntradaDeTexto>(longa + "\nok\n");
  EXPECT_EQ(run.LerLinha().texto, longa);
  EXPECT_EQ(run.LerLinha().texto, "ok");
}

TEST(LerLinha, PipeCompartilhaOBufferEntreLeituras) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // One write carries both lines, so the first read may take in "dois" too; the second call finds
  // it only if the leftover is kept between calls.
  ASSERT_EQ(write(fds[1], "um\ndois\n", 8), 8);
  close(fds[1]);
  Contexto ctx;
  Execucao run;
  run.Entrada = std::make_shared<EntradaDeArquivo>(fds[0], &ctx);
  EXPECT_EQ(run.LerLinha().texto, "um");
  EXPECT_EQ(run.LerLinha().texto, "dois");
  close(fds[0]);
}

TEST(LerLinha, InterrupcaoAcordaALeitura) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    // Cancelled before the read: it does not start.
    Contexto ctx;
    // The pipe is empty and its write end open, so a read that did start would block here.
    ctx.cancelar();
    Execucao run;
    run.Entrada = std::make_shared<EntradaDeArquivo>(fds[0], &ctx);
    auto l = run.LerLinha();
    ASSERT_TRUE(l.erro);
    EXPECT_TRUE(l.erro->contem(ErrCancelado));
  }
  // Cancelled while the read waits on a silent pipe: it wakes at once.
  Contexto ctx;
  Execucao run;
  run.Entrada = std::make_shared<EntradaDeArquivo>(fds[0], &ctx);
  // The newline written by the callback would complete a read still blocked on the pipe.
  teste::CancelamentoNaEspera cancelamento(
      ctx, [&] { [[maybe_unused]] auto n = write(fds[1], "\n", 1); });
  const auto inicio = std::chrono::steady_clock::now();
  auto l = run.LerLinha();
  const auto decorrido = std::chrono::steady_clock::now() - inicio;
  EXPECT_TRUE(cancelamento.terminar());
  ASSERT_TRUE(l.erro);
  EXPECT_TRUE(l.erro->contem(ErrCancelado));
  EXPECT_LT(decorrido, testes::PrazoAposInterrupcao);
  close(fds[0]);
  close(fds[1]);
}

bool interativo(int fd) {
  Execucao run;
  run.Entrada = std::make_shared<EntradaDeArquivo>(fd, nullptr);
  return entradaInterativa(run);
}

TEST(EntradaInterativa, Casos) {
  Execucao semEntrada;
  EXPECT_FALSE(entradaInterativa(semEntrada));
  Execucao emMemoria;
  emMemoria.Entrada = std::make_shared<EntradaDeTexto>("");
  EXPECT_TRUE(entradaInterativa(emMemoria));

  // /dev/null is a character device, as a terminal is, so the device type alone cannot decide.
  const int nulo = open("/dev/null", O_RDONLY);
  EXPECT_FALSE(interativo(nulo));
  close(nulo);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(interativo(fds[0]));
  close(fds[0]);
  close(fds[1]);

  FILE* arquivo = std::tmpfile();
  EXPECT_FALSE(interativo(fileno(arquivo)));
  std::fclose(arquivo);

  int mestre = -1, escravo = -1;
  ASSERT_EQ(openpty(&mestre, &escravo, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(interativo(escravo));
  close(mestre);
  close(escravo);
}

}  // namespace
}  // namespace tarv::cli
