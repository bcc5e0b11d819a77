/*
 * Checks the texts of the device login and the wait for its approval. The text tests compare whole
 * strings, so spacing and blank lines count. The waiting tests run the real curl client against a
 * local HTTP server whose handler plays the authorization side, and replace the run's pause, and
 * where expiry matters its clock, so that no test sleeps through the polling interval.
 */
#include "cli/comandos/auth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "servidor_de_teste.h"

namespace tarv::cli {
namespace {

using namespace std::chrono;

// The cases sit on the edges between units. Zero and below are expired, but a single nanosecond
// left is not, though it shows as 0s. Nothing is rounded up: 59.9 s reads 59s, and 59min59s reads
// 59min. From one hour on, minutes take two digits, and hours go past 24 without turning into
// days.
TEST(DaquiA, CortaAsFracoes) {
  struct Caso {
    nanoseconds resta;
    const char* esperado;
  };
  const Caso casos[] = {
      {nanoseconds(0), "vencida (renova na próxima chamada)"},
      {-seconds(5), "vencida (renova na próxima chamada)"},
      {nanoseconds(1), "em 0s"},
      {milliseconds(59900), "em 59s"},
      {seconds(60), "em 1min"},
      {minutes(59) + seconds(59), "em 59min"},
      {minutes(60), "em 1h00min"},
      {minutes(90), "em 1h30min"},
      {hours(25) + minutes(5), "em 25h05min"},
  };
  for (const auto& c : casos) EXPECT_EQ(daquiA(c.resta), c.esperado) << c.resta.count();
}

// The complete link decides the wording. When it differs from the plain one, the plain one is
// offered as a fallback; when they are equal, the fallback would repeat it and is left out; when
// it is empty, the user is asked to enter the code instead of confirming it.
TEST(MostrarAutorizacao, LinkCompletoFallbackECodigoDigitado) {
  struct Caso {
    const char* uri;
    const char* completa;
    const char* esperado;
  };
  const Caso casos[] = {
      {"https://t/d", "https://t/d?c=AB",
       "\nAbra no navegador:\n\n    https://t/d?c=AB\n\nConfira que o código mostrado é:  AB\n\n"
       "Se o link não abrir, use:  https://t/d\n\nesperando a sua aprovação…\n"},
      {"https://t/d", "https://t/d",
       "\nAbra no navegador:\n\n    https://t/d\n\nConfira que o código mostrado é:  AB\n\n"
       "esperando a sua aprovação…\n"},
      {"https://t/d", "",
       "\nAbra no navegador:\n\n    https://t/d\n\nE informe o código:  AB\n\n"
       "esperando a sua aprovação…\n"},
  };
  for (const auto& c : casos) {
    std::ostringstream erro;
    Execucao run;
    run.SaidaDeErro = &erro;
    tarv::AutorizacaoDeDispositivo a;
    a.UserCode = "AB";
    a.VerificationURI = c.uri;
    a.VerificationURIComplete = c.completa;
    mostrarAutorizacao(run, a);
    EXPECT_EQ(erro.str(), c.esperado);
  }
}

TEST(EsperarAprovacao, PrazoConferidoEntreTentativas) {
  // Atomic because the handler increments it on a server thread while the test reads it from its
  // own.
  std::atomic<int> tentativas{0};
  // After what its handlers touch, so it stops before that is gone.
  teste::ServidorDeTeste servidor;
  servidor->Post("/auth/dispositivo/token", [&](const httplib::Request&, httplib::Response& res) {
    ++tentativas;
    res.status = 400;
    res.set_content(R"({"error":"authorization_pending"})", "application/json");
  });
  servidor.iniciar();
  tarv::AutorizacaoDeDispositivo a;
  a.DeviceCode = "dc";
  a.ExpiraEmSeg = 2;
  a.IntervaloSeg = 1;
  Contexto ctx;
  std::vector<std::string> progresso;
  // The pauses move the run's clock instead of taking real time.
  Execucao run;
  run.Rede = std::make_shared<ClienteCurl>();
  auto agora = system_clock::now();
  // Clock and pause capture the same `agora` by reference; that is what lets a pause bring the
  // expiry closer. With a clock that stood still, the 2 s limit would not be reached through
  // pauses.
  run.Relogio = [&] { return agora; };
  run.Pausa = [&](const Contexto&, milliseconds d) -> Resultado<void> {
    agora += d;
    return {};
  };
  auto r = esperarAprovacao(
      ctx, run, servidor.url(), [&](const std::string& l) { progresso.push_back(l); }, a);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(errCodigoExpirou));
  // Pauses of 1 s against an expiry of 2 s leave room for two requests at most. The range accepts
  // a deadline that falls before or after the second one.
  EXPECT_LE(tentativas, 2);
  EXPECT_GE(tentativas, 1);
  // A pending authorization is the normal answer while waiting, so it must not be reported as
  // trouble.
  EXPECT_TRUE(progresso.empty());
}

TEST(EsperarAprovacao, FalhaPassageiraViraProgresso) {
  std::atomic<int> tentativas{0};
  // After what its handlers touch, so it stops before that is gone.
  teste::ServidorDeTeste servidor;
  servidor->Post("/auth/dispositivo/token", [&](const httplib::Request&, httplib::Response& res) {
    // Only the first request gets the 502, with no body; the next one receives the token, so
    // success proves that the wait went on after the failure.
    if (++tentativas == 1) {
      res.status = 502;
      return;
    }
    res.set_content(R"({"access_token":"at","sessao":"s"})", "application/json");
  });
  servidor.iniciar();
  tarv::AutorizacaoDeDispositivo a;
  a.DeviceCode = "dc";
  a.IntervaloSeg = 1;
  Contexto ctx;
  std::vector<std::string> progresso;
  Execucao run;
  run.Rede = std::make_shared<ClienteCurl>();
  run.Pausa = [](const Contexto&, milliseconds) -> Resultado<void> { return {}; };
  auto r = esperarAprovacao(
      ctx, run, servidor.url(), [&](const std::string& l) { progresso.push_back(l); }, a);
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(r->AccessToken, "at");
  // Comparing the whole list also checks that the failure is reported once and that the successful
  // attempt adds no line.
  EXPECT_EQ(progresso, std::vector<std::string>{"ainda tentando (tarv: a entrada respondeu 502)"});
}

// A run without a network never polls: no pause is taken and no request goes out.
TEST(EsperarAprovacao, SemRedeFalhaAntesDaPrimeiraPausa) {
  tarv::AutorizacaoDeDispositivo a;
  a.DeviceCode = "dc";
  Contexto ctx;
  // Rede is deliberately left unset, since that is the condition under test; the pause only counts
  // its calls, so a loop that paused before checking the network would show up as a nonzero count.
  Execucao run;
  int pausas = 0;
  run.Pausa = [&](const Contexto&, milliseconds) -> Resultado<void> {
    ++pausas;
    return {};
  };
  auto r = esperarAprovacao(ctx, run, "http://127.0.0.1:9", {}, a);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrSemRede);
  EXPECT_EQ(pausas, 0);
}

}  // namespace
}  // namespace tarv::cli
