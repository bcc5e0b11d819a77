// `TARV_DEBUG=api` end to end: the trace of a sign-in, of a renewal, of a request with a body
// and of an event stream, each line behind its prefix, no credential in it anywhere, and the
// command's own output unchanged; without the variable, no trace at all.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "plataforma_observada.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Runs commands with `TARV_DEBUG=api` and checks what the trace shows and hides. Standard error is
// split by this prefix with `separar`; `bloco` then cuts out one exchange with its variable parts
// normalized, and `juntar` turns it into text for comparison. Searches for credentials use the raw
// standard error instead, so a leak outside the chosen block is caught too. The session file is
// the source of the credentials to look for and changes with a renewal, so it has to be read
// between runs.
const std::string Prefixo = "tarv-debug: ";

// The lines of `texto` that belong to the trace, and the rest, apart.
struct Separado {
  // These lines keep their prefix, because the expected blocks include it.
  std::vector<std::string> rastro;
  std::string resto;
};

Separado separar(const std::string& texto) {
  Separado s;
  std::istringstream in(texto);
  // `getline` drops the newline and `resto` gets it back, so a last line without one gains it.
  // Empty text leaves both parts empty.
  for (std::string l; std::getline(in, l);) {
    if (l.starts_with(Prefixo))
      s.rastro.push_back(l);
    else
      s.resto += l + "\n";
  }
  return s;
}

// What changes from run to run: times, keys, identifiers, lengths, the session's expiry.
std::string normalizar(std::string l, const std::string& raiz) {
  // Loops until the root is gone from the line, so `raiz` must not be empty: an empty string is
  // found at position 0 forever.
  for (std::size_t p; (p = l.find(raiz)) != std::string::npos;) l.replace(p, raiz.size(), "RAIZ");
  // Anchored at the end, so only a closing duration is touched: "fim do corpo: 512 bytes em 1.2ms"
  // becomes "fim do corpo: 512 bytes em T" here and "fim do corpo: N bytes em T" in the last step.
  l = std::regex_replace(l, std::regex(R"(em [0-9.]+(ns|µs|ms|s)$)"), "em T");
  l = std::regex_replace(l, std::regex("cli-[0-9a-f]{32}"), "cli-K");
  l = std::regex_replace(l, std::regex("req_[0-9]+"), "req_N");
  l = std::regex_replace(l, std::regex("op-[0-9]+"), "op-N");
  l = std::regex_replace(l, std::regex("dep-[0-9]+"), "dep-N");
  l = std::regex_replace(l, std::regex("Content-Length: [0-9]+"), "Content-Length: N");
  return std::regex_replace(l, std::regex("fim do corpo: [0-9]+ bytes"), "fim do corpo: N bytes");
}

// The block of the trace from the request line `pedido` to the end of its answer.
std::vector<std::string> bloco(const std::vector<std::string>& rastro, const std::string& pedido,
                               const std::string& raiz) {
  // Stays empty when the request line never appears, so a comparison with the expected text fails
  // instead of passing by accident.
  std::vector<std::string> r;
  bool dentro = false;
  for (const auto& l : rastro) {
    const std::string n = normalizar(l, raiz);
    // The whole normalized line must match, and the first such request wins: a repeated call to
    // the same address is not reached.
    if (!dentro && n == Prefixo + "> " + pedido) dentro = true;
    if (!dentro) continue;
    r.push_back(n);
    // The closing line belongs to the block. It is either the end of the body or a line starting
    // with "!"; without one, the block runs to the end of the trace.
    if (n.starts_with(Prefixo + "< fim do corpo:") || n.starts_with(Prefixo + "!")) break;
  }
  return r;
}

std::string juntar(const std::vector<std::string>& linhas) {
  std::string r;
  for (const auto& l : linhas) r += l + "\n";
  return r;
}

class Rastro : public PlataformaObservada {
 protected:
  void SetUp() override {
    // The base class sets up first; the assignment after it replaces the list of extras, it does
    // not add to it.
    PlataformaObservada::SetUp();
    opcoesDaPlataforma.extras = {"--intervalo", "1"};
  }

  // Signed in through the stored session (no TARV_TOKEN), tracing when `rastrear`.
  Execucao comSessao(std::vector<std::string> args, bool rastrear) {
    // The environment holds only the platform's address and, when asked, the trace variable, so
    // credentials have to come from the session file.
    Rodada r;
    r.ambiente = {"TARV_API_BASE_URL=" + plataforma().api()};
    if (rastrear) r.ambiente.push_back("TARV_DEBUG=api");
    return tarv(std::move(args), std::move(r));
  }
  Execucao naPlataforma(std::vector<std::string> args, std::vector<std::string> ambiente,
                        Rodada r = {}) {
    // Replaces any environment already in `r`; that parameter is there for the rest of the run's
    // settings, such as its input.
    r.ambiente = std::move(ambiente);
    r.ambiente.push_back("TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(r));
  }

  void admin(const std::string& caminho) {
    auto r = raiz("POST", caminho);
    // A failure here ends this helper, not the test that called it; the message names the path so
    // the cause can be found.
    ASSERT_EQ(r.status, 200) << caminho << ": " << r.corpo;
  }

  std::string sessao() const {
    // With no session file the result is an empty string, which `segredosDaSessao` then reports as
    // missing credentials.
    std::ifstream f(configuracao() / "tarv" / "sessao.json");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // The credentials the stored session holds now.
  std::vector<std::string> segredosDaSessao() const {
    std::vector<std::string> r;
    const std::string s = sessao();
    // The access token comes first, then the refresh token. The raw string needs its own delimiter
    // because the pattern itself contains `)"`, which would end a plain one.
    for (const char* campo : {"access_token", "refresh_token"}) {
      std::smatch m;
      if (std::regex_search(s, m, std::regex(std::string("\"") + campo + R"x(": *"([^"]+)")x")))
        r.push_back(m[1].str());
    }
    // Both must be found: with a shorter list, the later searches for leaks would pass without
    // having looked for anything.
    EXPECT_EQ(r.size(), 2u) << s;
    return r;
  }

  static void semSegredos(const std::string& texto, const std::vector<std::string>& segredos) {
    // Meant for text exactly as the command wrote it. An empty secret would be found at position 0
    // and fail.
    for (const auto& s : segredos) EXPECT_EQ(texto.find(s), std::string::npos) << s;
  }
};

TEST_F(Rastro, EntradaERenovacaoSemCredenciais) {
  // Tokens that need renewing by the next run.
  admin("/_plataforma/tokens?validade=30");
  admin("/_plataforma/dispositivo/roteiro?veredito=aprovar");
  auto entrada = comSessao({"auth", "login", "--email", "uma-org@acme.example"}, true);
  ASSERT_EQ(entrada.codigo, 0) << entrada.erro;
  // Read right after the sign-in, before the renewal below overwrites the file.
  const auto primeiros = segredosDaSessao();
  semSegredos(entrada.erro, primeiros);
  semSegredos(entrada.saida, primeiros);
  const std::string raizDaPlataforma = plataforma().raiz();
  const auto rastro = separar(entrada.erro).rastro;

  // The user code is made of random letters, which `normalizar` leaves alone, so it is replaced
  // here: "ABCD-EFGH" becomes "CODIGO", also inside the complete address.
  const std::string inicio = std::regex_replace(
      juntar(bloco(rastro, "POST RAIZ/auth/dispositivo/iniciar", raizDaPlataforma)),
      std::regex("[A-Z]{4}-[A-Z]{4}"), "CODIGO");
  // Compared in full, so headers, their order and the bare ">" and "<" lines between headers and
  // body are all fixed. The device code is masked, but the user code stays readable.
  EXPECT_EQ(inicio,
            Prefixo + "> POST RAIZ/auth/dispositivo/iniciar\n" + Prefixo +
                "> Content-Type: application/json\n" + Prefixo + "> Accept: application/json\n" +
                Prefixo + ">\n" + Prefixo + "> {\"email\":\"uma-org@acme.example\"}\n" + Prefixo +
                "< 200 em T\n" + Prefixo + "< Content-Length: N\n" + Prefixo +
                "< Content-Type: application/json\n" + Prefixo +
                "< Keep-Alive: timeout=30, max=100000\n" + Prefixo + "< X-Request-Id: req_N\n" +
                Prefixo + "<\n" + Prefixo +
                "< {\"device_code\":\"***\",\"user_code\":\"CODIGO\",\"verification_uri\":\"RAIZ/"
                "dispositivo\",\"verification_uri_complete\":\"RAIZ/dispositivo?codigo=CODIGO\","
                "\"expires_in\":600,\"interval\":1}\n" +
                Prefixo + "< fim do corpo: N bytes em T\n");
  // `bloco` stops at the first match, so the first request for the tokens must already bring them.
  const std::string token =
      juntar(bloco(rastro, "POST RAIZ/auth/dispositivo/token", raizDaPlataforma));
  EXPECT_NE(token.find(Prefixo + "> {\"device_code\":\"***\"}\n"), std::string::npos) << token;
  EXPECT_NE(token.find("\"access_token\":\"***\""), std::string::npos) << token;
  EXPECT_NE(token.find("\"refresh_token\":\"***\""), std::string::npos) << token;

  // The next run renews the session before its call; the renewal is in the trace too.
  admin("/_plataforma/tokens?validade=7200");
  auto status = comSessao({"auth", "status"}, true);
  ASSERT_EQ(status.codigo, 0) << status.erro;
  const auto novos = segredosDaSessao();
  // Proves that the renewal took place; otherwise the search for the new credentials would only
  // repeat that for the old ones.
  ASSERT_NE(novos, primeiros);
  for (const auto* ex : {&status}) {
    // Both pairs matter: the request sends the old refresh token and the answer brings the new
    // ones.
    semSegredos(ex->erro, primeiros);
    semSegredos(ex->erro, novos);
  }
  const auto s = separar(status.erro);
  EXPECT_EQ(s.resto, "") << "cada linha da saída de erro é do rastro";
  const std::string renovacao =
      juntar(bloco(s.rastro, "POST RAIZ/auth/dispositivo/renovar", raizDaPlataforma));
  // The pattern stops after the masked value, so other members may follow it in the body.
  EXPECT_TRUE(std::regex_search(renovacao, std::regex(R"(> \{"refresh_token":"\*\*\*")")))
      << renovacao;
  EXPECT_NE(renovacao.find("< 200 em T\n"), std::string::npos) << renovacao;
  EXPECT_NE(renovacao.find("\"access_token\":\"***\""), std::string::npos) << renovacao;
  // The report on standard output is what it is without the trace.
  auto semRastro = comSessao({"auth", "status"}, false);
  EXPECT_EQ(semRastro.erro, "");
  EXPECT_EQ(status.saida, semRastro.saida);
}

TEST_F(Rastro, RenovacaoERevogacaoNoProvedorEmFormulario) {
  std::vector<std::string> segredos;
  // Fills `segredos` with the credentials of the session it returns; the check on the size makes
  // sure there is something to search for.
  const std::string sessaoExpirada = sessaoExpiradaDoProvedor(segredos);
  ASSERT_EQ(segredos.size(), 2u);
  fs::create_directories(configuracao() / "tarv");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its permissions change and the command reads it.
  std::ofstream(configuracao() / "tarv" / "sessao.json") << sessaoExpirada;
  fs::permissions(configuracao() / "tarv" / "sessao.json",
                  fs::perms::owner_read | fs::perms::owner_write);

  auto lista = comSessao({"orgs", "list"}, true);
  ASSERT_EQ(lista.codigo, 0) << lista.erro;
  // Taken before the logout below, which ends the session they belong to.
  const auto renovados = segredosDaSessao();
  const std::string raizDaPlataforma = plataforma().raiz();
  const std::string renovacao =
      juntar(bloco(separar(lista.erro).rastro, "POST RAIZ/oidc/token", raizDaPlataforma));
  EXPECT_NE(renovacao.find(Prefixo + "> Content-Type: application/x-www-form-urlencoded\n"),
            std::string::npos)
      << renovacao;
  // This body is a form, not JSON, so masking has to work on `name=value` pairs as well. The class
  // without newlines keeps the match on one line.
  EXPECT_TRUE(std::regex_search(renovacao, std::regex("> [^\n]*refresh_token=\\*\\*\\*")))
      << renovacao;

  auto saida = comSessao({"auth", "logout"}, true);
  ASSERT_EQ(saida.codigo, 0) << saida.erro;
  const std::string revogacao =
      juntar(bloco(separar(saida.erro).rastro, "POST RAIZ/oidc/revogar", raizDaPlataforma));
  // The name must follow "> " or "&": "> a=b&token=***" matches and "> refresh_token=***" does
  // not.
  EXPECT_TRUE(std::regex_search(revogacao, std::regex("> (.*&)?token=\\*\\*\\*"))) << revogacao;
  // Both runs are searched for both pairs, since the second one may send what the first one
  // received.
  for (const auto* ex : {&lista, &saida}) {
    semSegredos(ex->erro, segredos);
    semSegredos(ex->erro, renovados);
  }
}

TEST_F(Rastro, PedidoComCorpoEFluxoDeEventos) {
  auto ex = naPlataforma({"deploy", "api", "--reason", "rotina"}, {"TARV_DEBUG=api"});
  ASSERT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_TRUE(std::regex_match(ex.saida, std::regex("dep-[0-9]+\n"))) << ex.saida;
  const auto s = separar(ex.erro);
  const std::string api = plataforma().raiz();

  // The authorization value is masked while the organization and the reason stay readable. The
  // answer holds no deployment identifier, so the one on standard output comes from somewhere
  // else.
  EXPECT_EQ(
      juntar(bloco(s.rastro, "POST RAIZ/api/v1/services/api/deployments", api)),
      Prefixo + "> POST RAIZ/api/v1/services/api/deployments\n" + Prefixo +
          "> Accept: application/json\n" + Prefixo + "> User-Agent: tarv-cli\n" + Prefixo +
          "> Content-Type: application/json\n" + Prefixo + "> Authorization: ***\n" + Prefixo +
          "> X-Tarv-Organization: org-acme\n" + Prefixo + "> Idempotency-Key: cli-K\n" + Prefixo +
          ">\n" + Prefixo + "> {\"reason\":\"rotina\"}\n" + Prefixo + "< 202 em T\n" + Prefixo +
          "< Content-Length: N\n" + Prefixo + "< Content-Type: application/json\n" + Prefixo +
          "< Keep-Alive: timeout=30, max=100000\n" + Prefixo + "< X-Request-Id: req_N\n" + Prefixo +
          "<\n" + Prefixo + "< {\"operation_id\":\"op-N\",\"status\":\"queued\"}\n" + Prefixo +
          "< fim do corpo: N bytes em T\n");

  // The stream, one line per trace line, each shown before the narrative line it becomes.
  const std::string fluxo =
      juntar(bloco(s.rastro, "GET RAIZ/api/v1/deployments/dep-N/events/stream", api));
  EXPECT_NE(fluxo.find(Prefixo + "< Content-Type: text/event-stream\n"), std::string::npos);
  EXPECT_NE(fluxo.find(Prefixo + "< event: fim\n"), std::string::npos) << fluxo;
  EXPECT_NE(fluxo.find(Prefixo + "< retry: 3000\n"), std::string::npos) << fluxo;
  // These positions are taken in the raw standard error, where trace and narrative are still
  // interleaved; after `separar` their order would be lost.
  const auto rastroDoFim = ex.erro.find("data: {\"state\":\"ready\"}");
  const auto narrativaDoFim = ex.erro.find("  publicação pronta\n");
  ASSERT_NE(rastroDoFim, std::string::npos) << ex.erro;
  ASSERT_NE(narrativaDoFim, std::string::npos) << ex.erro;
  const auto rastroDaLinha = ex.erro.find("\"message\":\"publicação pronta\"");
  // The quoted JSON member is in the trace alone, and the narrative line is found by its two
  // leading spaces. If the trace line is missing, its position is `npos`, the largest value, and
  // this fails as well.
  EXPECT_LT(rastroDaLinha, narrativaDoFim);

  // Apart from the trace, standard error is what it always is.
  std::string resto = std::regex_replace(s.resto, std::regex("op-[0-9]+"), "op-N");
  resto = std::regex_replace(resto, std::regex("dep-[0-9]+"), "dep-N");
  EXPECT_TRUE(
      resto.starts_with("publicação enfileirada (operação op-N)\n"
                        "publicação dep-N — acompanhando ao vivo\n\n"))
      << resto;
  // The narrative between the two ends carries elapsed times, so only the beginning and the end
  // are compared.
  EXPECT_TRUE(resto.ends_with("\nestado:    no ar\nevidência: public_edge\n")) << resto;
}

TEST_F(Rastro, TokenColadoNaOrigemNaoApareceNoRastro) {
  // `--token` has no value here: the credential comes in on standard input.
  auto ex = naPlataforma(
      {"source", "set", "blog", "--provider", "github", "--repo", "acme/blog", "--token"},
      {"TARV_DEBUG=api"}, comEntrada(ModoDeEntrada::Texto, "ghp_segredo\n"));
  ASSERT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_EQ(ex.erro.find("ghp_segredo"), std::string::npos) << ex.erro;
  // Shows that the body was traced with the credential masked; without this, a trace that left the
  // body out would pass the search above.
  EXPECT_NE(ex.erro.find(Prefixo + "> {\"provider\":\"github\",\"repository\":\"acme/blog\","
                                   "\"credential\":\"***\"}\n"),
            std::string::npos)
      << ex.erro;
}

TEST_F(Rastro, TextoDoServidorNaoComandaOTerminal) {
  // A proxy's page and a request id full of escape sequences, C1 controls and invalid bytes.
  const std::string pagina =
      "<title>\x1b[2JErro</title>\r\n<p>\x1b]8;;http://x\x07"
      "caiu\xff\xc2\x9b\x7f</p>";
  std::string consulta;
  for (unsigned char c : std::string("req-\x1b[2J\xff")) {
    static const char* const hex = "0123456789ABCDEF";
    consulta += std::string("%") + hex[c >> 4] + hex[c & 0xF];
  }
  auto r = raiz("POST",
                "/_plataforma/hostil?metodo=GET&caminho=/api/v1/organizations&status=502&tipo="
                "text/html&pedido=" +
                    consulta,
                pagina);
  ASSERT_EQ(r.status, 200) << r.corpo;
  // One attempt: a 502 is otherwise asked again.
  auto ex = naPlataforma({"orgs", "list"}, {"TARV_DEBUG=api", "TARV_RETRIES=0"});
  EXPECT_EQ(ex.codigo, 1);
  const std::string rastro = juntar(separar(ex.erro).rastro);
  EXPECT_NE(rastro.find(Prefixo + "< X-Request-Id: req-^[[2J\uFFFD\n"), std::string::npos)
      << rastro;
  EXPECT_NE(rastro.find(Prefixo + "< <title>^[[2JErro</title>\n" + Prefixo +
                        "< <p>^[]8;;http://x^Gcaiu\uFFFD^[[^?</p>\n"),
            std::string::npos)
      << rastro;
  for (unsigned char c : ex.erro)
    EXPECT_TRUE(c >= 0x20 ? c != 0x7F : (c == '\n' || c == '\t')) << static_cast<int>(c);
  EXPECT_EQ(ex.erro.find("\xc2\x9b"), std::string::npos);
}

TEST_F(Rastro, SemAVariavelNadaMuda) {
  for (const char* valor : {"", "TARV_DEBUG=", "TARV_DEBUG=http"}) {
    std::vector<std::string> ambiente;
    // Looking at the first character lets a case leave the variable out instead of setting it to
    // nothing.
    if (*valor) ambiente.push_back(valor);
    auto ex = naPlataforma({"projects", "list"}, ambiente);
    EXPECT_EQ(ex.codigo, 0) << valor;
    EXPECT_EQ(ex.erro, "") << valor;
    // Standard output is searched too, so a trace sent to the wrong stream would be noticed.
    EXPECT_EQ(ex.saida.find(Prefixo), std::string::npos) << valor;
  }
}

}  // namespace
}  // namespace e2e
