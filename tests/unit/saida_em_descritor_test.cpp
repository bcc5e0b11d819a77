/*
 * Writes through SaidaEmDescritor to a real file and to /dev/full, then checks the bytes that
 * reached the disk and the errno value that falhaDaSaida reports. Each test opens and closes the
 * descriptor itself.
 */
#include "cli/saida_em_descritor.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "arquivos_de_teste.h"

namespace tarv::cli {
namespace {

TEST(SaidaEmDescritor, PedacosDeTodoTamanhoChegamEmOrdem) {
  teste::DiretorioTemporario dir;
  const auto caminho = dir.caminho() / "saida";
  const int fd = open(caminho.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::string esperado;
  {
    SaidaEmDescritor saida(fd);
    // Single characters, pieces that fill the buffer to its brim, and one larger than it.
    for (std::size_t n : {1u, 8190u, 1u, 1u, 20000u, 3u, 8192u}) {
      // The letter follows from the size, so swapped pieces show up in the comparison: 8190 gives
      // 'a', 20000 gives 'g' and 8192 gives 'c'.
      const std::string pedaco(n, static_cast<char>('a' + n % 26));
      if (n == 1)
        saida << pedaco[0];
      else
        saida << pedaco;
      esperado += pedaco;
    }
    EXPECT_EQ(falhaDaSaida(saida), 0);
  }
  close(fd);
  std::ifstream f(caminho);
  std::stringstream lido;
  lido << f.rdbuf();
  EXPECT_EQ(lido.str(), esperado);
}

TEST(SaidaEmDescritor, EscritaQueFalhaGuardaOMotivo) {
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  SaidaEmDescritor saida(fd);
  saida << "perdido\n";
  EXPECT_EQ(falhaDaSaida(saida), ENOSPC);
  // What comes after is dropped; the first reason stays.
  saida << std::string(100000, 'x');
  EXPECT_EQ(falhaDaSaida(saida), ENOSPC);
  close(fd);

  std::ostringstream memoria;
  EXPECT_EQ(falhaDaSaida(memoria), 0);
  // Setting badbit by hand leaves no errno to report, so the answer expected is the general EIO.
  memoria.setstate(std::ios::badbit);
  EXPECT_EQ(falhaDaSaida(memoria), EIO);
}

}  // namespace
}  // namespace tarv::cli
