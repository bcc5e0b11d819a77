// The order in which a file is replaced: its new content reaches the disk (fsync) before the
// rename makes it the file, or a power cut could leave the session or the configuration empty.
// And a whole buffer written through the short writes and interruptions the system may give.
// The system calls are seen through the linker's --wrap (tests/CMakeLists.txt).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "arquivos_de_teste.h"
#include "tarv/arquivos.h"

extern "C" int __real_fsync(int fd);
extern "C" int __real_renameat(int dirDe, const char* de, int dirPara, const char* para);
extern "C" ssize_t __real_write(int fd, const void* dados, size_t n);

namespace {

// What the wrapped calls saw while a test listens; nothing otherwise.
std::vector<std::string>* chamadas = nullptr;

// While a test sets them, what the next writes to `descritorRoteirizado` do, in order: a
// positive k writes at most k bytes, 0 writes nothing, a negative one fails with that errno.
// Once they run out, writes go through whole.
std::vector<long>* roteiro = nullptr;
int descritorRoteirizado = -1;

std::string caminhoDoDescritor(int fd) {
  std::string caminho(4096, '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), caminho.data(), caminho.size());
  caminho.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return caminho;
}

}  // namespace

extern "C" int __wrap_fsync(int fd) {
  if (chamadas) chamadas->push_back("fsync " + caminhoDoDescritor(fd));
  return __real_fsync(fd);
}

extern "C" ssize_t __wrap_write(int fd, const void* dados, size_t n) {
  if (!roteiro || fd != descritorRoteirizado || roteiro->empty()) return __real_write(fd, dados, n);
  const long passo = roteiro->front();
  roteiro->erase(roteiro->begin());
  if (passo < 0) {
    errno = static_cast<int>(-passo);
    return -1;
  }
  return __real_write(fd, dados, std::min(n, static_cast<size_t>(passo)));
}

// Names relative to a directory descriptor are shown under the directory's path.
std::string emCaminho(int dir, const char* nome) {
  return dir == AT_FDCWD ? nome : caminhoDoDescritor(dir) + "/" + nome;
}

extern "C" int __wrap_renameat(int dirDe, const char* de, int dirPara, const char* para) {
  if (chamadas)
    chamadas->push_back("rename " + emCaminho(dirDe, de) + " -> " + emCaminho(dirPara, para));
  return __real_renameat(dirDe, de, dirPara, para);
}

namespace tarv {
namespace {

TEST(GravarAtomicamente, ConteudoNoDiscoAntesDaTroca) {
  teste::DiretorioTemporario dir;
  const std::string arquivo = (dir.caminho() / "config.json").string();
  const PastaAberta pasta(open(dir.caminho().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::vector<std::string> esperadas = {
      "fsync " + arquivo + ".novo",
      "rename " + arquivo + ".novo -> " + arquivo,
  };
  // By path, and inside an open directory.
  for (bool emPasta : {false, true}) {
    std::vector<std::string> vistas;
    chamadas = &vistas;
    auto r = emPasta ? GravarAtomicamenteEm(pasta, "config.json", "{}\n")
                     : GravarAtomicamente(arquivo, "{}\n");
    chamadas = nullptr;
    ASSERT_TRUE(r) << r.error().mensagem();
    EXPECT_EQ(vistas, esperadas) << emPasta;
  }
}

// The whole buffer arrives in order through short writes and interrupted ones; a failure
// stops the writing with its errno, and a write that takes nothing stops it as EIO.
TEST(EscreverTudo, CurtasEInterrompidasAteOFimFalhaComOMotivo) {
  const std::string dados = "0123456789abcdefghij";
  const struct {
    std::vector<long> passos;
    int falha;
    std::string escrito;
  } casos[] = {
      {{}, 0, dados},
      {{-EINTR, 1, -EINTR, -EINTR, 3, 7}, 0, dados},
      {{5, -ENOSPC}, ENOSPC, "01234"},
      {{2, 0}, EIO, "01"},
  };
  for (const auto& c : casos) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<long> passos = c.passos;
    roteiro = &passos;
    descritorRoteirizado = fds[1];
    const int falha = escreverTudo(fds[1], dados);
    roteiro = nullptr;
    close(fds[1]);
    std::string lido(64, '\0');
    const ssize_t n = read(fds[0], lido.data(), lido.size());
    close(fds[0]);
    lido.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(falha, c.falha) << testing::PrintToString(c.passos);
    EXPECT_EQ(lido, c.escrito) << testing::PrintToString(c.passos);
    EXPECT_TRUE(passos.empty()) << "passos não usados: " << testing::PrintToString(passos);
  }
  // Nothing to write is no write at all.
  EXPECT_EQ(escreverTudo(-1, ""), 0);
}

}  // namespace
}  // namespace tarv
