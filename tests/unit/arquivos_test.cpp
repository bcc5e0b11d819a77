// The order in which a file is replaced: its new content reaches the disk (fsync) before the
// rename makes it the file, or a power cut could leave the session or the configuration empty.
// The system calls are seen through the linker's --wrap (tests/CMakeLists.txt).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "arquivos_de_teste.h"
#include "tarv/arquivos.h"

extern "C" int __real_fsync(int fd);
extern "C" int __real_renameat(int dirDe, const char* de, int dirPara, const char* para);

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

}  // namespace
}  // namespace tarv
