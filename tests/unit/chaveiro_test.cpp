#include "tarv/cofres/chaveiro.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "arquivos_de_teste.h"

namespace tarv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Cronometro = std::chrono::steady_clock;

// A stand-in `secret-tool` first on PATH: it records each command line and its standard input
// in "chamadas", then runs the test's own lines.
class SecretServiceTest : public ::testing::Test {
 protected:
  // Declared before path_, whose initialiser reads this directory; members are built in
  // declaration order.
  teste::DiretorioTemporario dir_;
  teste::VariavelDeAmbiente path_{"PATH", (dir_.caminho().string() + ":/usr/bin:/bin").c_str()};

  void substituto(const std::string& corpo) {
    teste::escrever(dir_.caminho() / "secret-tool",
                    "#!/bin/sh\n"
                    "d=$(dirname \"$0\")\n"
                    "printf '%s\\n' \"$*\" >> \"$d/chamadas\"\n"
                    "printf '[%s]\\n' \"$(cat)\" >> \"$d/chamadas\"\n" +
                        corpo,
                    0755);
  }
  std::string chamadas() { return teste::lerArquivo(dir_.caminho() / "chamadas"); }
};

TEST_F(SecretServiceTest, LinhasDeComandoEEntrada) {
  // "QUJD" is "ABC" in Base64. The script prints it for all three commands, and Guardar and Apagar
  // still succeed.
  substituto("echo QUJD\n");
  auto chaveiro = ChaveiroPadrao();
  ASSERT_TRUE(chaveiro);
  EXPECT_EQ(chaveiro->Nome(), "Secret Service (secret-tool)");

  EXPECT_TRUE(chaveiro->Guardar("sessao:/c/sessao.json", "ABC"));
  EXPECT_EQ(*chaveiro->Ler("sessao:/c/sessao.json"), "ABC");
  EXPECT_TRUE(chaveiro->Apagar("sessao:/c/sessao.json"));
  // The key travels on standard input as Base64 and does not appear among the arguments. "[]"
  // marks a command that was given no input.
  EXPECT_EQ(chamadas(),
            "store --label=Tarv CLI servico tarv-cli conta sessao:/c/sessao.json\n"
            "[QUJD]\n"
            "lookup servico tarv-cli conta sessao:/c/sessao.json\n"
            "[]\n"
            "clear servico tarv-cli conta sessao:/c/sessao.json\n"
            "[]\n");
}

TEST_F(SecretServiceTest, Respostas) {
  struct Caso {
    const char* nome;
    std::string corpo;
    // Expected of Ler: the bytes, or the error's message.
    std::string lido;
    // nullptr means that the operation is expected to succeed.
    const Erro* erroAoGuardar;
    const Erro* erroAoApagar;
  };
  const std::string semChave = ErrNenhumaChave.mensagem() + ": ";
  // Exit code 0 is success for Guardar and Apagar whatever was printed. Ler also looks at the
  // output: blank text counts as no key, and surrounding whitespace is dropped before decoding, so
  // "  Zm9v\n\n" gives "foo".
  const Caso casos[] = {
      {"recusa", "exit 1\n",
       semChave + "o chaveiro não devolveu a chave (secret-tool saiu com o código 1)",
       &ErrSemChaveiro, &ErrNenhumaChave},
      {"saída vazia", "printf ' \\n'\n", semChave + "o chaveiro não tem a chave desta sessão",
       nullptr, nullptr},
      {"espaços em volta", "printf '  Zm9v\\n\\n'\n", "foo", nullptr, nullptr},
      {"não é Base64", "echo 'não!'\n", "tarv: texto Base64 inválido", nullptr, nullptr},
      {"morto por sinal", "kill -9 $$\n",
       semChave + "o chaveiro não devolveu a chave (secret-tool terminou pelo sinal 9)",
       &ErrSemChaveiro, &ErrNenhumaChave},
  };
  for (const auto& c : casos) {
    substituto(c.corpo);
    auto chaveiro = ChaveiroPadrao();
    auto lido = chaveiro->Ler("conta");
    EXPECT_EQ(lido ? *lido : lido.error().mensagem(), c.lido) << c.nome;

    auto guardado = chaveiro->Guardar("conta", "x");
    if (c.erroAoGuardar)
      EXPECT_TRUE(!guardado && guardado.error().contem(*c.erroAoGuardar) &&
                  EhFalhaDoChaveiro(guardado.error()))
          << c.nome;
    else
      EXPECT_TRUE(guardado) << c.nome;

    auto apagado = chaveiro->Apagar("conta");
    if (c.erroAoApagar)
      EXPECT_TRUE(!apagado && apagado.error().contem(*c.erroAoApagar)) << c.nome;
    else
      EXPECT_TRUE(apagado) << c.nome;
  }
}

// A keychain that never answers: each operation gets its own failure at the limit, and after
// the first unanswered run nothing else is started.
TEST_F(SecretServiceTest, ChaveiroQueNaoResponde) {
  // `exec` puts sleep in the shell's own process, so ending the child leaves no sleep behind it.
  // The log is written before that point.
  substituto("exec sleep 300\n");
  auto chaveiro = NovoChaveiroSecretService(300ms);
  const auto inicio = Cronometro::now();
  auto lido = chaveiro->Ler("conta");
  ASSERT_FALSE(lido);
  EXPECT_TRUE(lido.error().contem(ErrNenhumaChave));
  EXPECT_EQ(MotivoDoChaveiro(lido.error()), "o chaveiro não respondeu em 300ms");
  auto guardado = chaveiro->Guardar("conta", "x");
  EXPECT_TRUE(guardado.error().contem(ErrSemChaveiro));
  EXPECT_EQ(MotivoDoChaveiro(guardado.error()), "o chaveiro não respondeu em 300ms");
  EXPECT_TRUE(chaveiro->Apagar("conta").error().contem(ErrNenhumaChave));
  EXPECT_LT(Cronometro::now() - inicio, 5s);
  // A single logged command shows that Guardar and Apagar failed without starting the program
  // again.
  EXPECT_EQ(chamadas(), "lookup servico tarv-cli conta conta\n[]\n");
}

// Cancelling the run's context ends a run at once: the child is killed and reaped, and the
// operation is the interruption, not a keychain failure.
TEST_F(SecretServiceTest, InterrupcaoEncerraASecretTool) {
  // `$$` is the shell's process id, and `exec` keeps it, so the file names the process that
  // sleeps.
  substituto("echo $$ > \"$d/pid\"\nexec sleep 300\n");
  Contexto ctx;
  auto chaveiro = NovoChaveiroSecretService(20s, &ctx);
  // Waits for the script's file, so that the cancellation lands while the program runs and not
  // before it starts.
  std::thread cancelador([&] {
    while (!fs::exists(dir_.caminho() / "pid")) std::this_thread::sleep_for(5ms);
    ctx.cancelar();
  });
  const auto inicio = Cronometro::now();
  auto lido = chaveiro->Ler("conta");
  cancelador.join();
  EXPECT_LT(Cronometro::now() - inicio, 5s);
  ASSERT_FALSE(lido);
  EXPECT_TRUE(lido.error().contem(ErrCancelado));
  EXPECT_FALSE(EhFalhaDoChaveiro(lido.error()));
  pid_t pid = 0;
  std::ifstream(dir_.caminho() / "pid") >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_NE(kill(pid, 0), 0);  // gone, and reaped: not even a zombie answers
}

TEST_F(SecretServiceTest, EscolhaDoChaveiro) {
  // Leaves out /usr/bin, which path_ includes, so that a secret-tool installed on the machine
  // cannot be found.
  teste::VariavelDeAmbiente soOSubstituto("PATH", dir_.caminho().c_str());
  EXPECT_EQ(ChaveiroPadrao(), nullptr);  // no secret-tool on PATH

  std::ofstream(dir_.caminho() / "secret-tool") << "#!/bin/sh\n";
  EXPECT_EQ(ChaveiroPadrao(), nullptr);  // not executable

  // Same file as above, now with mode 0755, which is what makes it eligible.
  substituto("exit 0\n");
  auto chaveiro = ChaveiroPadrao();
  ASSERT_NE(chaveiro, nullptr);
  EXPECT_EQ(chaveiro->Nome(), "Secret Service (secret-tool)");
}

}  // namespace
}  // namespace tarv
