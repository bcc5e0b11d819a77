#include "tarv/descritor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace tarv {
namespace {

bool aindaAberto(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

int novo() {
  return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Exactly one owner closes, exactly once: the one holding it when it leaves scope.
TEST(Descritor, FechaUmaVezQuemOTemAoSair) {
  const int fd = novo();
  ASSERT_GE(fd, 0);
  {
    Descritor primeiro(fd);
    Descritor segundo(std::move(primeiro));
    EXPECT_FALSE(primeiro.aberto());
    EXPECT_EQ(segundo.fd(), fd);
    Descritor terceiro;
    terceiro = std::move(segundo);
    EXPECT_TRUE(aindaAberto(fd));
  }
  EXPECT_FALSE(aindaAberto(fd));
}

// Assigning over a held descriptor closes the old one; giving it up leaves it open.
TEST(Descritor, AtribuirFechaOAntigoESoltarNaoFecha) {
  const int antigo = novo(), outro = novo();
  ASSERT_GE(antigo, 0);
  ASSERT_GE(outro, 0);
  Descritor d(antigo);
  d = Descritor(outro);
  EXPECT_FALSE(aindaAberto(antigo));
  EXPECT_EQ(d.soltar(), outro);
  EXPECT_FALSE(d.aberto());
  EXPECT_EQ(d.fechar(), 0);
  EXPECT_TRUE(aindaAberto(outro));
  close(outro);
}

TEST(Descritor, FecharDizOErroENaoFechaDuasVezes) {
  Descritor d(novo());
  ASSERT_TRUE(d.aberto());
  const int fd = d.fd();
  EXPECT_EQ(d.fechar(), 0);
  EXPECT_FALSE(d.aberto());
  EXPECT_FALSE(aindaAberto(fd));
  EXPECT_EQ(d.fechar(), 0);
  // A number that names nothing, and a failed open, hold nothing that could be closed later.
  EXPECT_EQ(Descritor(1 << 20).fechar(), EBADF);
  EXPECT_FALSE(Descritor(-1).aberto());
}

}  // namespace
}  // namespace tarv
