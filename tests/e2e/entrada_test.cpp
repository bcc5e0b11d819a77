// The platform's sign-in endpoints, its verification page and its identity provider.
#include <map>
#include <string_view>
#include <tuple>

#include "api_direta.h"
#include "tarv/json/leitura_impl.h"
#include "tarv/registros/projetos.h"

namespace e2e {
namespace {

// The answers of the sign-in endpoints, as far as these tests read them.
struct Resposta {
  // One struct reads the answers of several endpoints, so each answer fills only some members and
  // the others keep their empty or zero defaults. The tests count on that: an exchange that
  // succeeds is expected to leave error empty.
  std::string device_code, user_code, verification_uri, verification_uri_complete;
  int64_t expires_in = 0, interval = 0;
  std::string access_token, refresh_token, sessao, error;
  std::string issuer, token_endpoint;
  // Optional, because the provider test must tell a discovery document without a revocation
  // endpoint from one that gives it.
  std::optional<std::string> revocation_endpoint;
  // Pairs each JSON key with its member for decodificarJSON. A member added above is not read
  // until it has an entry here.
  static constexpr auto campos =
      std::tuple{tarv::campo("device_code", &Resposta::device_code),
                 tarv::campo("user_code", &Resposta::user_code),
                 tarv::campo("verification_uri", &Resposta::verification_uri),
                 tarv::campo("verification_uri_complete", &Resposta::verification_uri_complete),
                 tarv::campo("expires_in", &Resposta::expires_in),
                 tarv::campo("interval", &Resposta::interval),
                 tarv::campo("access_token", &Resposta::access_token),
                 tarv::campo("refresh_token", &Resposta::refresh_token),
                 tarv::campo("sessao", &Resposta::sessao),
                 tarv::campo("error", &Resposta::error),
                 tarv::campo("issuer", &Resposta::issuer),
                 tarv::campo("token_endpoint", &Resposta::token_endpoint),
                 tarv::campo("revocation_endpoint", &Resposta::revocation_endpoint)};
};

// Drives the device sign-in over plain HTTP: iniciar obtains the codes, trocar polls with the
// device code, and comToken shows whether an access token is accepted. The first two go through
// postar, which checks the status and decodes the body.
class Entrada : public ApiDireta {
 protected:
  // The whole extras list is replaced, so a test that needs another interval assigns its own list
  // before its first request.
  void SetUp() override {
    ApiDireta::SetUp();
    // No minimum between attempts, unless a test asks for one.
    opcoesDaPlataforma.extras = {"--intervalo", "0"};
  }

  // The checks here do not stop the test: a body that cannot be decoded is reported and an empty
  // Resposta is returned, so the caller's own comparisons still run.
  Resposta postar(const std::string& caminho, const std::string& corpo, long status) {
    auto r = raiz("POST", caminho, corpo, {"Content-Type: application/json"});
    EXPECT_EQ(r.status, status) << caminho << ": " << r.corpo;
    auto lido = tarv::decodificarJSON<Resposta>(r.corpo);
    EXPECT_TRUE(lido.has_value()) << r.corpo;
    return lido ? *lido : Resposta{};
  }
  // The address is pasted into the JSON text as it is, so it must hold no quote or backslash.
  Resposta iniciar(const std::string& email = "ana@acme.example") {
    return postar("/auth/dispositivo/iniciar", R"({"email":")" + email + R"("})", 200);
  }
  // The caller states the status: 200 when tokens are granted, 400 for pending, refused, expired,
  // hurried or already used codes.
  Resposta trocar(const std::string& codigo, long status) {
    return postar("/auth/dispositivo/token", R"({"device_code":")" + codigo + R"("})", status);
  }
  // Returns only the status of an ordinary API read made with this token: 200 while it is good,
  // 401 once it was renewed or its session closed.
  long comToken(const std::string& token) {
    return pedir({"GET",
                  plataforma().api() + "/organizations",
                  {"Authorization: Bearer " + token},
                  {}})
        .status;
  }
};

TEST_F(Entrada, AprovadaNoNavegadorRenovadaEEncerrada) {
  auto a = iniciar();
  EXPECT_EQ(a.user_code.size(), 9u);
  EXPECT_EQ(a.verification_uri, plataforma().raiz() + "/dispositivo");
  EXPECT_EQ(a.verification_uri_complete, a.verification_uri + "?codigo=" + a.user_code);
  // Polling before the approval does not use up the device code: the same one is exchanged with
  // success further down.
  EXPECT_EQ(trocar(a.device_code, 400).error, "authorization_pending");

  // The page shows the code, and its button approves.
  auto pagina = raiz("GET", "/dispositivo?codigo=" + a.user_code);
  EXPECT_EQ(pagina.status, 200);
  EXPECT_NE(pagina.corpo.find(a.user_code), std::string::npos);
  EXPECT_NE(pagina.corpo.find("formaction=\"/dispositivo/aprovar\""), std::string::npos);
  auto aprovada = raiz("POST", "/dispositivo/aprovar", "codigo=" + a.user_code,
                       {"Content-Type: application/x-www-form-urlencoded"});
  EXPECT_EQ(aprovada.status, 200);

  // The grant carries a session identifier besides the tokens, and both renewing and closing send
  // it together with the refresh token.
  auto s = trocar(a.device_code, 200);
  EXPECT_FALSE(s.sessao.empty());
  EXPECT_EQ(comToken(s.access_token), 200);
  EXPECT_EQ(trocar(a.device_code, 400).error, "invalid_grant");  // used once

  // Renewing replaces both tokens but keeps the session: the closing call below pairs the new
  // refresh token with the first sessao.
  auto renovada = postar(
      "/auth/dispositivo/renovar",
      R"({"refresh_token":")" + s.refresh_token + R"(","sessao":")" + s.sessao + R"("})", 200);
  EXPECT_NE(renovada.access_token, s.access_token);
  EXPECT_EQ(comToken(s.access_token), 401);
  EXPECT_EQ(comToken(renovada.access_token), 200);
  // The old refresh token was rotated away.
  EXPECT_EQ(
      postar("/auth/dispositivo/renovar",
             R"({"refresh_token":")" + s.refresh_token + R"(","sessao":")" + s.sessao + R"("})",
             400)
          .error,
      "invalid_grant");

  // The answer is not checked here; the 401 that follows is what proves the session ended.
  raiz("POST", "/auth/dispositivo/encerrar",
       R"({"refresh_token":")" + renovada.refresh_token + R"(","sessao":")" + s.sessao + R"("})",
       {"Content-Type: application/json"});
  EXPECT_EQ(comToken(renovada.access_token), 401);
}

TEST_F(Entrada, RoteirosEAprovacaoPelaAdministracao) {
  using Caso = std::tuple<std::string, int, std::vector<std::string>>;
  // Each case gives the verdict, how many pending answers precede it, and the error of each poll,
  // where an empty one means tokens. With "aprovar" and 2, two polls are pending and the third
  // succeeds; "devagar" asks once to slow down, then grants.
  for (const auto& [veredito, pendentes, esperado] :
       {Caso{"aprovar", 2, {"authorization_pending", "authorization_pending", ""}},
        Caso{"recusar", 0, {"access_denied", "access_denied"}},
        Caso{"expirar", 1, {"authorization_pending", "expired_token"}},
        Caso{"devagar", 0, {"slow_down", ""}}}) {
    // The script is set before iniciar, so that the sign-in started next follows it.
    EXPECT_EQ(raiz("POST", "/_plataforma/dispositivo/roteiro?veredito=" + veredito +
                               "&pendentes=" + std::to_string(pendentes))
                  .status,
              200);
    auto a = iniciar();
    for (const auto& erro : esperado) {
      auto r = trocar(a.device_code, erro.empty() ? 200 : 400);
      EXPECT_EQ(r.error, erro) << veredito;
    }
  }
  // Without a script, someone approves through the admin endpoint.
  auto a = iniciar("uma-org@acme.example");
  // Approval goes by the user code, while the exchange below goes by the device code of the same
  // sign-in.
  EXPECT_EQ(raiz("POST", "/_plataforma/dispositivo/aprovar?codigo=" + a.user_code).status, 200);
  auto s = trocar(a.device_code, 200);
  auto orgs = tarv::decodificarJSON<tarv::ListOrganizationsResponse>(
      pedir({"GET",
             plataforma().api() + "/organizations",
             {"Authorization: Bearer " + s.access_token},
             {}})
          .corpo);
  ASSERT_TRUE(orgs.has_value());
  ASSERT_EQ(orgs->Items.size(), 1u);
  EXPECT_EQ(orgs->Items[0].ID, "org-acme");
  EXPECT_EQ(raiz("POST", "/_plataforma/dispositivo/recusar?codigo=XXXX-XXXX").status, 404);
}

TEST_F(Entrada, PedidosRapidosDemaisEEntradaIndisponivel) {
  // Must precede iniciar, the first request of this test, for the platform to run with five
  // seconds between attempts.
  opcoesDaPlataforma.extras = {"--intervalo", "5"};
  auto a = iniciar();
  EXPECT_EQ(a.interval, 5);
  EXPECT_EQ(trocar(a.device_code, 400).error, "authorization_pending");
  // Sent right after the previous poll, well inside the five seconds, so it is told to slow down.
  EXPECT_EQ(trocar(a.device_code, 400).error, "slow_down");

  raiz("POST", "/_plataforma/entrada?estado=indisponivel");
  EXPECT_EQ(postar("/auth/dispositivo/iniciar", R"({"email":"a@b.c"})", 404).error, "indisponivel");
  raiz("POST", "/_plataforma/entrada?estado=excesso");
  EXPECT_EQ(postar("/auth/dispositivo/iniciar", R"({"email":"a@b.c"})", 429).error,
            "excesso_de_tentativas");
  // Still under "excesso", yet a bad refresh token gets 400 and not 429: that state does not cover
  // renewing.
  EXPECT_EQ(postar("/auth/dispositivo/renovar", R"({"refresh_token":"x","sessao":"y"})", 400).error,
            "invalid_grant");
}

TEST_F(Entrada, ProvedorDeIdentidade) {
  const std::string raizDoProvedor = plataforma().raiz() + "/oidc";
  auto d =
      tarv::decodificarJSON<Resposta>(raiz("GET", "/oidc/.well-known/openid-configuration").corpo);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->issuer, raizDoProvedor);
  EXPECT_EQ(d->token_endpoint, raizDoProvedor + "/token");
  EXPECT_EQ(d->revocation_endpoint, raizDoProvedor + "/revogar");
  auto mudo = tarv::decodificarJSON<Resposta>(
      raiz("GET", "/oidc-sem-revogacao/.well-known/openid-configuration").corpo);
  ASSERT_TRUE(mudo.has_value());
  EXPECT_FALSE(mudo->revocation_endpoint.has_value());
  // This document is read under another path but names the first provider as its issuer, a
  // mismatch that a client can detect.
  auto impostor = tarv::decodificarJSON<Resposta>(
      raiz("GET", "/oidc-impostor/.well-known/openid-configuration").corpo);
  ASSERT_TRUE(impostor.has_value());
  EXPECT_EQ(impostor->issuer, raizDoProvedor);

  // The admin endpoint hands out a session directly, so the provider is tested without the device
  // flow.
  auto sessao = tarv::decodificarJSON<Resposta>(raiz("POST", "/_plataforma/oidc/sessao").corpo);
  ASSERT_TRUE(sessao.has_value());
  EXPECT_EQ(comToken(sessao->access_token), 200);
  const std::vector<std::string> formulario{"Content-Type: application/x-www-form-urlencoded"};
  auto renovada =
      raiz("POST", "/oidc/token",
           "client_id=tarv-cli&grant_type=refresh_token&refresh_token=" + sessao->refresh_token,
           formulario);
  EXPECT_EQ(renovada.status, 200);
  auto nova = tarv::decodificarJSON<Resposta>(renovada.corpo);
  ASSERT_TRUE(nova.has_value());
  EXPECT_EQ(comToken(nova->access_token), 200);
  EXPECT_EQ(raiz("POST", "/oidc/token",
                 "client_id=tarv-cli&grant_type=refresh_token&refresh_token=velho", formulario)
                .corpo,
            "{\"error\":\"invalid_grant\"}");
  EXPECT_EQ(raiz("POST", "/oidc/token", "client_id=tarv-cli&grant_type=password", formulario).corpo,
            "{\"error\":\"unsupported_grant_type\"}");

  // Only the refresh token is sent, and the access token issued with it stops working too.
  EXPECT_EQ(
      raiz("POST", "/oidc/revogar",
           "client_id=tarv-cli&token=" + nova->refresh_token + "&token_type_hint=refresh_token",
           formulario)
          .status,
      200);
  EXPECT_EQ(comToken(nova->access_token), 401);
}

}  // namespace
}  // namespace e2e
