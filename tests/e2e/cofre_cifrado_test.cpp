// The encrypted session vault against a real Secret Service (a private bus and keyring per
// test, driven by the real secret-tool), and against stand-ins that refuse or never answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "cenario.h"
#include "prazos.h"
#include "secret_service.h"
#include "tarv/cofres/base64.h"
#include "tarv/cofres/cifra.h"
#include "tarv/cofres/cofres.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;
using tarv::Sessao;

// Sets a variable of this process for one scope: the library runs secret-tool with it.
class Variavel {
 public:
  Variavel(const char* nome, const std::string& valor) : nome_(nome) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // empty antes_ means the variable did not exist, so the destructor removes it instead of
    // leaving it blank.
    if (const char* antes = std::getenv(nome)) antes_ = antes;
    setenv(nome, valor.c_str(), 1);
  }
  ~Variavel() {
    if (antes_)
      setenv(nome_.c_str(), antes_->c_str(), 1);
    else
      unsetenv(nome_.c_str());
  }
  Variavel(const Variavel&) = delete;
  Variavel& operator=(const Variavel&) = delete;

 private:
  std::string nome_;
  std::optional<std::string> antes_;
};

std::string ler(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Equal arguments build equal sessions, so a test can rebuild what it stored and compare.
Sessao sessao(std::string token = "tok-1") {
  Sessao s;
  s.Contexto = "ses-1";
  s.BaseAPI = "https://api.tarv.test/api/v1";
  s.ClientID = "tarv-cli";
  s.AccessToken = std::move(token);
  s.RefreshToken = "ref-1";
  return s;
}

// Serves both to compare sessions as text and to give the length of the text that gets sealed.
std::string compacto(const Sessao& s) {
  return tarv::paraJSON(s, {.indentar = false}).value();
}

// The sealed bytes of an encrypted session file.
std::string selado(const fs::path& arquivo) {
  const std::string conteudo = ler(arquivo);
  EXPECT_TRUE(conteudo.ends_with("\n"));
  // The final newline is not part of the base64. A failed decode yields an empty string, so the
  // caller's own checks still run and fail instead of value() throwing.
  auto bytes = tarv::DecodificarBase64(std::string_view(conteudo).substr(0, conteudo.size() - 1));
  EXPECT_TRUE(bytes) << conteudo;
  return bytes.value_or("");
}

// The library in this process, with the harness's private Secret Service and the real
// secret-tool as the only program on PATH.
class CofreNoSecretService : public Cenario {
 protected:
  // The order matters: the base creates the directories, secretService() starts the service and
  // links secret-tool into bin(), and only then do the bus address and the narrowed PATH take
  // effect in this process.
  void SetUp() override {
    Cenario::SetUp();
    ASSERT_TRUE(secretService().pronto()) << secretService().falha();
    barramento_.emplace("DBUS_SESSION_BUS_ADDRESS", secretService().endereco());
    path_.emplace("PATH", bin().string());
    caminho_ = configuracao() / "tarv" / "sessao.json";
  }

  // Each call builds a new keychain and a new vault, so reading through a second cofre() shows
  // that the session came back from the file and the keychain, not from an object's memory.
  std::unique_ptr<tarv::Cofre> cofre() {
    auto chaveiro = tarv::ChaveiroPadrao();
    EXPECT_NE(chaveiro, nullptr);
    return tarv::NovoCofreCifrado(caminho_.string(), chaveiro);
  }
  // What the keychain holds for this file, as secret-tool prints it.
  Execucao chaveGuardada() {
    // The attributes must match those the library stores under, file path included; otherwise the
    // lookup finds nothing and exits with 1, which the tests take as "no key".
    return secretService().secretTool(
        {"lookup", "servico", "tarv-cli", "conta", "sessao:" + caminho_.string()});
  }

  fs::path caminho_;
  // Optional because the values are known only once SetUp has run. Being members of the derived
  // class, they are destroyed before Cenario's, so the environment is restored before the service
  // and directories go.
  std::optional<Variavel> barramento_, path_;
};

TEST_F(CofreNoSecretService, PrimeiraGravacaoGuardaUmaChaveDe32Bytes) {
  auto c = cofre();
  EXPECT_EQ(c->Onde(),
            caminho_.string() + " (cifrado; a chave está em Secret Service (secret-tool))");
  // Building the vault and asking where it is stores no key; the first write does.
  EXPECT_EQ(chaveGuardada().codigo, 1);

  ASSERT_TRUE(c->Guardar(sessao()));
  const Execucao chave = chaveGuardada();
  ASSERT_EQ(chave.codigo, 0) << chave.erro;
  // 32 bytes make 11 base64 groups of 4 characters, 44 in all; the last group holds only 2 bytes
  // and so ends in one "=". The exact size also shows that no newline follows.
  EXPECT_EQ(chave.saida.size(), 44u) << chave.saida;
  EXPECT_TRUE(chave.saida.ends_with("="));
  auto bytes = tarv::DecodificarBase64(chave.saida);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 32u);

  const std::string sel = selado(caminho_);
  // Sealing adds 28 bytes to the compact JSON, 12 of them the leading nonce. Indented JSON would
  // be longer and fail here.
  EXPECT_EQ(sel.size(), 12 + compacto(sessao()).size() + 16);
  auto lida = cofre()->Ler();
  ASSERT_TRUE(lida) << lida.error().mensagem();
  EXPECT_EQ(compacto(*lida), compacto(sessao()));
}

TEST_F(CofreNoSecretService, GravacoesSeguidasReusamAChaveComNonceNovo) {
  ASSERT_TRUE(cofre()->Guardar(sessao("a")));
  const std::string chave = chaveGuardada().saida;
  const std::string primeiro = selado(caminho_);
  ASSERT_TRUE(cofre()->Guardar(sessao("b")));
  EXPECT_EQ(chaveGuardada().saida, chave);
  const std::string segundo = selado(caminho_);
  // The key is the same for both writes, so the nonce in the first 12 bytes has to change: it must
  // not repeat under one key.
  EXPECT_NE(primeiro.substr(0, 12), segundo.substr(0, 12));
  EXPECT_EQ(cofre()->Ler()->AccessToken, "b");
}

TEST_F(CofreNoSecretService, ArquivoClaroMigraNaPrimeiraLeitura) {
  ASSERT_TRUE(tarv::NovoCofre(caminho_.string())->Guardar(sessao("claro")));
  EXPECT_TRUE(ler(caminho_).starts_with("{"));

  auto lida = cofre()->Ler();
  ASSERT_TRUE(lida) << lida.error().mensagem();
  EXPECT_EQ(lida->AccessToken, "claro");
  // Nothing has called Guardar on the encrypted vault: the read alone created the key and replaced
  // the clear file with a sealed one. The last read then takes the encrypted path.
  EXPECT_EQ(chaveGuardada().saida.size(), 44u);
  EXPECT_EQ(selado(caminho_).size(), 12 + compacto(sessao("claro")).size() + 16);
  EXPECT_EQ(cofre()->Ler()->AccessToken, "claro");
}

TEST_F(CofreNoSecretService, ChaveApagadaDizQueASessaoNaoAbre) {
  ASSERT_TRUE(cofre()->Guardar(sessao()));
  const std::string antiga = chaveGuardada().saida;
  ASSERT_EQ(
      secretService()
          .secretTool({"clear", "servico", "tarv-cli", "conta", "sessao:" + caminho_.string()})
          .codigo,
      0);

  // Kept to show that a failed read leaves the file byte for byte as it was.
  const std::string cifrado = ler(caminho_);
  auto lida = cofre()->Ler();
  ASSERT_FALSE(lida);
  EXPECT_TRUE(lida.error().contem(tarv::ErrSessaoFechada));
  EXPECT_EQ(lida.error().como<tarv::SessaoFechada>()->motivo,
            "o chaveiro não devolveu a chave (secret-tool saiu com o código 1)");
  EXPECT_EQ(ler(caminho_), cifrado);

  // A lost key blocks reading but not writing: Guardar stores a new key and seals the new session
  // over the file that no longer opens.
  ASSERT_TRUE(cofre()->Guardar(sessao("nova")));
  EXPECT_NE(chaveGuardada().saida, antiga);
  EXPECT_EQ(cofre()->Ler()->AccessToken, "nova");
}

TEST_F(CofreNoSecretService, ApagarLevaChaveEArquivo) {
  ASSERT_TRUE(cofre()->Guardar(sessao()));
  EXPECT_TRUE(cofre()->Apagar());
  EXPECT_FALSE(fs::exists(caminho_));
  EXPECT_EQ(chaveGuardada().codigo, 1);
  // Erasing again, with neither key nor file left, still succeeds.
  EXPECT_TRUE(cofre()->Apagar());
}

// Stand-in secret-tool programs: the only ones on PATH.
class CofreComSubstituto : public ::testing::Test {
 protected:
  void substituto(const std::string& corpo) {
    const fs::path p = bin_ / "secret-tool";
    std::ofstream(p) << "#!/bin/sh\n" << corpo;
    // A file made by ofstream has no execute permission, so without this the script could not be
    // run.
    chmod(p.c_str(), 0755);
  }

  DiretorioTemporario raiz_;
  fs::path bin_ = raiz_.caminho() / "bin";
  fs::path caminho_ = raiz_.caminho() / "tarv" / "sessao.json";
  Variavel path_{"PATH", bin_.string()};
  bool criado_ = fs::create_directories(bin_);
};

// Each operation pays for one unanswered run at most and still ends with its own outcome;
// nothing of the stand-in is left running.
TEST_F(CofreComSubstituto, ChaveiroQueNaoRespondeCustaNoMaximoOLimite) {
  // exec keeps the shell's PID, so the number written to pids, beside the script, is that of the
  // sleeping process. sleep needs its full path because PATH holds only bin_.
  substituto("echo $$ >> \"${0%/*}/pids\"\nexec /bin/sleep 300\n");
  // The key is thrown away, which does not matter here: the keychain never answers, so Ler has to
  // end as a closed session.
  const std::string cifrado = *tarv::Cifrar(*tarv::BytesAleatorios(32), compacto(sessao()));
  const auto limite = tarv::kLimiteDoSecretTool + testes::PrazoAposInterrupcao;

  struct Caso {
    const char* nome;
    std::optional<std::string> arquivo;
    std::function<tarv::Resultado<void>(tarv::Cofre&)> operacao;
    const tarv::Erro* erro;
  };
  const Caso casos[] = {
      {"Guardar", std::nullopt, [](tarv::Cofre& c) { return c.Guardar(sessao()); },
       &tarv::ErrSemChaveiro},
      {"Ler", cifrado,
       [](tarv::Cofre& c) -> tarv::Resultado<void> {
         // Drops the session and keeps the error, so that Ler fits the same signature as the other
         // two operations.
         auto s = c.Ler();
         if (!s) return std::unexpected(s.error());
         return {};
       },
       &tarv::ErrSessaoFechada},
      {"Apagar", cifrado, [](tarv::Cofre& c) { return c.Apagar(); }, nullptr},
  };
  for (const auto& c : casos) {
    // Each case sets its own starting state. Guardar needs the file absent, since over a clear
    // session it can succeed without a keychain, as ChaveiroQueRecusa shows.
    fs::remove(caminho_);
    if (c.arquivo) {
      fs::create_directories(caminho_.parent_path());
      std::ofstream(caminho_) << *c.arquivo;
    }
    auto cofre = tarv::NovoCofreCifrado(caminho_.string(), tarv::ChaveiroPadrao());
    const auto inicio = Relogio::now();
    auto r = c.operacao(*cofre);
    const auto duracao = Relogio::now() - inicio;
    EXPECT_LT(duracao, limite) << c.nome;
    // A null erro means the operation must succeed: Apagar does so even though the keychain never
    // confirmed the key's removal.
    if (c.erro) {
      ASSERT_FALSE(r) << c.nome;
      EXPECT_TRUE(r.error().contem(*c.erro)) << c.nome << ": " << r.error().mensagem();
    } else {
      EXPECT_TRUE(r) << c.nome;
    }
  }
  EXPECT_FALSE(fs::exists(caminho_));  // the erasure went through

  std::ifstream pids(bin_ / "pids");
  int vistos = 0;
  // Signal 0 only asks whether the process exists. One that was killed but not yet reaped would
  // still count, so this checks for both. Three PIDs for three operations means one run each, with
  // no retry.
  for (pid_t pid; pids >> pid; ++vistos) EXPECT_NE(kill(pid, 0), 0) << pid;
  EXPECT_EQ(vistos, 3);
}

TEST_F(CofreComSubstituto, ChaveiroQueRecusa) {
  substituto("exit 1\n");
  ASSERT_TRUE(tarv::NovoCofre(caminho_.string())->Guardar(sessao("claro")));
  const std::string claro = ler(caminho_);
  auto cofre = tarv::NovoCofreCifrado(caminho_.string(), tarv::ChaveiroPadrao());

  // The migration cannot happen without a key, yet the read succeeds and the clear file stays
  // untouched.
  auto lida = cofre->Ler();
  ASSERT_TRUE(lida) << lida.error().mensagem();
  EXPECT_EQ(lida->AccessToken, "claro");

  EXPECT_EQ(ler(caminho_), claro);

  // Written back, a session kept in the clear stays so; with no file, nothing is written.
  ASSERT_TRUE(cofre->Guardar(sessao("novo")));
  EXPECT_TRUE(ler(caminho_).starts_with("{"));
  EXPECT_EQ(cofre->Ler()->AccessToken, "novo");
  fs::remove(caminho_);
  auto r = cofre->Guardar(sessao("novo"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(),
            "tarv: este sistema não tem chaveiro utilizável: o chaveiro não aceitou a chave "
            "(secret-tool saiu com o código 1)");
  EXPECT_FALSE(fs::exists(caminho_));
}

TEST_F(CofreComSubstituto, SemSecretToolNaoHaChaveiro) {
  // bin_ is still empty, so a secret-tool installed on the machine is not found. The second call
  // sees the program added since, so the first answer is not remembered.
  EXPECT_EQ(tarv::ChaveiroPadrao(), nullptr);
  substituto("exit 0\n");
  EXPECT_NE(tarv::ChaveiroPadrao(), nullptr);
}

// The unit tests' in-memory keychain is not linked into the program people run.
TEST(ChaveiroDeTeste, AusenteDoBinario) {
  std::ifstream f(TARV_BINARIO, std::ios::binary);
  ASSERT_TRUE(f);
  std::string binario(fs::file_size(TARV_BINARIO), '\0');
  f.read(binario.data(), static_cast<std::streamsize>(binario.size()));
  // The search relies on this text being the one the in-memory keychain carries; if that wording
  // changes, this must change too, or the test passes without checking anything.
  EXPECT_EQ(binario.find("um chaveiro de teste"), std::string::npos);
}

}  // namespace
}  // namespace e2e
