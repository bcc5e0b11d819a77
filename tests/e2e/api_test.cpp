// `tarv api` and `--jq` end to end: what the platform receives (method, target, headers, body),
// the exact bytes printed to a pipe and to a terminal, error answers, pagination across pages,
// addresses on another origin, the renewal of a stored session, and jq filters on `api` and on
// other commands.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "plataforma_observada.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::regex kChaveDeIdempotencia("cli-[0-9a-f]{32}");

// A pseudo-terminal for a run's standard output, in raw mode so that the bytes read back are
// the bytes written.
class TerminalDeSaida {
 public:
  TerminalDeSaida() {
    mestre_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mestre_ < 0 || grantpt(mestre_) != 0 || unlockpt(mestre_) != 0) return;
    caminho_ = ptsname(mestre_);
    // Held open, so that what the run wrote can still be read after it ended.
    escravo_ = open(caminho_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    tcgetattr(escravo_, &t);
    cfmakeraw(&t);
    tcsetattr(escravo_, TCSANOW, &t);
  }
  ~TerminalDeSaida() {
    if (escravo_ >= 0) close(escravo_);
    if (mestre_ >= 0) close(mestre_);
  }
  const std::string& caminho() const { return caminho_; }
  std::string lido() {
    std::string tudo;
    char buf[4096];
    pollfd p{mestre_, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(mestre_, buf, sizeof buf);
      if (n <= 0) break;
      tudo.append(buf, static_cast<std::size_t>(n));
    }
    return tudo;
  }

 private:
  int mestre_ = -1, escravo_ = -1;
  std::string caminho_;
};

// A loopback port that listens and never answers: whatever connects to it is seen.
class PortaVigiada {
 public:
  PortaVigiada() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), n);
    listen(fd_, 4);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
  }
  ~PortaVigiada() { close(fd_); }
  int porta() const { return porta_; }
  bool alguemConectou() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  int porta_ = 0;
};

class Api : public PlataformaObservada {
 protected:
  Execucao tarvApi(std::vector<std::string> args, Rodada rodada = {}) {
    args.insert(args.begin(), "api");
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }
  void esquecerRequisicoes() { EXPECT_EQ(raiz("DELETE", "/_plataforma/requisicoes").status, 200); }
  std::string arquivo(const std::string& nome, const std::string& conteudo) {
    const fs::path p = home() / nome;
    std::ofstream(p, std::ios::binary) << conteudo;
    return p.string();
  }
};

std::string semRequisicao(const std::string& texto) {
  return std::regex_replace(texto, std::regex("req_[0-9]+"), "req_N");
}

// A GET goes out as every command's calls do, and its answer comes out byte for byte.
TEST_F(Api, GetPeloMesmoCaminhoDosComandos) {
  const std::string esperado = api("GET", "/organizations").corpo;
  esquecerRequisicoes();
  for (const std::string caminho : {"/organizations", "organizations"}) {
    auto r = tarvApi({caminho});
    EXPECT_EQ(r.saida, esperado);
    EXPECT_EQ(r.erro, "");
    EXPECT_EQ(r.codigo, 0);
    const auto pedido = requisicoes().back();
    EXPECT_EQ(pedido.metodo + " " + pedido.alvo, "GET /api/v1/organizations");
    EXPECT_EQ(pedido.cabecalho("authorization"), "Bearer " + plataforma().token());
    EXPECT_EQ(pedido.cabecalho("x-tarv-organization"), "org-acme");
    EXPECT_EQ(pedido.cabecalho("accept"), "application/json");
    EXPECT_EQ(pedido.cabecalho("user-agent"), "tarv-cli");
    EXPECT_EQ(pedido.cabecalho("idempotency-key"), "");
    EXPECT_EQ(pedido.corpo, "");
  }

  // Fields of a GET go in the query, after the path's own, in the order typed (without -X,
  // fields make a POST); an absolute
  // address on the API's origin is the same request; {org} is the organization in scope.
  auto r =
      tarvApi({"projects?limit=5", "-X", "GET", "-F", "n=7", "-f", "q=a b&c", "-F", "ok=true"});
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_EQ(requisicoes().back().alvo, "/api/v1/projects?limit=5&n=7&q=a+b%26c&ok=true");
  r = tarvApi({plataforma().api() + "/organizations/{org}/users"});
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_EQ(requisicoes().back().alvo, "/api/v1/organizations/org-acme/users");
  EXPECT_EQ(requisicoes().back().cabecalho("authorization"), "Bearer " + plataforma().token());

  // TARV_DEBUG=api traces it like any call, the credential masked.
  r = tarvApi({"/organizations"}, comAmbiente({"TARV_DEBUG=api"}));
  EXPECT_EQ(r.saida, esperado);
  EXPECT_NE(r.erro.find("tarv-debug: > Authorization: ***\n"), std::string::npos) << r.erro;
  EXPECT_EQ(r.erro.find(plataforma().token()), std::string::npos) << r.erro;

  // -i: the status line and the headers first; --silent: nothing.
  r = tarvApi({"-i", "/organizations"});
  EXPECT_TRUE(r.saida.starts_with("HTTP 200\n")) << r.saida;
  EXPECT_NE(r.saida.find("\nContent-Type: application/json"), std::string::npos) << r.saida;
  EXPECT_TRUE(r.saida.ends_with("\n\n" + esperado)) << r.saida;
  r = tarvApi({"/organizations", "--silent"});
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.codigo, 0);
}

// Without an organization in scope no header carries one, and "{org}" is the usual error.
TEST_F(Api, SemOrganizacaoEmEscopo) {
  auto r = tarvNaPlataforma({"api", "/organizations"});
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_EQ(requisicoes().back().cabecalho("x-tarv-organization"), "");
  esquecerRequisicoes();
  r = tarvNaPlataforma({"api", "/organizations/{org}"});
  EXPECT_EQ(r.erro,
            "erro: nenhuma organização em escopo.\n"
            "      Rode `tarv orgs list` para ver as suas e `tarv orgs use <id>` para escolher.\n");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_TRUE(requisicoes().empty());
}

TEST_F(Api, PostComCamposTipadosEChaveDeIdempotencia) {
  const std::string resposta = R"({"ok": true})";
  responderCom("POST", "/api/v1/coisas", 201, resposta, 3);
  const std::string texto = arquivo("nota.txt", "linha \"um\"\n");
  auto r = tarvApi({"coisas",  "-F",     "n=42",
                    "-F",      "b=true", "-F",
                    "z=null",  "-F",     "neg=-7",
                    "-f",      "t=true", "-F",
                    "s=texto", "-F",     "arq=@" + texto,
                    "-F",      "e=@-",   "-F",
                    "n=43",    "-F",     "grande=99999999999999999999"},
                   comEntrada(ModoDeEntrada::Texto, "da\tentrada"));
  EXPECT_EQ(r.saida, resposta);
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.codigo, 0);
  auto pedido = requisicoes().back();
  EXPECT_EQ(pedido.metodo + " " + pedido.alvo, "POST /api/v1/coisas");
  // A key given twice keeps its place and its last value; a number past 64 bits is text.
  EXPECT_EQ(pedido.corpo,
            R"({"n":43,"b":true,"z":null,"neg":-7,"t":"true","s":"texto",)"
            R"("arq":"linha \"um\"\n","e":"da\tentrada","grande":"99999999999999999999"})");
  EXPECT_EQ(pedido.cabecalho("content-type"), "application/json");
  EXPECT_TRUE(std::regex_match(pedido.cabecalho("idempotency-key"), kChaveDeIdempotencia))
      << pedido.cabecalho("idempotency-key");
  const std::string primeiraChave = pedido.cabecalho("idempotency-key");

  // Each run has its own key, unless one is given; --input sends its body as it is.
  const std::string corpo = "{\"cru\" :  [1,2]}\n";
  r = tarvApi(
      {"coisas", "--input", arquivo("corpo.json", corpo), "-H", "idempotency-key:  minha-chave "});
  EXPECT_EQ(r.codigo, 0) << r.erro;
  pedido = requisicoes().back();
  EXPECT_EQ(pedido.metodo, "POST");
  EXPECT_EQ(pedido.corpo, corpo);
  EXPECT_EQ(pedido.cabecalho("idempotency-key"), "minha-chave");
  r = tarvApi({"-X", "post", "coisas"});
  EXPECT_EQ(r.codigo, 0) << r.erro;
  pedido = requisicoes().back();
  EXPECT_EQ(pedido.corpo, "");
  EXPECT_TRUE(std::regex_match(pedido.cabecalho("idempotency-key"), kChaveDeIdempotencia));
  EXPECT_NE(pedido.cabecalho("idempotency-key"), primeiraChave);

  // DELETE carries its fields in the query and a key of its own; a header of the user's
  // replaces the client's of the same name, and the credential's own value may be repeated.
  responderCom("DELETE", "/api/v1/coisas/1", 200, "{}");
  r = tarvApi({"-X", "DELETE", "coisas/1", "-f", "motivo=fim", "-H", "Accept: text/plain", "-H",
               "Authorization: Bearer " + plataforma().token()});
  EXPECT_EQ(r.saida, "{}");
  EXPECT_EQ(r.codigo, 0) << r.erro;
  pedido = requisicoes().back();
  EXPECT_EQ(pedido.metodo + " " + pedido.alvo, "DELETE /api/v1/coisas/1?motivo=fim");
  EXPECT_EQ(pedido.corpo, "");
  EXPECT_EQ(pedido.cabecalho("accept"), "text/plain");
  EXPECT_TRUE(std::regex_match(pedido.cabecalho("idempotency-key"), kChaveDeIdempotencia));

  // A file that is not there: an ordinary error, nothing sent.
  esquecerRequisicoes();
  r = tarvApi({"coisas", "-F", "x=@" + (home() / "falta").string()});
  EXPECT_EQ(r.erro, "erro: não foi possível ler \"" + (home() / "falta").string() +
                        "\": o arquivo não existe\n");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_TRUE(requisicoes().empty());
}

// Any status outside 2xx: the body on standard output as it came, then the report every
// command gives for that API error, exit 1.
TEST_F(Api, RespostaDeErro) {
  auto r = tarvApi({"projects/nao-existe"});
  EXPECT_EQ(semRequisicao(r.saida),
            R"({"code":"PROJETO_NAO_ENCONTRADO","title":"Não encontrado","detail":"O projeto )"
            R"(\"nao-existe\" não existe nesta organização.","request_id":"req_N"})");
  EXPECT_EQ(semRequisicao(r.erro),
            "erro: Não encontrado\n"
            "      O projeto \"nao-existe\" não existe nesta organização.\n\n"
            "      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n");
  EXPECT_EQ(r.codigo, 1);
  auto comando = tarvNaPlataforma({"projects", "get", "nao-existe"},
                                  comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  EXPECT_EQ(semRequisicao(comando.erro), semRequisicao(r.erro));

  // HEAD: an answer whose announced body never comes is read without waiting for it.
  r = tarvApi({"-X", "HEAD", "/organizations"});
  EXPECT_FALSE(r.estourou);
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(semRequisicao(r.erro),
            "erro: A API respondeu 405\n      Sem corpo.\n\n"
            "      código: HTTP_405 · requisição: req_N\n");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_LT(r.duracao, std::chrono::seconds(10));

  // A body that is no API problem: shown as it is; the report is the generic one (from one
  // attempt: a 502 is otherwise asked again).
  responderCom("GET", "/api/v1/quebrado", 502, "<html>fora</html>");
  r = tarvApi({"quebrado", "--silent"}, comAmbiente({"TARV_RETRIES=0"}));
  EXPECT_EQ(r.saida, "");
  EXPECT_TRUE(r.erro.starts_with("erro: ")) << r.erro;
  EXPECT_NE(r.erro.find("502"), std::string::npos) << r.erro;
  EXPECT_EQ(r.codigo, 1);
}

// Three pages joined into one object; the cursor goes with the path's own query.
TEST_F(Api, PaginaAteOFim) {
  responderCom("GET", "/api/v1/coisas", 200,
               R"({"items": [{"id": 1}, {"id": 2}], "next_cursor": "c1"})");
  responderCom("GET", "/api/v1/coisas", 200,
               R"({"items": [{"id":3,"x":[ ]}], "next_cursor": "c/2"})");
  responderCom("GET", "/api/v1/coisas", 200, R"({"items": [], "next_cursor": null})");
  auto r = tarvApi({"coisas?limit=2", "--paginate"});
  EXPECT_EQ(r.saida,
            "{\n  \"items\": [\n    {\n      \"id\": 1\n    },\n    {\n      \"id\": 2\n    },\n"
            "    {\n      \"id\": 3,\n      \"x\": []\n    }\n  ]\n}\n");
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.codigo, 0);
  std::vector<std::string> alvos;
  for (const auto& p : requisicoes("GET")) alvos.push_back(p.alvo);
  EXPECT_EQ(alvos,
            (std::vector<std::string>{"/api/v1/coisas?limit=2", "/api/v1/coisas?limit=2&cursor=c1",
                                      "/api/v1/coisas?limit=2&cursor=c%2F2"}));

  // A cursor seen before would never end; a page that is no list stops too.
  responderCom("GET", "/api/v1/ciclo", 200, R"({"items": [1], "next_cursor": "a"})");
  responderCom("GET", "/api/v1/ciclo", 200, R"({"items": [2], "next_cursor": "b"})");
  responderCom("GET", "/api/v1/ciclo", 200, R"({"items": [3], "next_cursor": "a"})");
  r = tarvApi({"ciclo", "--paginate"});
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erro, "erro: --paginate: o cursor \"a\" já foi visto; a lista não termina\n");
  EXPECT_EQ(r.codigo, 1);
  responderCom("GET", "/api/v1/torta", 200, R"({"items": [1], "next_cursor": "a"})");
  responderCom("GET", "/api/v1/torta", 200, R"({"id": "x"})");
  r = tarvApi({"torta", "--paginate"});
  EXPECT_EQ(r.erro, "erro: --paginate: a página 2 não é uma resposta de lista (sem \"items\")\n");
  EXPECT_EQ(r.codigo, 1);
}

// The credential never leaves for another origin: refused before anything is sent.
TEST_F(Api, OutraOrigemRecusadaSemEnviarNada) {
  PortaVigiada outra;
  const std::string origem = "http://127.0.0.1:" + std::to_string(outra.porta());
  auto r = tarvApi({origem + "/api/v1/organizations"});
  EXPECT_TRUE(r.erro.starts_with("tarv api: " + origem +
                                 " não é a origem da API: a credencial não sai para outra "
                                 "origem, e nada foi enviado\n\n"))
      << r.erro;
  EXPECT_EQ(r.codigo, 2);
  EXPECT_FALSE(outra.alguemConectou());
  EXPECT_TRUE(requisicoes().empty());

  // Same host and path, other scheme: another origin too. The default port written out is
  // the same origin.
  r = tarvApi({"https://127.0.0.1:" + std::to_string(plataforma().porta()) + "/api/v1/x"});
  EXPECT_EQ(r.codigo, 2);
  EXPECT_TRUE(requisicoes().empty());
}

// A stored session past its expiry is renewed during the call, as for any command.
TEST_F(Api, RenovaSessaoExpirada) {
  std::vector<std::string> segredos;
  const std::string sessao = sessaoExpiradaDoProvedor(segredos);
  ASSERT_EQ(segredos.size(), 2u);
  const fs::path arquivoDaSessao = configuracao() / "tarv" / "sessao.json";
  fs::create_directories(arquivoDaSessao.parent_path());
  std::ofstream(arquivoDaSessao) << sessao;
  fs::permissions(arquivoDaSessao, fs::perms::owner_read | fs::perms::owner_write);
  esquecerRequisicoes();
  auto r =
      tarv({"api", "/organizations"}, comAmbiente({"TARV_API_BASE_URL=" + plataforma().api()}));
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_EQ(r.erro, "");
  const auto pedidos = requisicoes();
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(std::ranges::count_if(
                pedidos, [](const auto& p) { return p.corresponde("POST", "/oidc/token"); }),
            1);
  const auto& chamada = pedidos.back();
  EXPECT_EQ(chamada.alvo, "/api/v1/organizations");
  EXPECT_TRUE(chamada.cabecalho("authorization").starts_with("Bearer "))
      << chamada.cabecalho("authorization");
  EXPECT_NE(chamada.cabecalho("authorization"), "Bearer " + segredos[0]);
}

// On a terminal JSON is shown in the program's indentation and outside text passes the
// sanitizer; into a pipe the same answers come out untouched.
TEST_F(Api, NoTerminalReindentaESaneia) {
  const std::string limpo = R"({"a":[1,{"b":"ç"}],"c":{}})";
  const std::string sujo = "{\"a\":\"\x1b[31m\"}";  // a raw control byte: not JSON
  for (const auto& [corpo, naTela] :
       {std::pair{limpo, std::string("{\n  \"a\": [\n    1,\n    {\n      \"b\": \"ç\"\n    }\n"
                                     "  ],\n  \"c\": {}\n}\n")},
        std::pair{sujo, std::string("{\"a\":\"^[[31m\"}")}}) {
    responderCom("GET", "/api/v1/tela", 200, corpo, 2);
    TerminalDeSaida tela;
    Rodada rodada = comSaidaPara(tela.caminho());
    auto r = tarvApi({"tela"}, rodada);
    EXPECT_EQ(r.codigo, 0) << r.erro;
    EXPECT_EQ(tela.lido(), naTela);
    r = tarvApi({"tela"});
    EXPECT_EQ(r.saida, corpo);
  }
}

TEST_F(Api, JqNaRespostaENosComandos) {
  responderCom("GET", "/api/v1/doc", 200, R"({"s": "a\u0000b\nc", "n": 10, "o": {"k": [true]}})",
               4);
  struct Caso {
    const char* expressao;
    std::string saida;
  };
  const Caso casos[] = {
      {".s", std::string("a\0b\nc\n", 6)},
      {".n", "10\n"},
      {".o", "{\n  \"k\": [\n    true\n  ]\n}\n"},
      {".n, .o.k[0], .s | tostring", std::string("10\ntrue\na\0b\nc\n", 14)},
  };
  for (const Caso& c : casos) {
    auto r = tarvApi({"doc", "--jq", c.expressao});
    EXPECT_EQ(r.saida, c.saida) << c.expressao;
    EXPECT_EQ(r.erro, "");
    EXPECT_EQ(r.codigo, 0);
  }

  // On two commands that take --json: --jq implies it, and reads what --json would print.
  const auto env = comAmbiente({"TARV_ORGANIZATION=org-acme"});
  auto r = tarvNaPlataforma({"projects", "list", "--jq=.[] | .name"}, env);
  EXPECT_EQ(r.saida, "loja\nblog\nlegado\n");
  EXPECT_EQ(r.codigo, 0) << r.erro;
  r = tarvNaPlataforma({"orgs", "--jq", "map({id, role})", "list"}, env);
  EXPECT_EQ(r.saida,
            "[\n  {\n    \"id\": \"org-acme\",\n    \"role\": \"owner\"\n  },\n"
            "  {\n    \"id\": \"org-boreal\",\n    \"role\": \"developer\"\n  }\n]\n");
  EXPECT_EQ(r.codigo, 0) << r.erro;

  // A stream of JSON lines: each document is filtered on its own, as it comes.
  const auto linhas = tarvNaPlataforma({"logs", "dep-api-3", "--follow", "--json"}, env);
  ASSERT_EQ(linhas.codigo, 0) << linhas.erro;
  const auto n = std::ranges::count(linhas.saida, '\n');
  ASSERT_GT(n, 1);
  std::string objetos;
  for (long i = 0; i < n; ++i) objetos += "object\n";
  r = tarvNaPlataforma({"logs", "dep-api-3", "--follow", "--jq", "type"}, env);
  EXPECT_EQ(r.saida, objetos);
  EXPECT_EQ(r.codigo, 0) << r.erro;

  // A runtime error is an ordinary one; a non-2xx answer filtered still ends with its report.
  r = tarvNaPlataforma({"projects", "list", "--jq", ".[0].name.x"}, env);
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erro, "erro: --jq: Cannot index string with string \"x\"\n");
  EXPECT_EQ(r.codigo, 1);
  r = tarvApi({"projects/nao-existe", "--jq", ".code"});
  EXPECT_EQ(r.saida, "PROJETO_NAO_ENCONTRADO\n");
  EXPECT_TRUE(r.erro.starts_with("erro: Não encontrado\n")) << r.erro;
  EXPECT_EQ(r.codigo, 1);
  // An error page jq cannot read: the API's error is what is told.
  responderCom("GET", "/api/v1/quebrado", 502, "<html>fora</html>");
  r = tarvApi({"quebrado", "--jq", "."}, comAmbiente({"TARV_RETRIES=0"}));
  EXPECT_EQ(r.saida, "");
  EXPECT_TRUE(r.erro.starts_with("erro: A API respondeu 502\n")) << r.erro;
  EXPECT_EQ(r.codigo, 1);
}

// A program that does not compile is found before any request: exit 2 with jq's message.
TEST_F(Api, JqQueNaoCompila) {
  esquecerRequisicoes();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"api", "/organizations", "--jq", ".[ | x"},
        {"projects", "--jq", ".[ | x", "list"}}) {
    auto r = tarvNaPlataforma(args, comAmbiente({"TARV_ORGANIZATION=org-acme"}));
    EXPECT_TRUE(r.erro.starts_with("tarv " + args[0] +
                                   ": --jq: a expressão não compila\n      jq: error: "))
        << r.erro;
    EXPECT_NE(r.erro.find("\n      jq: 1 compile error\n\n"), std::string::npos) << r.erro;
    EXPECT_EQ(r.codigo, 2);
  }
  EXPECT_TRUE(requisicoes().empty());
}

}  // namespace
}  // namespace e2e
