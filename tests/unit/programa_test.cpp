#include "tarv/programa.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "arquivos_de_teste.h"

namespace tarv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Cronometro = std::chrono::steady_clock;

// A directory of stand-in programs first on the search path, the system's tools after it.
class ProgramaTest : public ::testing::Test {
 protected:
  teste::DiretorioTemporario dir_;
  teste::VariavelDeAmbiente path_{"PATH", (dir_.caminho().string() + ":/usr/bin:/bin").c_str()};

  void script(const std::string& nome, const std::string& corpo) {
    teste::escrever(dir_.caminho() / nome, "#!/bin/sh\n" + corpo, 0755);
  }
  std::string ler(const std::string& nome) { return teste::lerArquivo(dir_.caminho() / nome); }
};

TEST_F(ProgramaTest, EntradaDaMemoriaSaidaCapturadaEStatus) {
  script("eco", "printf '%s|' \"$@\"; cat; echo oops >&2; exit 3\n");
  auto r = RodarPrograma({.nome = "eco", .argumentos = {"a b", "--x=y"}, .entrada = "da memória"});
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(r->status, 3);
  EXPECT_EQ(r->saida, "a b|--x=y|da memória");
}

TEST_F(ProgramaTest, AchaSoExecutaveisDoPath) {
  std::ofstream(dir_.caminho() / "sem-permissao") << "#!/bin/sh\n";
  fs::create_directory(dir_.caminho() / "diretorio");
  script("presente", "exit 0\n");
  EXPECT_EQ(AcharNoPath("presente"), (dir_.caminho() / "presente").string());
  for (const char* nome : {"sem-permissao", "diretorio", "ausente", "", "./presente"})
    EXPECT_FALSE(AcharNoPath(nome)) << nome;

  auto r = RodarPrograma({.nome = "ausente"});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrProgramaAusente));
}

// An entry that is empty or relative names a place under the working directory: skipped, even
// when the program is there; an absolute entry after it is still searched.
TEST_F(ProgramaTest, SoEntradasAbsolutasDoPath) {
  script("presente", "exit 0\n");
  fs::create_directory(dir_.caminho() / "bin");
  fs::copy_file(dir_.caminho() / "presente", dir_.caminho() / "bin" / "presente");
  const fs::path antes = fs::current_path();
  fs::current_path(dir_.caminho());
  for (const char* path : {".", "bin", "./bin", "", ":/usr/bin", "/usr/bin:", "/usr/bin::/bin"}) {
    teste::VariavelDeAmbiente p("PATH", path);
    EXPECT_FALSE(AcharNoPath("presente")) << '"' << path << '"';
  }
  {
    teste::VariavelDeAmbiente p("PATH", (".:bin::" + dir_.caminho().string()).c_str());
    EXPECT_EQ(AcharNoPath("presente"), (dir_.caminho() / "presente").string());
  }
  fs::current_path(antes);
}

// The child's standard error is /dev/null and it inherits no other descriptor of ours.
TEST_F(ProgramaTest, FilhoNaoHerdaNossosDescritores) {
  const int nosso = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(nosso, 3);
  script("fds", "readlink /proc/$$/fd/2; ls /proc/$$/fd\n");
  auto r = RodarPrograma({.nome = "fds"});
  close(nosso);
  ASSERT_TRUE(r) << r.error().mensagem();
  std::istringstream linhas(r->saida);
  std::string erro;
  std::getline(linhas, erro);
  EXPECT_EQ(erro, "/dev/null");
  for (std::string fd; std::getline(linhas, fd);) EXPECT_NE(fd, std::to_string(nosso)) << r->saida;
}

// A child that never ends is killed at the limit, together with what it started.
TEST_F(ProgramaTest, LimiteMataOGrupoInteiro) {
  script("pendurado", "sleep 300 & echo $! > \"$(dirname \"$0\")/neto\"; cat\n");
  const auto inicio = Cronometro::now();
  auto r = RodarPrograma({.nome = "pendurado", .entrada = "x", .limite = 300ms});
  const auto duracao = Cronometro::now() - inicio;
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrPrazoEsgotado));
  EXPECT_LT(duracao, 3s);

  const pid_t neto = std::stoi(ler("neto"));
  // Killed at once; only its reaping by init may take a moment.
  const auto prazo = Cronometro::now() + 10s;
  while (kill(neto, 0) == 0 && Cronometro::now() < prazo) {
    std::ifstream estado("/proc/" + std::to_string(neto) + "/stat");
    std::string pid, nome, letra;
    estado >> pid >> nome >> letra;
    if (letra == "Z" || !estado) break;
    std::this_thread::sleep_for(10ms);
  }
  std::ifstream estado("/proc/" + std::to_string(neto) + "/stat");
  std::string pid, nome, letra;
  if (estado >> pid >> nome >> letra) {
    EXPECT_EQ(letra, "Z");
  }
}

TEST_F(ProgramaTest, CancelamentoEncerraOFilho) {
  script("pendurado", "exec sleep 300\n");
  Contexto ctx;
  std::thread interrupcao([&ctx] {
    std::this_thread::sleep_for(100ms);
    ctx.cancelar();
  });
  const auto inicio = Cronometro::now();
  auto r = RodarPrograma({.nome = "pendurado", .limite = 60s, .ctx = &ctx});
  interrupcao.join();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrCancelado));
  EXPECT_LT(Cronometro::now() - inicio, 30s);
}

// A child that exits without reading its input must not take this process down with SIGPIPE.
TEST_F(ProgramaTest, FilhoQueNaoLeAEntrada) {
  script("surdo", "exec 0<&-; exit 0\n");
  auto r = RodarPrograma({.nome = "surdo", .entrada = std::string(1 << 20, 'x')});
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(r->status, 0);
}

}  // namespace
}  // namespace tarv
