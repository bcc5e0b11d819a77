#include "cli/sem_eco.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarv::cli {
namespace {

bool ecoa(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return (t.c_lflag & ECHO) != 0;
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&mestre, &escravo, nullptr, nullptr, nullptr), 0);
    run.Entrada = std::make_shared<EntradaDeArquivo>(escravo, nullptr);
  }
  void TearDown() override {
    close(mestre);
    close(escravo);
  }
  int mestre = -1, escravo = -1;
  Execucao run;
};

// What was typed before the echo went off is still there to be read, and the line discipline
// keeps its other settings.
TEST_F(Terminal, SemEcoDuranteALeituraEComoAntesDepois) {
  termios antes{};
  ASSERT_EQ(tcgetattr(escravo, &antes), 0);
  ASSERT_TRUE(antes.c_lflag & ECHO);
  ASSERT_EQ(write(mestre, "ghp_adiantado\n", 14), 14);
  {
    EcoDesligado semEco(run);
    EXPECT_FALSE(ecoa(escravo));
    termios durante{};
    ASSERT_EQ(tcgetattr(escravo, &durante), 0);
    EXPECT_EQ(durante.c_lflag | ECHO, antes.c_lflag);
    // Settings changed with a flush would throw the line away, and the read below would then
    // wait forever: it must already be there.
    pollfd pronto{escravo, POLLIN, 0};
    ASSERT_EQ(poll(&pronto, 1, 5000), 1) << "a linha digitada antes sumiu";
    EXPECT_EQ(run.LerLinha().texto, "ghp_adiantado");
  }
  termios depois{};
  ASSERT_EQ(tcgetattr(escravo, &depois), 0);
  EXPECT_EQ(depois.c_lflag, antes.c_lflag);
}

// A terminal already without echo stays so afterwards.
TEST_F(Terminal, EcoJaDesligadoContinuaDesligado) {
  termios t{};
  ASSERT_EQ(tcgetattr(escravo, &t), 0);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(tcsetattr(escravo, TCSANOW, &t), 0);
  { EcoDesligado semEco(run); }
  EXPECT_FALSE(ecoa(escravo));
}

TEST(EcoDesligado, OutrasEntradasFicamComoEstao) {
  int cano[2];
  ASSERT_EQ(pipe(cano), 0);
  Execucao deCano;
  deCano.Entrada = std::make_shared<EntradaDeArquivo>(cano[0], nullptr);
  Execucao deTexto;
  deTexto.Entrada = std::make_shared<EntradaDeTexto>("x\n");
  Execucao semEntrada;
  for (Execucao* run : {&deCano, &deTexto, &semEntrada}) {
    EcoDesligado semEco(*run);
  }
  EXPECT_EQ(deTexto.LerLinha().texto, "x");
  close(cano[0]);
  close(cano[1]);
}

}  // namespace
}  // namespace tarv::cli
