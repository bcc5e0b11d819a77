// The order in which a file is replaced: its new content reaches the disk (fsync) before the
// rename makes it the file, or a power cut could leave the session or the configuration empty.
// The system calls are seen through the linker's --wrap (tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "arquivos_de_teste.h"
#include "tarv/arquivos.h"

extern "C" int __real_fsync(int fd);
extern "C" int __real_rename(const char* de, const char* para);

namespace {

// What the wrapped calls saw while a test listens; nothing otherwise.
std::vector<std::string>* chamadas = nullptr;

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

extern "C" int __wrap_rename(const char* de, const char* para) {
  if (chamadas) chamadas->push_back(std::string("rename ") + de + " -> " + para);
  return __real_rename(de, para);
}

namespace tarv {
namespace {

TEST(GravarAtomicamente, ConteudoNoDiscoAntesDaTroca) {
  teste::DiretorioTemporario dir;
  const std::string arquivo = (dir.caminho() / "config.json").string();
  std::vector<std::string> vistas;
  chamadas = &vistas;
  auto r = GravarAtomicamente(arquivo, "{}\n");
  chamadas = nullptr;
  ASSERT_TRUE(r) << r.error().mensagem();
  const std::vector<std::string> esperadas = {
      "fsync " + arquivo + ".novo",
      "rename " + arquivo + ".novo -> " + arquivo,
  };
  EXPECT_EQ(vistas, esperadas);
}

}  // namespace
}  // namespace tarv
