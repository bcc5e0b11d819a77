#include "tarv/sessao/fonte_de_sessao.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "arquivos_de_teste.h"
#include "servidor_de_teste.h"
#include "tarv/sessao/erros_de_sessao.h"
#include "tarv/trava_de_diretorio.h"

namespace tarv {
namespace {

using namespace std::chrono;

// A vault in memory whose writes can be made to fail.
class CofreEmMemoria final : public Cofre {
 public:
  Resultado<void> Apagar() override {
    sessao.reset();
    return {};
  }
  Resultado<void> Guardar(const Sessao& s) override {
    if (recusarEscrita) return falha("disco cheio");
    sessao = s;
    return {};
  }
  // Counted once the copy is made: a thread that sees the count may change the session.
  Resultado<Sessao> Ler() override {
    Resultado<Sessao> lida = falha(ErrNenhumaSessao);
    if (sessao) lida = *sessao;
    ++leituras;
    return lida;
  }
  std::string Onde() const override { return "memória"; }

  std::optional<Sessao> sessao;
  bool recusarEscrita = false;
  // Counts failed reads too. Atomic because the lock test polls it from another thread.
  std::atomic<int> leituras{0};
};

class FonteDeSessaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    servidor_->Post("/auth/dispositivo/renovar",
                    [this](const httplib::Request&, httplib::Response& res) {
                      const int n = ++renovacoes_;
                      res.set_content(R"({"access_token":"novo-)" + std::to_string(n) +
                                          R"(","refresh_token":"rt2","expires_in":3600})",
                                      "application/json");
                    });
    servidor_.iniciar();
    cofre_ = std::make_shared<CofreEmMemoria>();
  }

  void guardarQueExpiraEm(seconds resta) {
    Sessao s;
    s.ClientID = "tarv-cli";
    s.AccessToken = "velho";
    s.RefreshToken = "rt";
    s.Contexto = "ses";
    // The base carries /api/v1, while the renewal handler answers outside that prefix, at the
    // server's root.
    s.BaseAPI = servidor_.url() + "/api/v1";
    s.ExpiraEm = Instante::local(system_clock::now()).mais(resta);
    cofre_->sessao = s;
  }

  Resultado<std::string> pedir(std::string diretorio = "") {
    // A new source for each request, so only the vault carries a session from one call to the
    // next.
    return FonteDeSessao(cofre_, nullptr, std::move(diretorio))(ctx_, std::nullopt);
  }

  Contexto ctx_;
  std::atomic<int> renovacoes_{0};
  std::shared_ptr<CofreEmMemoria> cofre_;
  // Last, so it stops (its handlers done) before the state they write is gone.
  teste::ServidorDeTeste servidor_;
};

TEST_F(FonteDeSessaoTest, RenovaSoNoUltimoMinutoEGuardaARenovada) {
  // Two seconds above the one-minute threshold leave room for the clock to run on before the
  // request; with 60, the session is already due.
  guardarQueExpiraEm(seconds(62));
  EXPECT_EQ(pedir().value(), "velho");
  EXPECT_EQ(renovacoes_, 0);

  guardarQueExpiraEm(seconds(60));
  EXPECT_EQ(pedir().value(), "novo-1");
  EXPECT_EQ(cofre_->sessao->AccessToken, "novo-1");
  EXPECT_EQ(cofre_->sessao->RefreshToken, "rt2");
  // The renewed session lasts 3600 seconds, so this request is served from the vault and the count
  // stays at 1.
  EXPECT_EQ(pedir().value(), "novo-1");
  EXPECT_EQ(renovacoes_, 1);
}

TEST_F(FonteDeSessaoTest, EscritaQueFalhaNaoImpedeOUsoDoTokenNovo) {
  guardarQueExpiraEm(seconds(10));
  cofre_->recusarEscrita = true;
  EXPECT_EQ(pedir().value(), "novo-1");
  EXPECT_EQ(cofre_->sessao->AccessToken, "velho");
  // The vault still holds the session with 10 seconds left, so the next request has to renew
  // again.
  EXPECT_EQ(pedir().value(), "novo-2");
}

TEST_F(FonteDeSessaoTest, ErrosDoCofreEDaRenovacaoPassamSemMudarNada) {
  auto semSessao = pedir();
  ASSERT_FALSE(semSessao);
  EXPECT_TRUE(semSessao.error().contem(ErrNenhumaSessao));

  guardarQueExpiraEm(seconds(10));
  // Without a refresh token the session cannot be renewed: the error comes through and the stored
  // session stays as it was.
  cofre_->sessao->RefreshToken.clear();
  auto morta = pedir();
  ASSERT_FALSE(morta);
  EXPECT_TRUE(morta.error().contem(ErrSessaoInvalida));
  EXPECT_EQ(cofre_->sessao->AccessToken, "velho");
}

TEST_F(FonteDeSessaoTest, QuemEsperouATravaUsaASessaoQueOOutroRenovou) {
  teste::DiretorioTemporario dir;
  guardarQueExpiraEm(seconds(10));
  // Taken before the request starts, so the source has to wait; the optional lets the other thread
  // release it with reset().
  std::optional<TravaDeDiretorio> outro =
      TravaDeDiretorio::tomar(ctx_, dir.caminho().string(), seconds(1)).value();
  std::thread renovadorDeFora([&] {
    // The other process renews while holding the lock, then lets go.
    while (cofre_->leituras < 1) std::this_thread::sleep_for(milliseconds(5));
    // The first read has seen the old session; the pause gives the source time to reach the lock.
    std::this_thread::sleep_for(milliseconds(100));
    Sessao s = *cofre_->sessao;
    s.AccessToken = "do-outro";
    // About an hour and ten seconds remain, well past the last minute, so a source that reads the
    // vault again after the wait has nothing to renew. The session is stored before the lock is
    // released, or the waiter could still find the old one.
    s.ExpiraEm = s.ExpiraEm.mais(hours(1));
    cofre_->sessao = s;
    outro.reset();
  });
  auto token = pedir(dir.caminho().string());
  renovadorDeFora.join();
  EXPECT_EQ(token.value(), "do-outro");
  EXPECT_EQ(renovacoes_, 0);
}

TEST(TravaDeDiretorio, EsperaLimitadaEInterrompivel) {
  teste::DiretorioTemporario dir;
  const std::string d = dir.caminho().string();
  Contexto ctx;
  auto primeira = TravaDeDiretorio::tomar(ctx, d, seconds(1));
  ASSERT_TRUE(primeira);

  const auto inicio = steady_clock::now();
  // The lock excludes a second holder even within the same process, and the attempt fails only
  // after its whole wait.
  auto esgotada = TravaDeDiretorio::tomar(ctx, d, milliseconds(200));
  ASSERT_FALSE(esgotada);
  EXPECT_GE(steady_clock::now() - inicio, milliseconds(200));

  std::thread interrupcao([&] {
    std::this_thread::sleep_for(milliseconds(100));
    ctx.cancelar();
  });
  // The limit of 30 seconds is far above the 10 allowed below, so only the cancellation can end
  // this wait in time.
  auto cancelada = TravaDeDiretorio::tomar(ctx, d, seconds(30));
  interrupcao.join();
  ASSERT_FALSE(cancelada);
  EXPECT_TRUE(cancelada.error().contem(ErrCancelado));
  EXPECT_LT(steady_clock::now() - inicio, seconds(10));

  // A new context, because the first stays cancelled and could itself make the attempt fail.
  Contexto outro;
  auto semDiretorio = TravaDeDiretorio::tomar(outro, d + "/nao-existe", seconds(1));
  ASSERT_FALSE(semDiretorio);
}

}  // namespace
}  // namespace tarv
