#include "tarv/sessao/dispositivo_tarv.h"

#include <gtest/gtest.h>

#include "servidor_de_teste.h"
#include "tarv/sessao/erros_de_sessao.h"
#include "tarv/sessao/renovacao.h"

namespace tarv {
namespace {

// Answers every POST with the status and body set by the test, and keeps what it received.
class EntradaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto responder = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard trava(mu_);
      alvos_.push_back(req.target);
      corpos_.push_back(req.body);
      res.status = status_;
      res.set_content(corpo_, "application/json");
    };
    servidor_->Post(".*", responder);
    servidor_->Get(".*", responder);
    servidor_.iniciar();
  }

  void responder(int status, std::string corpo) {
    std::lock_guard trava(mu_);
    status_ = status;
    corpo_ = std::move(corpo);
  }

  Sessao intermediada() {
    Sessao s;
    s.ClientID = "tarv-cli";
    s.AccessToken = "velho";
    s.RefreshToken = "rt-velho";
    s.Contexto = "ses-1";
    s.BaseAPI = servidor_.url() + "/api/v1";
    s.Nome = "fica";
    return s;
  }

  Contexto ctx_;
  std::mutex mu_;
  int status_ = 200;
  std::string corpo_ = "{}";
  std::vector<std::string> alvos_, corpos_;
  // Last, so it stops (its handlers done) before the state they write is gone.
  teste::ServidorDeTeste servidor_;
};

TEST_F(EntradaTest, PostaNaRaizDaInstalacaoComChavesEmOrdem) {
  responder(200, R"({"device_code":"dc","user_code":"UC","interval":1})");
  for (const std::string& base : {"  " + servidor_.url() + "/api/v1//  ", servidor_.url()}) {
    auto a = IniciarPorEmail(ctx_, nullptr, base, "  ana@acme.example \n");
    ASSERT_TRUE(a) << a.error().mensagem();
    EXPECT_EQ(a->UserCode, "UC");
  }
  responder(200, R"({"access_token":"novo"})");
  auto r = RenovarPelaAPI(ctx_, nullptr, intermediada());
  ASSERT_TRUE(r);
  EXPECT_EQ(alvos_,
            (std::vector<std::string>{"/auth/dispositivo/iniciar", "/auth/dispositivo/iniciar",
                                      "/auth/dispositivo/renovar"}));
  EXPECT_EQ(corpos_[0], R"({"email":"ana@acme.example"})");
  EXPECT_EQ(corpos_[2], R"({"refresh_token":"rt-velho","sessao":"ses-1"})");

  for (const char* vazia : {"", "  ", "///"}) {
    auto e = IniciarPorEmail(ctx_, nullptr, vazia, "a@b");
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().mensagem(), "tarv: endereço da API vazio");
  }
  EXPECT_EQ(alvos_.size(), 3u);
}

TEST(ErroDaEntrada, CodigoConhecidoVenceOStatus) {
  struct Caso {
    const char* corpo;
    int status;
    const Erro* esperado;
    const char* mensagem;
  };
  const Caso casos[] = {
      {R"({"error":"authorization_pending"})", 400, &ErrAutorizacaoPendente, nullptr},
      {R"({"error":"slow_down"})", 400, &ErrPollingRapido, nullptr},
      {R"({"error":"access_denied"})", 404, &ErrAutorizacaoRecusada, nullptr},
      {R"({"error":"expired_token"})", 400, &ErrCodigoExpirado, nullptr},
      {R"({"error":"invalid_grant"})", 400, &ErrSessaoInvalida, nullptr},
      {R"({"error":"indisponivel"})", 400, &ErrEntradaIndisponivel, nullptr},
      {R"({"error":"excesso_de_tentativas"})", 429, &ErrTentativasDemais, nullptr},
      {"<html>", 503, &ErrEntradaIndisponivel, nullptr},
      {R"({"error":"outro"})", 404, &ErrEntradaIndisponivel, nullptr},
      {R"({"error":"Slow_Down"})", 500, nullptr, "tarv: a entrada respondeu 500"},
      {"", 500, nullptr, "tarv: a entrada respondeu 500"},
  };
  for (const auto& c : casos) {
    const Erro e = erroDaEntrada(c.corpo, c.status);
    if (c.esperado)
      EXPECT_TRUE(e.contem(*c.esperado)) << c.corpo << " " << e.mensagem();
    else
      EXPECT_EQ(e.mensagem(), c.mensagem) << c.corpo;
  }
}

TEST_F(EntradaTest, RespostasIncompletas) {
  responder(200, R"({"device_code":"dc"})");
  auto a = IniciarPorEmail(ctx_, nullptr, servidor_.url(), "a@b");
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().mensagem(), "tarv: a entrada respondeu sem código");

  responder(200, R"({"refresh_token":"r"})");
  auto t = TrocarPorToken(ctx_, nullptr, servidor_.url(), "dc");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().mensagem(), "tarv: a troca respondeu sem token");

  responder(400, R"({"error":"authorization_pending"})");
  t = TrocarPorToken(ctx_, nullptr, servidor_.url(), "dc");
  ASSERT_FALSE(t);
  EXPECT_TRUE(t.error().contem(ErrAutorizacaoPendente));
}

TEST_F(EntradaTest, SessaoDaTrocaSoEIntermediadaComOIdentificador) {
  const Instante agora = lerRFC3339("2026-12-14T12:00:00Z").value();
  RespostaDeDispositivo r{
      .AccessToken = "at", .RefreshToken = "rt", .ExpiraEmSeg = 90, .Sessao = "ses"};
  Sessao s = SessaoDeDispositivo("http://h:1/", r, agora);
  EXPECT_EQ(s.BaseAPI, "http://h:1/api/v1");
  EXPECT_EQ(s.ClientID, "tarv-cli");
  EXPECT_EQ(s.ExpiraEm, agora.mais(std::chrono::seconds(90)));
  EXPECT_TRUE(s.Valida());

  r.Sessao.clear();
  r.ExpiraEmSeg = 0;
  s = SessaoDeDispositivo("http://h:1", r, agora);
  EXPECT_FALSE(s.Intermediada());
  EXPECT_FALSE(s.Valida());
  EXPECT_FALSE(s.ExpiraEm.definido());
}

TEST_F(EntradaTest, RenovacaoGuardaOQueARespostaNaoTraz) {
  responder(200, R"({"access_token":"novo"})");
  auto r = RenovarPelaAPI(ctx_, nullptr, intermediada());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->AccessToken, "novo");
  EXPECT_EQ(r->RefreshToken, "rt-velho");
  EXPECT_EQ(r->Contexto, "ses-1");
  EXPECT_EQ(r->Nome, "fica");
  EXPECT_FALSE(r->ExpiraEm.definido());

  responder(200, R"({"access_token":"n2","refresh_token":"rt2","sessao":"ses-2","expires_in":60})");
  r = RenovarPelaAPI(ctx_, nullptr, intermediada());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->RefreshToken, "rt2");
  EXPECT_EQ(r->Contexto, "ses-2");
  EXPECT_TRUE(r->ExpiraEm.definido());

  responder(400, R"({"error":"invalid_grant"})");
  r = RenovarPelaAPI(ctx_, nullptr, intermediada());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrSessaoInvalida));

  // A 200 without an access token is a failed renewal, not a session to store.
  for (const char* corpo : {"{}", R"({"access_token":"","refresh_token":"rt3"})"}) {
    responder(200, corpo);
    r = RenovarPelaAPI(ctx_, nullptr, intermediada());
    ASSERT_FALSE(r) << corpo;
    EXPECT_EQ(r.error().mensagem(), "tarv: a renovação respondeu sem token");
  }
}

TEST_F(EntradaTest, EncerramentoSoValeComResposta2xx) {
  Sessao semRefresh = intermediada();
  semRefresh.RefreshToken.clear();
  EXPECT_TRUE(EncerrarPelaAPI(ctx_, nullptr, semRefresh));
  EXPECT_TRUE(alvos_.empty());

  responder(204, "");
  EXPECT_TRUE(EncerrarPelaAPI(ctx_, nullptr, intermediada()));
  responder(500, "{}");
  auto e = EncerrarPelaAPI(ctx_, nullptr, intermediada());
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().mensagem(), "tarv: o encerramento respondeu 500");
  EXPECT_EQ(alvos_,
            (std::vector<std::string>{"/auth/dispositivo/encerrar", "/auth/dispositivo/encerrar"}));
}

// A provider whose discovery document and token answers the test sets.
class ProvedorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    servidor_->Get("/idp/.well-known/openid-configuration", [this](const httplib::Request&,
                                                                   httplib::Response& res) {
      std::lock_guard trava(mu_);
      ++descobertas_;
      res.set_content(R"({"issuer":")" + declarado_ + R"(","token_endpoint":")" + servidor_.url() +
                          R"(/idp/token","revocation_endpoint":")" + servidor_.url() +
                          R"(/idp/revogar"})",
                      "application/json");
    });
    servidor_->Post("/idp/revogar", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard trava(mu_);
      revogacoes_.push_back(req.body);
      res.status = statusDaRevogacao_;
    });
    servidor_->Post("/idp/token", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard trava(mu_);
      formulario_ = req.body;
      res.status = status_;
      res.set_content(corpo_, "application/json");
    });
    servidor_.iniciar();
    emissor_ = servidor_.url() + "/idp";
    declarado_ = emissor_;
  }

  Sessao doProvedor() {
    Sessao s;
    s.ClientID = "cli x";
    s.AccessToken = "velho";
    s.RefreshToken = "rt velho";
    s.Emissor = emissor_;
    return s;
  }

  Contexto ctx_;
  std::mutex mu_;
  std::string emissor_, declarado_, formulario_;
  int status_ = 200, descobertas_ = 0, statusDaRevogacao_ = 200;
  std::vector<std::string> revogacoes_;
  std::string corpo_ = R"({"access_token":"novo","expires_in":300})";
  // Last, so it stops (its handlers done) before the state they write is gone.
  teste::ServidorDeTeste servidor_;
};

TEST_F(ProvedorTest, RenovaNoEndpointDescobertoEGuardaORefresh) {
  auto r = Renovar(ctx_, nullptr, doProvedor());
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(formulario_, "client_id=cli+x&grant_type=refresh_token&refresh_token=rt+velho");
  EXPECT_EQ(r->AccessToken, "novo");
  EXPECT_EQ(r->RefreshToken, "rt velho");
  EXPECT_TRUE(r->ExpiraEm.definido());
}

TEST_F(ProvedorTest, EmissorComOuSemBarraFinalCasa) {
  declarado_ = emissor_ + "/";
  EXPECT_TRUE(Descobrir(ctx_, nullptr, emissor_));
  declarado_ = emissor_;
  EXPECT_TRUE(Descobrir(ctx_, nullptr, emissor_ + "//"));
  declarado_ = "https://outro";
  auto e = Descobrir(ctx_, nullptr, emissor_);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().mensagem(),
            "tarv: o provedor declara o emissor \"https://outro\", e pedimos \"" + emissor_ + "\"");
}

TEST_F(ProvedorTest, RespostasDoTokenEndpoint) {
  struct Caso {
    int status;
    const char* corpo;
    const Erro* kind;
    const char* mensagem;
  };
  const Caso casos[] = {
      {400, R"({"error":"invalid_grant"})", &ErrSessaoInvalida, nullptr},
      {400, R"({"error":"invalid_client"})", nullptr,
       "tarv: o provedor recusou a renovação (invalid_client)"},
      {500, R"({"x":1})", nullptr, "tarv: o provedor respondeu 500"},
      {502, "<html>", nullptr, "tarv: o provedor respondeu 502 com um corpo que não é JSON"},
  };
  for (const auto& c : casos) {
    {
      std::lock_guard trava(mu_);
      status_ = c.status;
      corpo_ = c.corpo;
    }
    auto r = Renovar(ctx_, nullptr, doProvedor());
    ASSERT_FALSE(r) << c.corpo;
    if (c.kind)
      EXPECT_TRUE(r.error().contem(*c.kind)) << r.error().mensagem();
    else
      EXPECT_EQ(r.error().mensagem(), c.mensagem);
  }
}

TEST_F(ProvedorTest, SessaoIntermediadaNaoDescobreNadaESemRefreshNaoSaiDaqui) {
  Sessao s = doProvedor();
  s.Contexto = "ses";
  s.BaseAPI = servidor_.url() + "/api/v1";
  (void)Renovar(ctx_, nullptr, s);
  s.RefreshToken.clear();
  auto r = Renovar(ctx_, nullptr, s);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrSessaoInvalida));
  EXPECT_EQ(descobertas_, 0);
  EXPECT_EQ(formulario_, "");
}

TEST_F(ProvedorTest, EncerrarRevogaORefreshNoProvedor) {
  ASSERT_TRUE(Encerrar(ctx_, nullptr, doProvedor()));
  // In the name of the session's own client; the default one only for a session without one.
  Sessao semCliente = doProvedor();
  semCliente.ClientID.clear();
  ASSERT_TRUE(Encerrar(ctx_, nullptr, semCliente));
  {
    std::lock_guard trava(mu_);
    statusDaRevogacao_ = 400;
  }
  auto e = Encerrar(ctx_, nullptr, doProvedor());
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().mensagem(), "o provedor respondeu 400 à revogação");
  const std::string formulario = "client_id=cli+x&token=rt+velho&token_type_hint=refresh_token";
  {
    std::lock_guard trava(mu_);
    EXPECT_EQ(revogacoes_,
              (std::vector<std::string>{
                  formulario, "client_id=tarv-cli&token=rt+velho&token_type_hint=refresh_token",
                  formulario}));
  }
  // Without a refresh token there is nothing to revoke.
  Sessao semRefresh = doProvedor();
  semRefresh.RefreshToken.clear();
  EXPECT_TRUE(Encerrar(ctx_, nullptr, semRefresh));
  std::lock_guard trava(mu_);
  EXPECT_EQ(revogacoes_.size(), 3u);
}

TEST(Descobrir, EmissorQueNaoEEndereco) {
  Contexto ctx;
  EXPECT_EQ(Descobrir(ctx, nullptr, " / ").error().mensagem(), "tarv: emissor vazio");
  EXPECT_EQ(Descobrir(ctx, nullptr, "nada aqui").error().mensagem(),
            "tarv: emissor \"nada aqui\" não é um endereço");
}

}  // namespace
}  // namespace tarv
