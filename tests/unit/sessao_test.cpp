#include "tarv/sessao/sessao.h"

#include <gtest/gtest.h>

#include "tarv/json/leitura.h"
#include "tarv/sessao/credencial.h"

namespace tarv {
namespace {

using namespace std::chrono;

// Text that does not parse marks the test as failed but lets it go on with an empty instant, so a
// typo in a test date is reported with its text.
Instante em(std::string_view rfc3339) {
  auto i = lerRFC3339(rfc3339);
  EXPECT_TRUE(i) << rfc3339;
  return i.value_or(Instante{});
}

std::string compacto(const Sessao& s) {
  return paraJSON(s, {.indentar = false}).value();
}

TEST(Instante, EscreveComODeslocamentoEOsDigitosNecessarios) {
  struct Caso {
    Instante instante;
    const char* esperado;
  };
  // The offset is in seconds and changes only the written clock time: 1797249600 is noon UTC, so
  // -3 * 3600 gives 09:00 and 5 * 3600 + 1800 gives 17:30. Trailing zeros of the fraction are
  // dropped, so 500'000'000 nanoseconds become ".5". A default instant is year 1, not the 1970
  // that zero seconds means.
  const Caso casos[] = {
      {Instante{}, "0001-01-01T00:00:00Z"},
      {Instante{.segundos = 1797249600, .nanos = 0}, "2026-12-14T12:00:00Z"},
      {Instante{.segundos = 1797249600, .nanos = 500'000'000, .deslocamento = -3 * 3600},
       "2026-12-14T09:00:00.5-03:00"},
      {Instante{.segundos = 1797249600, .nanos = 1, .deslocamento = 5 * 3600 + 1800},
       "2026-12-14T17:30:00.000000001+05:30"},
      {Instante{.segundos = 0, .nanos = 0, .deslocamento = -3600}, "1969-12-31T23:00:00-01:00"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(escreverRFC3339(c.instante), c.esperado);
    const auto lido = lerRFC3339(c.esperado);
    ASSERT_TRUE(lido) << c.esperado;
    EXPECT_EQ(*lido, c.instante) << c.esperado;
    // Compared apart from the instant, because two equal instants may be written in different
    // zones.
    EXPECT_EQ(lido->deslocamento, c.instante.deslocamento) << c.esperado;
  }
}

TEST(Instante, LocalLevaODeslocamentoDoFusoDaMaquina) {
  const char* antes = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text that getenv pointed to.
  const std::string guardado = antes ? antes : "";
  setenv("TZ", "America/Sao_Paulo", 1);
  tzset();
  const auto i = Instante::local(system_clock::time_point(seconds(1797249600)));
  // The pointer decides, not the copy, since an unset TZ and an empty one both leave guardado
  // empty but must be restored differently.
  if (antes)
    setenv("TZ", guardado.c_str(), 1);
  else
    unsetenv("TZ");
  // The C library must reread TZ after the restore, or later tests in this process could still run
  // in the São Paulo zone.
  tzset();
  // TZ is already restored here, so the writer has to use the offset stored in i.
  EXPECT_EQ(escreverRFC3339(i), "2026-12-14T09:00:00-03:00");
}

TEST(Sessao, FormaGuardadaOmiteTextosVaziosEMarcaExpiracaoAusenteComAno1) {
  Sessao s;
  s.ClientID = "tarv-cli";
  s.AccessToken = "at";
  EXPECT_EQ(compacto(s),
            R"({"client_id":"tarv-cli","access_token":"at","expira_em":"0001-01-01T00:00:00Z"})");

  s.Emissor = "https://idp";
  s.Contexto = "ses-1";
  s.BaseAPI = "https://api/api/v1";
  s.RefreshToken = "rt";
  s.ExpiraEm = em("2026-12-14T09:00:00.25-03:00");
  s.Assinante = "a";
  s.Nome = "n";
  EXPECT_EQ(compacto(s),
            R"({"emissor":"https://idp","contexto":"ses-1","base_api":"https://api/api/v1",)"
            R"("client_id":"tarv-cli","access_token":"at","refresh_token":"rt",)"
            R"("expira_em":"2026-12-14T09:00:00.25-03:00","assinante":"a","nome":"n"})");
}

TEST(Sessao, LeituraVoltaAoMesmoTextoEIgnoraChavesDesconhecidas) {
  const std::string texto =
      R"({"contexto":"c","base_api":"b","client_id":"tarv-cli","access_token":"at",)"
      R"("expira_em":"2026-12-14T09:00:00+02:00","nome":"n"})";
  auto s = decodificarJSON<Sessao>(texto);
  ASSERT_TRUE(s);
  // Comparing the whole text also proves that the +02:00 offset survives instead of being turned
  // into UTC.
  EXPECT_EQ(compacto(*s), texto);

  auto comExtra = decodificarJSON<Sessao>(R"({"access_token":"x","outra":[1,2]})");
  ASSERT_TRUE(comExtra);
  EXPECT_EQ(comExtra->AccessToken, "x");
  EXPECT_FALSE(comExtra->ExpiraEm.definido());

  auto ano1 = decodificarJSON<Sessao>(R"({"expira_em":"0001-01-01T00:00:00Z"})");
  ASSERT_TRUE(ano1);
  EXPECT_FALSE(ano1->ExpiraEm.definido());

  // One unreadable date makes the whole session fail to decode; it is not taken as a missing
  // expiry.
  EXPECT_FALSE(decodificarJSON<Sessao>(R"({"expira_em":"amanhã"})"));
}

TEST(Sessao, Julgamentos) {
  struct Caso {
    const char* nome;
    const char* json;
    bool intermediada, valida;
  };
  // The rows fit two rules. A session is brokered when it has both contexto and base_api. It is
  // valid when it has client_id and access_token and is either brokered or has an emissor, which
  // is why a contexto without its base is saved by an emissor.
  const Caso casos[] = {
      {"intermediada", R"({"contexto":"c","base_api":"b","client_id":"x","access_token":"t"})",
       true, true},
      {"do provedor", R"({"emissor":"e","client_id":"x","access_token":"t"})", false, true},
      {"contexto sem base", R"({"contexto":"c","client_id":"x","access_token":"t"})", false, false},
      {"contexto sem base com emissor",
       R"({"emissor":"e","contexto":"c","client_id":"x","access_token":"t"})", false, true},
      {"sem client_id", R"({"contexto":"c","base_api":"b","access_token":"t"})", true, false},
      {"sem access_token", R"({"emissor":"e","client_id":"x"})", false, false},
      {"vazia", "{}", false, false},
  };
  for (const auto& c : casos) {
    auto s = decodificarJSON<Sessao>(c.json);
    ASSERT_TRUE(s) << c.nome;
    EXPECT_EQ(s->Intermediada(), c.intermediada) << c.nome;
    EXPECT_EQ(s->Valida(), c.valida) << c.nome;
  }
}

TEST(Sessao, VenceUmMinutoAntesEJamaisSemExpiracao) {
  const Instante agora = em("2026-12-14T12:00:00Z");
  Sessao s;
  s.ExpiraEm = agora.mais(seconds(60));
  EXPECT_TRUE(s.Vencido(agora));
  s.ExpiraEm = agora.mais(seconds(61));
  EXPECT_FALSE(s.Vencido(agora));
  // The limit is exact to the nanosecond: 60 seconds left counts as expired, and one nanosecond
  // more does not.
  s.ExpiraEm = em("2026-12-14T12:01:00.000000001Z");
  EXPECT_FALSE(s.Vencido(agora));
  s.ExpiraEm = em("2026-12-14T09:01:00-03:00");  // the same instant in another zone
  EXPECT_TRUE(s.Vencido(agora));
  s.ExpiraEm = Instante{};
  EXPECT_FALSE(s.Vencido(em("9999-12-31T23:59:59Z")));
}

TEST(AutorizacaoDeDispositivo, PrazoEIntervaloPadrao) {
  const auto agora = system_clock::time_point(seconds(1797249600));
  AutorizacaoDeDispositivo a;
  EXPECT_EQ(a.Prazo(agora), agora + minutes(10));
  EXPECT_EQ(a.Intervalo(), seconds(5));
  a.ExpiraEmSeg = 90;
  a.IntervaloSeg = 2;
  EXPECT_EQ(a.Prazo(agora), agora + seconds(90));
  EXPECT_EQ(a.Intervalo(), seconds(2));
  // Negative values fall back to the same defaults as the unset ones, 10 minutes and 5 seconds, so
  // a deadline never lands before agora.
  a.ExpiraEmSeg = -1;
  a.IntervaloSeg = -1;
  EXPECT_EQ(a.Prazo(agora), agora + minutes(10));
  EXPECT_EQ(a.Intervalo(), seconds(5));
}

TEST(EhCredencialDeAplicacao, PrefixoExatoDepoisDeAparar) {
  const std::string p(kPrefixoDeAplicacao);
  // This case needs a prefix longer than five characters; otherwise the cut would leave it whole
  // and the credential would be accepted.
  const std::string semSublinhado = p.substr(0, 5);
  std::string maiusculo = p;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : maiusculo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Caso {
    std::string credencial;
    bool esperado;
  };
  const Caso casos[] = {
      {p + "abc", true},
      {"  " + p + "abc\n", true},
      {p, true},
      {maiusculo + "abc", false},
      {semSublinhado + "abc", false},
      {"x" + p + "abc", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(EhCredencialDeAplicacao(c.credencial), c.esperado) << "[" << c.credencial << "]";
}

}  // namespace
}  // namespace tarv
