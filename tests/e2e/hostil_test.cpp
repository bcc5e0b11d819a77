// Text from a hostile or broken server, end to end: whatever the platform sends in names,
// errors, request ids, pages, log lines and the sign-in screen reaches the person shown, never
// obeyed (control characters in caret notation, invalid UTF-8 as U+FFFD), and --json output
// stays JSON.
#include <string>
#include <vector>

#include "plataforma_observada.h"
#include "tarv/json/sintaxe.h"
#include "tarv/registros/entregas.h"

namespace e2e {
namespace {

constexpr char kESC = '\x1b';

std::string naConsulta(const std::string& texto) {
  static const char* const hex = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : texto) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '/') {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 0xF];
    }
  }
  return r;
}

class Hostil : public PlataformaObservada {
 protected:
  void SetUp() override {
    PlataformaObservada::SetUp();
    // Sign-ins wait one second between questions.
    opcoesDaPlataforma.extras = {"--intervalo", "1"};
  }

  // The next request of `metodo` to a target that begins with `caminho` gets exactly this
  // answer; `pedido`, when given, is its X-Request-Id.
  void responder(const std::string& metodo, const std::string& caminho, int status,
                 const std::string& tipo, const std::string& corpo,
                 const std::string& pedido = "") {
    auto r = raiz("POST",
                  "/_plataforma/hostil?metodo=" + metodo + "&caminho=" + naConsulta(caminho) +
                      "&status=" + std::to_string(status) + "&tipo=" + naConsulta(tipo) +
                      "&pedido=" + naConsulta(pedido),
                  corpo);
    ASSERT_EQ(r.status, 200) << r.corpo;
  }

  Execucao naOrg(std::vector<std::string> args) {
    return tarvNaPlataforma(std::move(args), comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  }
};

// Two organizations whose fields carry a CSI, an OSC 52 clipboard write, a C1 CSI, DEL,
// backspaces and a carriage return.
const char* const OrgsHostis =
    R"({"items":[)"
    R"({"id":"o\u001b[2J","name":"a\u001b]52;c;eA==\u0007","slug":"a","status":"ok\u007f",)"
    R"("plan":"p","role":"owner\u009b","created_at":"2025-01-01T00:00:00Z"},)"
    R"({"id":"org-b","name":"b\b\rX","slug":"b","status":"ok","plan":"p","role":"dev",)"
    R"("created_at":"2025-01-01T00:00:00Z"}]})";

TEST_F(Hostil, TabelaMostraOsNomesSemObedecerEAlinhaPeloQueMostra) {
  responder("GET", "/api/v1/organizations", 200, "application/json", OrgsHostis);
  auto r = tarvNaPlataforma({"orgs", "list"});
  EXPECT_EQ(r.saida,
            "   ID      NOME             PAPEL     ESTADO\n"
            "   o^[[2J  a^[]52;c;eA==^G  owner^[[  ok^?\n"
            "   org-b   b^H^MX           dev       ok\n");
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.codigo, 0);

  // --json stays as it was: JSON escapes, no raw control character.
  responder("GET", "/api/v1/organizations", 200, "application/json", OrgsHostis);
  auto json = tarvNaPlataforma({"orgs", "list", "--json"});
  EXPECT_NE(json.saida.find(R"("id": "o\u001b[2J")"), std::string::npos) << json.saida;
  EXPECT_NE(json.saida.find(R"("name": "b\u0008\rX")"), std::string::npos) << json.saida;
  EXPECT_EQ(json.saida.find(kESC), std::string::npos);
  EXPECT_EQ(json.codigo, 0);
}

// A name that reads as another: bidirectional controls and invisible characters show as their
// code, in the table and in an error, and the columns align by what is shown.
TEST_F(Hostil, DisfarcesNosNomesAparecemComoCodigo) {
  const std::string orgs =
      R"({"items":[{"id":"org-a","name":"pro\u202Ed\u200B","slug":"a","status":"ok","plan":"p",)"
      R"("role":"dono","created_at":"2025-01-01T00:00:00Z"},)"
      R"({"id":"org-b","name":"b","slug":"b","status":"ok","plan":"p","role":"dev",)"
      R"("created_at":"2025-01-01T00:00:00Z"}]})";
  responder("GET", "/api/v1/organizations", 200, "application/json", orgs);
  auto r = tarvNaPlataforma({"orgs", "list"});
  EXPECT_EQ(r.saida, "   ID     NOME" + std::string(18, ' ') + "PAPEL  ESTADO\n" +
                         "   org-a  pro<U+202E>d<U+200B>  dono   ok\n" + "   org-b  b" +
                         std::string(21, ' ') + "dev    ok\n");
  EXPECT_EQ(r.codigo, 0);

  responder("GET", "/api/v1/organizations", 403, "application/json",
            R"({"code":"X\u2066","title":"Sem acesso a \u2067prod\u2069 — ação negada"})", "r1");
  auto e = tarvNaPlataforma({"orgs", "list"});
  EXPECT_EQ(e.erro,
            "erro: Sem acesso a <U+2067>prod<U+2069> — ação negada\n\n"
            "      código: X<U+2066> · requisição: r1\n");
  EXPECT_EQ(e.codigo, 1);
}

// Under a locale that names another character set, what came from outside and is not ASCII
// shows as codes, so no byte of it reaches a terminal that could take it as an 8-bit control.
// The C and POSIX locales, and no locale at all, are taken as UTF-8: the platform's words show
// as they came, beside tarv's own Portuguese. Controls and disguising characters are codes in
// every locale.
TEST_F(Hostil, ForaDeUTF8OQueVemDeForaEmASCII) {
  const std::string orgs =
      R"({"items":[{"id":"org-a","name":"café","slug":"a","status":"ok","plan":"p",)"
      R"("role":"dono","created_at":"2025-01-01T00:00:00Z"},)"
      R"({"id":"org-b","name":"b\u00db\u202e\u009b","slug":"b","status":"ok","plan":"p",)"
      R"("role":"dev","created_at":"2025-01-01T00:00:00Z"}]})";
  struct Caso {
    std::vector<std::string> ambiente;
    std::string saida, erro;
  };
  const Caso emCodigos = {{},
                          "   ID     NOME                  PAPEL  ESTADO\n"
                          "   org-a  caf<U+00E9>           dono   ok\n"
                          "   org-b  b<U+00DB><U+202E>^[\x5b  dev    ok\n",
                          "erro: N<U+00E3>o <U+00E9> permitido\n"
                          "      Pe<U+00E7>a <U+00E0> dona.\n\n"
                          "      código: PROIBIDO · requisição: r1\n"};
  const Caso comoVeio = {{},
                         "   ID     NOME           PAPEL  ESTADO\n"
                         "   org-a  café           dono   ok\n"
                         "   org-b  bÛ<U+202E>^[\x5b  dev    ok\n",
                         "erro: Não é permitido\n"
                         "      Peça à dona.\n\n"
                         "      código: PROIBIDO · requisição: r1\n"};
  std::vector<Caso> casos;
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"LANG=pt_BR.ISO-8859-1"}, {"LANG", "LC_ALL=en_US.ISO-8859-15"}}) {
    casos.push_back(emCodigos);
    casos.back().ambiente = a;
  }
  for (const std::vector<std::string>& a : {std::vector<std::string>{"LANG"},
                                            {"LANG=C"},
                                            {"LANG=POSIX"},
                                            {"LANG=pt_BR.UTF-8"},
                                            {"LANG=pt_BR.ISO-8859-1", "LC_ALL=C"}}) {
    casos.push_back(comoVeio);
    casos.back().ambiente = a;
  }
  for (const auto& c : casos) {
    const std::string lang = c.ambiente.back();
    responder("GET", "/api/v1/organizations", 200, "application/json", orgs);
    auto r = tarvNaPlataforma({"orgs", "list"}, comAmbiente(c.ambiente));
    EXPECT_EQ(r.saida, c.saida) << lang;
    EXPECT_EQ(r.codigo, 0) << lang;

    responder("GET", "/api/v1/organizations", 403, "application/json",
              R"({"code":"PROIBIDO","title":"Não é permitido","detail":"Peça à dona."})", "r1");
    auto e = tarvNaPlataforma({"orgs", "list"}, comAmbiente(c.ambiente));
    EXPECT_EQ(e.erro, c.erro) << lang;
    EXPECT_EQ(e.codigo, 1) << lang;
  }
  // Our own messages and help do not change with the locale.
  const std::vector<std::vector<std::string>> proprias = {
      {"projects", "get"}, {"projects", "get", "."}, {"lorgs"}, {"projects", "--help"}};
  for (const auto& args : proprias) {
    auto c = tarv(args, comAmbiente({"LANG", "TARV_TOKEN=x", "TARV_ORGANIZATION=org-acme"}));
    auto utf8 = tarv(args, comAmbiente({"TARV_TOKEN=x", "TARV_ORGANIZATION=org-acme"}));
    EXPECT_EQ(c.erro, utf8.erro);
    EXPECT_EQ(c.saida, utf8.saida);
    EXPECT_NE((c.erro + c.saida).find("\xc3"), std::string::npos) << args[0];
  }
}

TEST_F(Hostil, ErrosMostramOQueVeioDeForaSemObedecer) {
  struct Caso {
    const char* nome;
    int status;
    const char* tipo;
    std::string corpo;
    std::string pedido;
    std::string erro;
  };
  const Caso casos[] = {
      {"problema com todos os campos e o id da requisição hostis", 403, "application/json",
       R"({"code":"PROIBIDO\u001b[5m",)"
       R"("title":"Sem acesso\u001b]8;;https://mal.example\u0007aqui\u001b]8;;\u0007",)"
       R"("detail":"linha\rsobrescrita\b\b",)"
       R"("fields":[{"field":"nome\u009b2J","message":"curto\u007f"}],)"
       R"("action":"Copie: \u001b]52;c;ZWNobyBtYWw=\u0007"})",
       "req-\x1b[2J\xff",
       "erro: Sem acesso^[]8;;https://mal.example^Gaqui^[]8;;^G\n"
       "      linha^Msobrescrita^H^H\n"
       "      · nome^[[2J: curto^?\n"
       "\n"
       "      Copie: ^[]52;c;ZWNobyBtYWw=^G\n"
       "\n"
       "      código: PROIBIDO^[[5m · requisição: req-^[[2J\uFFFD\n"},
      {"página de um proxy, que não é JSON", 502, "text/html",
       "<html><title>\x1b[2JErro</title>\r\n<p>proxy\x1b]8;;http://x\x07 caiu\xff\xc2\x9b</p>",
       "req-html",
       "erro: A API respondeu 502\n"
       "      <html><title>^[[2JErro</title>^M\n"
       "<p>proxy^[]8;;http://x^G caiu\uFFFD^[[</p>\n"
       "      (repetir a mesma chamada pode dar certo)\n"
       "\n"
       "      código: HTTP_502 · requisição: req-html\n"},
  };
  for (const auto& c : casos) {
    responder("GET", "/api/v1/organizations", c.status, c.tipo, c.corpo, c.pedido);
    // One attempt: a 502 is otherwise asked again.
    auto r = tarvNaPlataforma({"orgs", "list"}, comAmbiente({"TARV_RETRIES=0"}));
    EXPECT_EQ(r.erro, c.erro) << c.nome;
    EXPECT_EQ(r.saida, "") << c.nome;
    EXPECT_EQ(r.codigo, 1) << c.nome;
  }
}

TEST_F(Hostil, LinhasDeLogMostradasSemObedecer) {
  responder(
      "GET", "/api/v1/deployments/dep-h/logs", 200, "application/json",
      R"({"items":[)"
      R"({"at":"2025-01-01T00:00:00Z","level":"info","message":"passo 1\u001b[2K\rpasso 2",)"
      R"("source":"platform"},)"
      R"({"at":"x\u001b[1A","level":"info","message":"ok\u009b2J\tfim","source":"platform"}],)"
      R"("next_cursor":null})");
  auto r = naOrg({"logs", "dep-h"});
  EXPECT_EQ(r.saida,
            "2025-01-01T00:00:00Z  passo 1^[[2K^Mpasso 2\n"
            "x^[[1A  ok^[[2J\tfim\n");
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.codigo, 0);
}

// A live stream with a hostile message, data that is not JSON (one of them not even UTF-8),
// and a JSON value spread over two data lines.
const char* const FluxoHostil =
    ": aberto\n\n"
    "retry: 1000\n\n"
    "id: 1\nevent: log\n"
    R"(data: {"message":"compilando\u001b]8;;http://x\u0007\r\b"})"
    "\n\n"
    "id: 2\nevent: log\ndata: texto cru \x1b[2J\n\n"
    "id: 3\nevent: log\ndata: caf\xe9\n\n"
    "id: 4\nevent: log\ndata: {\"message\":\ndata: \"dois\"}\n\n"
    "id: 5\nevent: fim\ndata: {\"state\":\"ready\"}\n\n";

TEST_F(Hostil, FollowMostraTextoSemObedecerEJSONUmValorPorLinha) {
  struct Caso {
    const char* nome;
    std::vector<std::string> args;
    std::string saida;
  };
  const Caso casos[] = {
      {"texto", {"logs", "dep-h", "--follow"}, "compilando^[]8;;http://x^G^M^H\ndois\n"},
      {"--json",
       {"logs", "dep-h", "--follow", "--json"},
       R"({"message":"compilando\u001b]8;;http://x\u0007\r\b"})"
       "\n"
       R"("texto cru \u001b[2J")"
       "\n"
       R"("caf\ufffd")"
       "\n"
       R"({"message": "dois"})"
       "\n"},
  };
  for (const auto& c : casos) {
    responder("GET", "/api/v1/deployments/dep-h/events/stream", 200, "text/event-stream",
              FluxoHostil);
    auto r = naOrg(c.args);
    EXPECT_EQ(r.saida, c.saida) << c.nome;
    EXPECT_EQ(r.erro, "") << c.nome;
    EXPECT_EQ(r.codigo, 0) << c.nome;
    std::size_t inicio = 0;
    for (std::size_t fim; (fim = r.saida.find('\n', inicio)) != std::string::npos;
         inicio = fim + 1) {
      if (c.args.back() != "--json") break;
      tarv::json::ErroDeSintaxe erro;
      EXPECT_TRUE(tarv::json::validarDocumento(r.saida.substr(inicio, fim - inicio), erro))
          << r.saida.substr(inicio, fim - inicio) << ": " << erro.motivo;
    }
  }
}

TEST_F(Hostil, TelaDeEntradaMostraEnderecoECodigoSemObedecer) {
  responder(
      "POST", "/auth/dispositivo/iniciar", 200, "application/json",
      R"({"device_code":"d","user_code":"ABCD\u001b[8m-EFGH",)"
      R"("verification_uri":"http://a.example/\u001b]8;;http://mal.example\u0007dispositivo",)"
      R"("verification_uri_complete":"http://a.example/d?c=\r\u009b1A",)"
      R"("expires_in":600,"interval":1})");
  responder("POST", "/auth/dispositivo/token", 400, "application/json",
            R"({"error":"expired_token"})");
  auto r = tarv({"auth", "login", "--email", "ana@acme.example"},
                comAmbiente({"TARV_API_BASE_URL=" + plataforma().api()}));
  EXPECT_EQ(r.erro,
            "\nAbra no navegador:\n\n    http://a.example/d?c=^M^[[1A\n\n"
            "Confira que o código mostrado é:  ABCD^[[8m-EFGH\n\n"
            "Se o link não abrir, use:  http://a.example/^[]8;;http://mal.example^Gdispositivo\n\n"
            "esperando a sua aprovação…\n"
            "erro: o código expirou antes da aprovação. Rode `tarv auth login` de novo\n");
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.codigo, 1);
}

TEST_F(Hostil, EscolhaDaOrganizacaoMostraOsNomesSemObedecer) {
  ASSERT_EQ(raiz("POST", "/_plataforma/dispositivo/roteiro?veredito=aprovar").status, 200);
  responder("GET", "/api/v1/organizations", 200, "application/json", OrgsHostis);
  auto r = tarv({"auth", "login", "--email", "ana@acme.example"},
                comAmbiente({"TARV_API_BASE_URL=" + plataforma().api()}));
  const std::string escolha =
      "\nvocê participa de mais de uma organização:\n"
      "  1) a^[]52;c;eA==^G (owner^[[)\n"
      "  2) b^H^MX (dev)\n"
      "\nescolha o número: \n"
      "nenhuma escolhida. A sua sessão está válida:\n"
      "rode `tarv orgs list` e `tarv orgs use <id>` quando quiser definir o escopo.\n";
  EXPECT_TRUE(r.erro.ends_with(escolha)) << r.erro;
  EXPECT_EQ(r.codigo, 0);
}

TEST_F(Hostil, RetratoDoProjetoMostraDELEC1SemObedecer) {
  // The platform's own overview, with a name that carries DEL and a C1 CSI (which JSON lets
  // through unescaped).
  auto real = api("GET", "/projects/prj-loja/overview");
  ASSERT_EQ(real.status, 200) << real.corpo;
  const std::string nome = R"("name":"loja")";
  const auto pos = real.corpo.find(nome);
  ASSERT_NE(pos, std::string::npos) << real.corpo;
  std::string hostil = real.corpo;
  hostil.replace(pos, nome.size(), R"("name":"lo\u009b2Jja\u007f")");
  for (const bool json : {false, true}) {
    responder("GET", "/api/v1/projects/prj-loja/overview", 200, "application/json", hostil);
    std::vector<std::string> args{"status", "prj-loja"};
    if (json) args.push_back("--json");
    auto r = naOrg(args);
    const std::string mostrado = json ? "\"name\": \"lo\xc2\x9b"
                                        "2Jja\x7f\""
                                      : "\"name\": \"lo^[[2Jja^?\"";
    EXPECT_NE(r.saida.find(mostrado), std::string::npos) << r.saida;
    EXPECT_EQ(r.erro, "");
    EXPECT_EQ(r.codigo, 0);
  }
}

TEST_F(Hostil, NarrativaDaPromocaoMostradaSemObedecer) {
  // The stream of the new deployment is hostile; the deployment read after it is a finished
  // one of the platform's, so the report at the end is known.
  auto pronta = api("GET", "/deployments/dep-api-3");
  ASSERT_EQ(pronta.status, 200) << pronta.corpo;
  auto implantada = tarv::decodificarJSON<tarv::Deployment>(pronta.corpo);
  ASSERT_TRUE(implantada.has_value());
  responder("GET", "/api/v1/deployments/", 200, "text/event-stream",
            "id: 1\nevent: log\n"
            R"(data: {"message":"compilando\u001b]8;;http://x\u0007\r\b","level":"info"})"
            "\n\n"
            "id: 2\nevent: salto\n"
            R"(data: {"skipped":3,"hint":"veja \u001b[31mlogs\u009b0m"})"
            "\n\n"
            "id: 3\nevent: fim\ndata: {\"state\":\"ready\"}\n\n");
  responder("GET", "/api/v1/deployments/", 200, "application/json", pronta.corpo);
  auto r = naOrg({"promote", "site", "--from", "api"});
  tirarSegundos(r.erro);
  EXPECT_TRUE(r.erro.ends_with(
      "\n"
      "  %6s  compilando^[]8;;http://x^G^M^H\n"
      "  … 3 linhas ficaram para trás — veja ^[[31mlogs^[[0m\n"
      "\nestado:    " +
      implantada->DisplayStatus + "\nevidência: " + implantada->VerificationLevel + "\n"))
      << r.erro;
  EXPECT_EQ(r.codigo, 0);
}

}  // namespace
}  // namespace e2e
