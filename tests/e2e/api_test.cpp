// `tarv api` and `--jq` end to end: what the platform receives (method, target, headers, body),
// the exact bytes printed to a pipe and to a terminal, error answers, pagination across pages,
// addresses on another origin, the renewal of a stored session, and jq filters on `api` and on
// other commands.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <thread>
#include <tuple>

#include "plataforma_observada.h"
#include "tarv/descritor.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::regex kChaveDeIdempotencia("cli-[0-9a-f]{32}");

// A pseudo-terminal for a run's standard output, in raw mode so that the bytes read back are
// the bytes written.
class TerminalDeSaida {
 public:
  TerminalDeSaida() {
    mestre_ = tarv::Descritor(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    const int m = mestre_.fd();
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return;
    caminho_ = ptsname(m);
    // Held open, so that what the run wrote can still be read after it ended.
    escravo_ = tarv::Descritor(open(caminho_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios t{};
    tcgetattr(escravo_.fd(), &t);
    cfmakeraw(&t);
    tcsetattr(escravo_.fd(), TCSANOW, &t);
  }
  const std::string& caminho() const { return caminho_; }
  std::string lido() {
    std::string tudo;
    char buf[4096];
    pollfd p{mestre_.fd(), POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(mestre_.fd(), buf, sizeof buf);
      if (n <= 0) break;
      tudo.append(buf, static_cast<std::size_t>(n));
    }
    return tudo;
  }

 private:
  tarv::Descritor mestre_, escravo_;
  std::string caminho_;
};

// A loopback port that listens and never answers: whatever connects to it is seen.
class PortaVigiada {
 public:
  PortaVigiada() {
    fd_ = tarv::Descritor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd_.fd(), reinterpret_cast<sockaddr*>(&a), n);
    listen(fd_.fd(), 4);
    getsockname(fd_.fd(), reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
  }
  int porta() const { return porta_; }
  bool alguemConectou() const {
    pollfd p{fd_.fd(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

 private:
  tarv::Descritor fd_;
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

// A body from --input goes as JSON, so it must be JSON unless -H names another type; an empty
// one is no body, and nothing says it is JSON.
TEST_F(Api, CorpoDeInputEJSONOuDizOutroTipo) {
  const std::string dica = "      Para mandar outro formato, diga qual: -H 'Content-Type: …'.\n";
  esquecerRequisicoes();
  for (const auto& [corpo, tipo, erro] : {
           std::tuple<std::string, std::string, std::string>{
               "x", "",
               "erro: --input: o corpo não é JSON: esperava um valor, veio 'x' (posição 1).\n"},
           {"{\"a\": 1} {}", "",
            "erro: --input: o corpo não é JSON: '{' depois do valor JSON (posição 10).\n"},
           {" ", "", "erro: --input: o corpo não é JSON: fim inesperado do JSON.\n"},
           {"x", "Content-Type: Application/JSON; charset=utf-8",
            "erro: --input: o corpo não é JSON: esperava um valor, veio 'x' (posição 1).\n"},
       }) {
    std::vector<std::string> args{"coisas", "--input", "-"};
    if (!tipo.empty()) args.insert(args.end(), {"-H", tipo});
    auto r = tarvApi(args, comEntrada(ModoDeEntrada::Texto, corpo));
    EXPECT_EQ(r.erro, erro + dica) << corpo;
    EXPECT_EQ(r.codigo, 1);
  }
  EXPECT_TRUE(requisicoes().empty());

  responderCom("POST", "/api/v1/coisas", 201, "{}", 2);
  auto r = tarvApi({"coisas", "--input", "-", "-H", "Content-Type: text/plain"},
                   comEntrada(ModoDeEntrada::Texto, "x y"));
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_EQ(requisicoes().back().corpo, "x y");
  EXPECT_EQ(requisicoes().back().cabecalho("content-type"), "text/plain");
  r = tarvApi({"coisas", "--input", "-"}, comEntrada(ModoDeEntrada::Texto, ""));
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_EQ(requisicoes().back().metodo, "POST");
  EXPECT_EQ(requisicoes().back().corpo, "");
  EXPECT_EQ(requisicoes().back().cabecalho("content-type"), "");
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

// A list whose pages never end, from the platform's hostile transport; answers leave at once,
// so a thousand pages take a fraction of a second instead of the 40 ms each that a delayed
// acknowledgement costs.
class ApiPaginada : public Api {
 protected:
  void SetUp() override {
    Api::SetUp();
    opcoesDaPlataforma.extras = {"--envio-imediato", "1"};
  }
  void paginas(const std::string& consulta) {
    ASSERT_EQ(raiz("DELETE", "/_plataforma/transporte-hostil").status, 200);
    auto r = raiz("POST",
                  "/_plataforma/transporte-hostil?tipo=paginas-sem-fim&caminho=/api/v1/lista"
                  "&vezes=0" +
                      consulta);
    ASSERT_EQ(r.status, 200) << r.corpo;
  }
};

// The items of a --paginate object printed to a pipe, as written.
std::vector<std::string> itensImpressos(const std::string& saida) {
  std::vector<std::string> itens;
  static const std::regex item("\n    ([^\n]+?),?(?=\n)");
  for (auto it = std::sregex_iterator(saida.begin(), saida.end(), item);
       it != std::sregex_iterator(); ++it)
    itens.push_back((*it)[1]);
  return itens;
}

std::vector<std::string> deAte(int primeiro, int ultimo) {
  std::vector<std::string> v;
  for (int i = primeiro; i <= ultimo; ++i) v.push_back(std::to_string(i));
  return v;
}

const char* const kContinua =
    "      A lista continua: passe cursor=c%d na consulta para seguir de onde parou.\n";

std::string continua(int n) {
  char linha[160];
  std::snprintf(linha, sizeof linha, kContinua, n);
  return linha;
}

// A list of exactly 1,000 pages is read whole; one that goes on stops there with what it read
// printed, and the cursor the message names goes on from the next page.
TEST_F(ApiPaginada, MilPaginasNoMaximo) {
  paginas("&paginas=1000");
  auto r = tarvApi({"lista", "--paginate"});
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(itensImpressos(r.saida), deAte(1, 1000));
  // Without answers that leave at once this takes some 45 s.
  EXPECT_LT(r.duracao, std::chrono::seconds(10));

  paginas("");
  r = tarvApi({"lista", "--paginate"});
  EXPECT_EQ(itensImpressos(r.saida), deAte(1, 1000));
  EXPECT_EQ(r.erro,
            "erro: --paginate parou no limite de 1000 páginas; páginas impressas: 1000 (2893 "
            "bytes de itens).\n" +
                continua(1000));
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(requisicoes("GET").back().alvo, "/api/v1/lista?cursor=c999");

  r = tarvApi({"lista?cursor=c1000", "--paginate", "--silent"});
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erro,
            "erro: --paginate parou no limite de 1000 páginas; páginas impressas: 1000 (4000 "
            "bytes de itens).\n" +
                continua(2000));
  // The cursor typed is replaced by each next one, not repeated.
  EXPECT_EQ(requisicoes("GET").back().alvo, "/api/v1/lista?cursor=c1999");
}

// The items kept are bounded as one answer is: 64 pages of 1 MiB are exactly 64 MiB and pass;
// of one byte more each, the 64th page is over and is not printed.
TEST_F(ApiPaginada, SessentaEQuatroMiBDeItens) {
  const std::size_t mib = 1024 * 1024;
  paginas("&paginas=64&tamanho=" + std::to_string(mib));
  auto r = tarvApi({"lista", "--paginate"});
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.codigo, 0);
  // "{\n  \"items\": [\n", each item on its line, "  ]\n}\n".
  EXPECT_EQ(r.saida.size(), 15 + 64 * (4 + mib + 2) - 1 + 6);

  paginas("&paginas=64&tamanho=" + std::to_string(mib + 1));
  r = tarvApi({"lista", "--paginate"});
  EXPECT_EQ(r.erro, "erro: --paginate parou no limite de 64 MiB de itens; páginas impressas: 63 (" +
                        std::to_string(63 * (mib + 1)) + " bytes de itens).\n" + continua(63));
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.saida.size(), 15 + 63 * (4 + mib + 1 + 2) - 1 + 6);
}

// --timeout bounds all the pages: what came in time is printed, and the cursor goes on from the
// page that did not; with no page in time, nothing is. A single call is bounded the same way.
TEST_F(ApiPaginada, TimeoutDasPaginas) {
  paginas("&ms=100");
  auto r = tarvApi({"lista", "--paginate", "--timeout", "1s"});
  const auto itens = itensImpressos(r.saida);
  ASSERT_FALSE(itens.empty()) << r.erro;
  const int n = static_cast<int>(itens.size());
  EXPECT_EQ(itens, deAte(1, n));
  EXPECT_EQ(r.erro, "erro: --paginate parou no --timeout de 1s; páginas impressas: " +
                        std::to_string(n) + " (" + std::to_string(n < 10 ? n : 9 + 2 * (n - 9)) +
                        " bytes de itens).\n" + continua(n));
  EXPECT_EQ(r.codigo, 1);
  EXPECT_LT(r.duracao, std::chrono::seconds(5));

  paginas("&ms=5000");
  r = tarvApi({"lista", "--paginate", "--timeout", "1s"});
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erro, "erro: --paginate parou no --timeout de 1s antes da primeira página\n");
  EXPECT_EQ(r.codigo, 1);
  r = tarvApi({"lista", "--timeout", "1s"});
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erro, "erro: a chamada passou do --timeout de 1s\n");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_LT(r.duracao, std::chrono::seconds(4));
}

// What the words alone get wrong is told before the configuration is read (here it cannot be):
// --paginate with any method but GET, a "." or ".." segment however escaped, an address that
// cannot be read.
TEST_F(Api, ErrosDasPalavrasAntesDaConfiguracao) {
  fs::create_directories(configuracao() / "tarv");
  std::ofstream(configuracao() / "tarv" / "config.json") << "{ isto não é JSON";
  const std::string ajuda = tarv({"api", "--help"}).saida;
  ASSERT_FALSE(ajuda.empty());
  const std::string origem = "127.0.0.1:" + std::to_string(plataforma().porta());
  using Caso = std::pair<std::vector<std::string>, std::string>;
  for (const auto& [args, erro] : {
           Caso{{"lista", "--paginate", "-X", "PUT"},
                "--paginate só segue listas lidas com GET, e o método é PUT"},
           Caso{{"lista", "--paginate", "-X", "patch"},
                "--paginate só segue listas lidas com GET, e o método é PATCH"},
           Caso{{"lista", "--paginate", "-X", "DELETE"},
                "--paginate só segue listas lidas com GET, e o método é DELETE"},
           Caso{{"lista", "--paginate", "-X", "HEAD"},
                "--paginate só segue listas lidas com GET, e o método é HEAD"},
           Caso{{"lista", "--paginate", "-X", "POST"},
                "--paginate só segue listas lidas com GET, e o método é POST"},
           Caso{{"lista", "--paginate", "--input", "-"},
                "--paginate só segue listas lidas com GET, e o método é POST"},
           Caso{{"a/../organizations"},
                "o caminho não pode ter o segmento \"..\": a chamada iria para outra rota"},
           Caso{{"./organizations", "-X", "DELETE"},
                "o caminho não pode ter o segmento \".\": a chamada iria para outra rota"},
           Caso{{"organizations/{org}/.."},
                "o caminho não pode ter o segmento \"..\": a chamada iria para outra rota"},
           Caso{{"a/%2E%2e?x=1"},
                "o caminho não pode ter o segmento \"%2E%2e\": a chamada iria para outra rota"},
           Caso{{"http://" + origem + "/api/v1/./x"},
                "o caminho não pode ter o segmento \".\": a chamada iria para outra rota"},
           Caso{{"http:////" + origem + "/x"},
                "endereço inválido \"http:////" + origem +
                    "/x\": Unsupported number of slashes following scheme"},
           Caso{{"localhost:8080/x"},
                "endereço inválido \"localhost:8080/x\": Unsupported URL scheme"},
           Caso{{"lista", "--timeout", "logo"},
                "--timeout precisa de uma duração como 90s, 10m ou 1h, e não \"logo\""},
       }) {
    auto r = tarvNaPlataforma([&] {
      std::vector<std::string> a{"api"};
      a.insert(a.end(), args.begin(), args.end());
      return a;
    }());
    EXPECT_EQ(r.erro, "tarv api: " + erro + "\n\n") << ::testing::PrintToString(args);
    EXPECT_EQ(r.saida, ajuda);
    EXPECT_EQ(r.codigo, 2);
  }
  EXPECT_TRUE(requisicoes().empty());
  // GET, and segments that only look like steps: the words are fine, and the configuration's
  // fault is the answer.
  for (const std::string caminho : {"lista", "a/.../b", "a/..b/.c", "a?x=../.."}) {
    auto r = tarvNaPlataforma({"api", caminho, "--paginate"});
    EXPECT_TRUE(r.erro.starts_with("erro: ")) << r.erro;
    EXPECT_EQ(r.codigo, 1) << caminho;
  }
}

// What is typed goes escaped, as the commands escape what they put in a path: blanks and
// controls, "#", a "%" that begins no escape; "/", the query and escapes already typed stay.
// "{org}" is one segment (one query value after "?"), whatever the organization holds.
TEST_F(Api, CaminhoDigitadoEscapado) {
  struct Caso {
    std::string org;
    std::vector<std::string> args;
    std::string alvo;
  };
  const Caso casos[] = {
      {"org-acme", {"a b/c\td"}, "GET /api/v1/a%20b/c%09d"},
      {"org-acme", {"projects?q=a b&x=%2F#frag"}, "GET /api/v1/projects?q=a%20b&x=%2F%23frag"},
      {"org-acme", {"100%/é"}, "GET /api/v1/100%25/%C3%A9"},
      {"a#b",
       {"-X", "DELETE", "/organizations/{org}/users/u_1"},
       "DELETE /api/v1/organizations/a%23b/users/u_1"},
      {"a/b",
       {"organizations/{org}/users?o={org}"},
       "GET /api/v1/organizations/a%2Fb/users?o=a%2Fb"},
      {"a&b=c d",
       {"organizations/{org}?o={org}"},
       "GET /api/v1/organizations/a&b=c%20d?o=a%26b%3Dc+d"},
      {"..", {"organizations?o={org}"}, "GET /api/v1/organizations?o=.."},
  };
  for (const Caso& c : casos) {
    esquecerRequisicoes();
    auto args = c.args;
    args.insert(args.begin(), "api");
    auto r = tarvNaPlataforma(args, comAmbiente({"TARV_ORGANIZATION=" + c.org}));
    const auto pedidos = requisicoes();
    ASSERT_EQ(pedidos.size(), 1u) << c.alvo << ": " << r.erro;
    EXPECT_EQ(pedidos[0].metodo + " " + pedidos[0].alvo, c.alvo);
    EXPECT_EQ(pedidos[0].cabecalho("x-tarv-organization"), c.org);
  }

  // An organization that would be a step in the path: nothing is sent.
  esquecerRequisicoes();
  for (const std::string org : {".", ".."}) {
    auto r = tarvNaPlataforma({"api", "-X", "DELETE", "organizations/{org}/users/u_1"},
                              comAmbiente({"TARV_ORGANIZATION=" + org}));
    EXPECT_EQ(r.erro, "erro: a organização em escopo \"" + org + "\" não cabe num caminho\n");
    EXPECT_EQ(r.codigo, 1);
  }
  EXPECT_TRUE(requisicoes().empty());
}

// One reading of an address decides its origin and what is sent: the forms a browser or curl
// would read as the API's origin reach it with that target, and every form that points
// elsewhere is refused with nothing sent there.
TEST_F(Api, UmaLeituraDoEndereco) {
  const std::string nossa = "127.0.0.1:" + std::to_string(plataforma().porta());
  const std::pair<std::string, std::string> daAPI[] = {
      {"http:/" + nossa + "/api/v1/organizations", "/api/v1/organizations"},
      {"http:///" + nossa + "/api/v1/organizations", "/api/v1/organizations"},
      {"HTTP://" + nossa + "/api/v1/organizations?x=1", "/api/v1/organizations?x=1"},
      {"http://ana@" + nossa + "/api/v1/organizations", "/api/v1/organizations"},
      {"http://" + nossa, "/"},
      {"http://" + nossa + "/api/v1/organizations#frag", "/api/v1/organizations%23frag"},
  };
  for (const auto& [endereco, alvo] : daAPI) {
    esquecerRequisicoes();
    auto r = tarvApi({endereco});
    const auto pedidos = requisicoes();
    ASSERT_EQ(pedidos.size(), 1u) << endereco << ": " << r.erro;
    EXPECT_EQ(pedidos[0].alvo, alvo) << endereco;
    EXPECT_EQ(pedidos[0].cabecalho("authorization"), "Bearer " + plataforma().token());
  }

  PortaVigiada outra;
  const std::string deOutra = "127.0.0.1:" + std::to_string(outra.porta());
  esquecerRequisicoes();
  for (const std::string& endereco :
       {"http:/" + deOutra + "/api/v1/organizations", "http:///" + deOutra + "/x",
        "http://" + nossa + "@" + deOutra + "/x", "http://" + nossa + "\\@" + deOutra + "/x",
        "https://" + nossa + "/x"}) {
    auto r = tarvApi({endereco});
    EXPECT_TRUE(r.erro.find(" não é a origem da API: a credencial não sai para outra origem, e "
                            "nada foi enviado\n\n") != std::string::npos)
        << endereco << ": " << r.erro;
    EXPECT_EQ(r.codigo, 2) << endereco;
  }
  EXPECT_FALSE(outra.alguemConectou());
  EXPECT_TRUE(requisicoes().empty());
}

// The blocks under /proc/PID/fd name the files a process holds open.
bool temAberto(pid_t pid, const fs::path& arquivo) {
  std::error_code erro;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", erro))
    if (fs::read_symlink(fd.path(), erro) == arquivo) return true;
  return false;
}

// -F campo=@FIFO waits for the FIFO's writer where an interrupt reaches it: Ctrl-C once the
// FIFO is open ends the run with 130 and nothing sent. A writer that comes is read to its end.
TEST_F(Api, ArquivoFIFOInterrompido) {
  const fs::path fifo = home() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Condicao aberta{"o FIFO está aberto",
                  [&](const Execucao& ex) { return temAberto(ex.pid, fifo); }};
  auto r = tarvApi({"coisas", "-F", "a=@" + fifo.string()}, interrompidaQuando(aberta));
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erro, "\ninterrompido\n");
  EXPECT_EQ(r.codigo, 130);
  ASSERT_TRUE(r.aposInterrupcao.has_value());
  EXPECT_LT(*r.aposInterrupcao, testes::PrazoAposInterrupcao);
  EXPECT_TRUE(requisicoes().empty());

  responderCom("POST", "/api/v1/coisas", 201, "{}");
  std::thread escritor([&] {
    // Opens once the run holds the FIFO for reading: before that there is no reader.
    int fd = -1;
    esperarAte([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
               "o FIFO tem leitor");
    if (fd < 0) return;
    EXPECT_EQ(write(fd, "da fila\n", 8), 8);
    close(fd);
  });
  r = tarvApi({"coisas", "-F", "a=@" + fifo.string()});
  escritor.join();
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.codigo, 0);
  ASSERT_FALSE(requisicoes().empty());
  EXPECT_EQ(requisicoes().back().corpo, R"({"a":"da fila\n"})");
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
