#include "tarv/http/transporte.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "cancelamento_na_espera.h"
#include "servidor_de_teste.h"

namespace tarv {
namespace {

using namespace std::chrono_literals;
using teste::ServidorDeTeste;

// The result is an instant, not a span, so it is worked out afresh for each call; a shared one
// would let a slow exchange eat into the time of the next.
Prazo daquiA(std::chrono::milliseconds d) {
  return Cronometro::now() + d;
}

// std::nullopt stands for a request without a body, which the redirect rules treat differently
// from one that has a body.
PedidoHTTP get(const std::string& url, Cabecalhos cabecalhos = {}) {
  return PedidoHTTP{"GET", url, std::move(cabecalhos), std::nullopt};
}

// A loopback port that was just listened on and is closed again: connecting to it fails.
int portaSemServidor() {
  ServidorDeTeste s;
  s.iniciar();
  return s.porta();
}

// EXPECT_TRUE records a failure without leaving the function, so after a broken read the caller
// still gets the bytes that arrived.
std::string lerTudo(RespostaHTTP& r) {
  std::string corpo;
  EXPECT_TRUE(r.lerAte(corpo));
  return corpo;
}

// Six lines give three headers: the one without a colon is dropped and the empty one adds nothing.
// White space around a value is cut, and a continuation is joined with a single space, so "a," and
// "\t b " make "a, b".
TEST(Transporte, LinhasDeCabecalhoComoOServidorMandou) {
  Cabecalhos bloco;
  for (std::string_view linha : {"Content-Type:  application/json \r\n", "sem dois pontos\r\n",
                                 "X-Lista: a,\r\n", "\t b \r\n", "X-Vazio:\r\n", ""})
    lerLinhaDeCabecalho(bloco, linha);
  ASSERT_EQ(bloco.size(), 3u);
  EXPECT_EQ(bloco[0].nome, "Content-Type");
  EXPECT_EQ(bloco[0].valor, "application/json");
  // A line that starts with white space continues the value before it.
  EXPECT_EQ(bloco[1].valor, "a, b");
  EXPECT_EQ(bloco[2].nome, "X-Vazio");
  EXPECT_EQ(bloco[2].valor, "");

  // A continuation with nothing before it is read as a line of its own.
  Cabecalhos solto;
  lerLinhaDeCabecalho(solto, " X-A: 1\r\n");
  ASSERT_EQ(solto.size(), 1u);
  EXPECT_EQ(solto[0].nome, "X-A");
}

// A read of zero bytes means the end, so the empty piece in the middle has to be skipped, not
// handed out. Otherwise the loop would stop before "cde".
TEST(Transporte, RespostaEmMemoriaEntregaCadaPedacoNumaLeitura) {
  auto r = respostaEmMemoria(404, {{"X-Request-Id", "req_1"}}, {"ab", "", "cde"});
  int esperas = 0;
  r.antesDeEsperar([&] { ++esperas; });
  EXPECT_EQ(r.status(), 404);
  // Header names are looked up without regard to case.
  EXPECT_EQ(r.cabecalho("x-request-id"), "req_1");
  char b[8];
  std::vector<std::string> lidos;
  for (;;) {
    auto n = r.ler(b, sizeof b);
    ASSERT_TRUE(n);
    if (*n == 0) break;
    lidos.emplace_back(b, *n);
  }
  EXPECT_EQ(lidos, (std::vector<std::string>{"ab", "cde"}));
  // The loop calls ler three times, the last one finding the end, but the callback runs just
  // twice, as many times as there are non-empty pieces.
  EXPECT_EQ(esperas, 2);
}

// Dot segments and percent escapes must reach the server untouched, both in the address asked for
// and in a Location. By default libcurl would resolve "/projects/.." before sending, and a
// different resource would be asked for.
TEST(Transporte, CaminhoChegaComoFoiEscrito) {
  ServidorDeTeste s;
  std::string alvo;
  s->Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    // target is the path as sent, while path has been decoded, so only target can show that %20
    // and %2F were kept. After a redirect the second request overwrites it, leaving the final
    // address to compare.
    alvo = req.target;
    if (req.path == "/desvio") {
      res.status = 302;
      res.set_header("Location", "/x/../y%2Fz");
    }
  });
  s.iniciar();
  Contexto ctx;
  ClienteCurl http;

  auto r = http.enviar(ctx, daquiA(5s), get(s.url() + "/api/v1/projects/.."));
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(alvo, "/api/v1/projects/..");

  r = http.enviar(ctx, daquiA(5s), get(s.url() + "/a/./b%20c/../d"));
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(alvo, "/a/./b%20c/../d");

  r = http.enviar(ctx, daquiA(5s), get(s.url() + "/desvio"));
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(alvo, "/x/../y%2Fz");
}

// A credential follows a redirect inside its own host but is dropped when the redirect names
// another one.
TEST(Transporte, AutorizacaoNaoVaiParaOutroHost) {
  ServidorDeTeste outro;
  // It starts as a non-empty text so that the empty string expected at the end proves that the
  // handler ran and found no header.
  std::string autorizacaoNoOutro = "nenhuma requisição";
  outro->Get("/alvo", [&](const httplib::Request& req, httplib::Response& res) {
    autorizacaoNoOutro = req.get_header_value("Authorization");
    res.set_content("ok", "text/plain");
  });
  outro.iniciar();

  ServidorDeTeste s;
  std::string autorizacaoAqui;
  s->Get("/fora", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 307;
    // The name "localhost" makes this a different host for the client, although both servers run
    // on the same machine.
    res.set_header("Location", outro.url("localhost") + "/alvo");
  });
  s->Get("/dentro", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/aqui");
  });
  s->Get("/aqui", [&](const httplib::Request& req, httplib::Response&) {
    autorizacaoAqui = req.get_header_value("Authorization");
  });
  s.iniciar();
  Contexto ctx;
  ClienteCurl http;
  const Cabecalhos credencial{{"Authorization", "Bearer segredo"}};

  auto r = http.enviar(ctx, daquiA(5s), get(s.url() + "/dentro", credencial));
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(autorizacaoAqui, "Bearer segredo");

  r = http.enviar(ctx, daquiA(5s), get(s.url() + "/fora", credencial));
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(lerTudo(*r), "ok");
  EXPECT_EQ(autorizacaoNoOutro, "");
}

// Schemes other than http and https are refused as redirect targets. Following file: would let a
// server make the client read a local file and take it for the answer.
TEST(Transporte, RedirecionamentoSoParaHttpEHttps) {
  ServidorDeTeste s;
  s->Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", req.path == "/ftp" ? "ftp://127.0.0.1/x" : "file:///etc/passwd");
  });
  s.iniciar();
  Contexto ctx;
  ClienteCurl http;
  EXPECT_FALSE(http.enviar(ctx, daquiA(5s), get(s.url() + "/ftp")));
  EXPECT_FALSE(http.enviar(ctx, daquiA(5s), get(s.url() + "/arquivo")));
}

// A body stays with its origin and nothing goes from https down to http: such a redirect fails
// the call naming only the origin it pointed at, and that origin receives nothing. Redirects
// within one origin, and those of a GET or a POST without a body to another, are followed.
TEST(Transporte, RedirecionamentoNaoLevaCorpoParaOutraOrigem) {
  teste::DiretorioTemporario dir;
  const teste::Certificado cert = teste::gerarCertificado(dir.caminho());
  // The variable must stay set during all the calls, since the server in tls uses a certificate
  // made here that no usual root vouches for.
  teste::VariavelDeAmbiente arquivo("SSL_CERT_FILE", cert.certificado.c_str());

  ServidorDeTeste outro;
  // Handlers run on the server's threads, so the list is guarded both here and in the final
  // comparison.
  std::mutex mtx;
  std::vector<std::string> noOutro;
  const auto anotar = [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard trava(mtx);
    noOutro.push_back(req.method + " " + req.target + " " + req.body);
    res.set_content("lá", "text/plain");
  };
  outro->Get(".*", anotar);
  outro->Post(".*", anotar);
  outro->Put(".*", anotar);
  outro.iniciar();

  const auto redirecionar = [&](const httplib::Request& req, httplib::Response& res) {
    // Echoing the body shows that a 307 or 308 within one origin sends it again: "rt" comes back
    // as "aqui rt".
    if (req.path == "/aqui") return res.set_content("aqui " + req.body, "text/plain");
    const bool fora = req.path.starts_with("/fora");
    // Each case chooses its redirect status through the s parameter of its own address.
    res.status = std::stoi(req.get_param_value("s"));
    // The query after /aqui must not turn up in the error. The exact comparison of messages below
    // would catch it, since the expected text holds just the origin.
    res.set_header("Location", (fora ? outro.url() : std::string()) + "/aqui?segredo=1");
  };
  ServidorDeTeste s, tls(cert);
  for (ServidorDeTeste* x : {&s, &tls}) {
    (*x)->Get(".*", redirecionar);
    (*x)->Post(".*", redirecionar);
    (*x)->Put(".*", redirecionar);
    x->iniciar();
  }
  const std::string paraOutro = "redirecionamento recusado para " + outro.url() + ": ";
  struct Caso {
    std::string metodo, url;
    std::optional<std::string> corpo;
    std::string resultado;
  };
  // The POST answered with 302 is refused although clients usually turn it into a GET without a
  // body: what counts is that the original request had one. When a request breaks both rules, as
  // the POST from tls does, the reason given is the loss of https.
  const std::vector<Caso> casos = {
      {"POST", s.url() + "/fora?s=307", "refresh_token=rt",
       paraOutro + "um pedido com corpo não sai da sua origem"},
      {"PUT", s.url() + "/fora?s=308", "{}",
       paraOutro + "um pedido com corpo não sai da sua origem"},
      {"POST", s.url() + "/fora?s=302", "{}",
       paraOutro + "um pedido com corpo não sai da sua origem"},
      {"GET", tls.url() + "/fora?s=302", std::nullopt,
       paraOutro + "o que começou em https não continua sem ele"},
      {"POST", tls.url() + "/fora?s=307", "{}",
       paraOutro + "o que começou em https não continua sem ele"},
      {"POST", s.url() + "/dentro?s=307", "rt", "aqui rt"},
      {"PUT", tls.url() + "/dentro?s=308", "rt", "aqui rt"},
      {"GET", s.url() + "/fora?s=307", std::nullopt, "lá"},
      // Without a body of its own, a POST goes where a GET would.
      {"POST", s.url() + "/fora?s=307", std::nullopt, "lá"},
  };
  Contexto ctx;
  ClienteCurl http;
  for (const Caso& c : casos) {
    auto r = http.enviar(ctx, daquiA(5s), PedidoHTTP{c.metodo, c.url, {}, c.corpo});
    const std::string obtido = r ? lerTudo(*r) : r.error().mensagem();
    const bool recusado = c.resultado.starts_with("redirecionamento");
    // A refusal is wrapped as any other failure, with the method and the quoted address of the
    // first request in front; a followed redirect yields the body instead.
    EXPECT_EQ(obtido, recusado ? c.metodo + " \"" + c.url + "\": " + c.resultado : c.resultado);
  }
  std::lock_guard trava(mtx);
  // The last two cases alone reach the other origin. The 307 keeps POST as the method, and each
  // entry ends in a space because the body after it is empty.
  EXPECT_EQ(noOutro, (std::vector<std::string>{"GET /aqui?segredo=1 ", "POST /aqui?segredo=1 "}));
}

// A password written into an address never shows in an error.
TEST(Transporte, SenhaDoEnderecoNaoApareceNoErro) {
  // Nothing listens on this port, so the call has to fail and the address has to appear in the
  // message.
  const int porta = portaSemServidor();
  Contexto ctx;
  ClienteCurl http;
  const std::string hostPorta = "127.0.0.1:" + std::to_string(porta);
  auto r = http.enviar(ctx, daquiA(5s), get("http://ana:segredo@" + hostPorta + "/x"));
  ASSERT_FALSE(r);
  // rfind with position 0 matches at the very start or not at all. The user name stays readable
  // and the password is replaced by three asterisks, whatever its length.
  EXPECT_EQ(r.error().mensagem().rfind("GET \"http://ana:***@" + hostPorta + "/x\": ", 0), 0u)
      << r.error().mensagem();
  EXPECT_EQ(r.error().mensagem().find("segredo"), std::string::npos);
}

// A body past the limit fails the read, naming the request, what was read and the limit.
TEST(Transporte, CorpoInteiroTemLimite) {
  // The limit is inclusive: 10 + 3 bytes fill the 13 exactly and pass, while 10 + 4 make 14 and
  // fail.
  auto r = respostaEmMemoria(200, {}, {"0123456789", "abc"});
  std::string corpo;
  auto lido = r.lerInteira(corpo, 13, "o corpo");
  EXPECT_TRUE(lido);
  EXPECT_EQ(corpo, "0123456789abc");

  r = respostaEmMemoria(200, {}, {"0123456789", "abcd"});
  corpo.clear();
  lido = r.lerInteira(corpo, 13, "o corpo");
  ASSERT_FALSE(lido);
  EXPECT_TRUE(lido.error().contem(ErrLimiteExcedido));
  // The limit is written in whole MiB, so 13 bytes show as 0.
  EXPECT_EQ(lido.error().mensagem(), "o corpo passou do limite de 0 MiB");
  // On failure the output stays empty, so a caller can't mistake the first part for a complete
  // body.
  EXPECT_EQ(corpo, "");
}

// Each block sets its variables before building a client of its own, so neither an open connection
// nor roots loaded under other settings can carry over from the block before.
TEST(Transporte, TLSVerificaOCertificadoEAceitaSSLCertFile) {
  teste::DiretorioTemporario dir;
  const teste::Certificado cert = teste::gerarCertificado(dir.caminho());
  ServidorDeTeste s(cert);
  s->Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("seguro", "text/plain");
  });
  s.iniciar();
  Contexto ctx;
  {
    teste::VariavelDeAmbiente arquivo("SSL_CERT_FILE", nullptr);
    teste::VariavelDeAmbiente diretorio("SSL_CERT_DIR", nullptr);
    ClienteCurl http;
    auto r = http.enviar(ctx, daquiA(5s), get(s.url() + "/"));
    ASSERT_FALSE(r);
    // The word comes from the TLS failure itself and shows that the call did not fail for some
    // other reason, such as a refused connection.
    EXPECT_NE(r.error().mensagem().find("certificate"), std::string::npos) << r.error().mensagem();
  }
  {
    teste::VariavelDeAmbiente arquivo("SSL_CERT_FILE", cert.certificado.c_str());
    ClienteCurl http;
    auto r = http.enviar(ctx, daquiA(5s), get(s.url() + "/"));
    ASSERT_TRUE(r) << r.error().mensagem();
    EXPECT_EQ(lerTudo(*r), "seguro");
    // The name in the certificate is checked too.
    r = http.enviar(ctx, daquiA(5s), get(s.url("localhost") + "/"));
    ASSERT_TRUE(r) << r.error().mensagem();
  }
  {
    teste::VariavelDeAmbiente arquivo("SSL_CERT_FILE", nullptr);
    teste::VariavelDeAmbiente diretorio("SSL_CERT_DIR", dir.caminho().c_str());
    // A directory without hashed names holds no usable root.
    ClienteCurl http;
    EXPECT_FALSE(http.enviar(ctx, daquiA(5s), get(s.url() + "/")));
  }
}

// The client is built before any variable is set, yet each call obeys the values in force at that
// moment, so the proxy settings are read per call.
TEST(Transporte, ProxyComoALibcurlLe) {
  ServidorDeTeste destino, proxy;
  std::string noDestino, noProxy;
  destino->Get(".*",
               [&](const httplib::Request& req, httplib::Response&) { noDestino = req.target; });
  proxy->Get(".*", [&](const httplib::Request& req, httplib::Response&) { noProxy = req.target; });
  destino.iniciar();
  proxy.iniciar();
  Contexto ctx;
  ClienteCurl http;
  const std::string url = destino.url() + "/x";
  // Clearing these keeps the settings of the machine that runs the tests from sending a call
  // elsewhere or exempting the loopback address.
  teste::VariavelDeAmbiente todos("all_proxy", nullptr), todosM("ALL_PROXY", nullptr);
  teste::VariavelDeAmbiente semExcecao("no_proxy", nullptr), semExcecaoM("NO_PROXY", nullptr);
  {
    teste::VariavelDeAmbiente p("http_proxy", proxy.url().c_str());
    ASSERT_TRUE(http.enviar(ctx, daquiA(5s), get(url)));
    // A proxy is asked for the complete address, while the destination itself sees only the path;
    // this tells which of the two received the call.
    EXPECT_EQ(noProxy, url);
    EXPECT_EQ(noDestino, "");
    // The exception is added while http_proxy is still set, so the direct call shows that no_proxy
    // wins over it.
    teste::VariavelDeAmbiente excecao("no_proxy", "127.0.0.1");
    ASSERT_TRUE(http.enviar(ctx, daquiA(5s), get(url)));
    EXPECT_EQ(noDestino, "/x");
  }
  noProxy = noDestino = "";
  {
    // An upper-case HTTP_PROXY may come from a CGI request header: libcurl ignores it.
    teste::VariavelDeAmbiente p("http_proxy", nullptr),
        maiusculo("HTTP_PROXY", proxy.url().c_str());
    ASSERT_TRUE(http.enviar(ctx, daquiA(5s), get(url)));
    EXPECT_EQ(noDestino, "/x");
    EXPECT_EQ(noProxy, "");
  }
}

// The handler holds the answer back, so the 300 ms run out while enviar itself is waiting. The
// error must be of the deadline kind and not the cancelled kind, and the bound of 2 s leaves room
// for a slow machine.
TEST(Transporte, PrazoAntesDosCabecalhos) {
  ServidorDeTeste s;
  s->Get("/", [&](const httplib::Request&, httplib::Response&) { s.segurar(); });
  s.iniciar();
  Contexto ctx;
  ClienteCurl http;
  const auto inicio = Cronometro::now();
  auto r = http.enviar(ctx, daquiA(300ms), get(s.url() + "/"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrPrazoEsgotado)) << r.error().mensagem();
  EXPECT_FALSE(r.error().contem(ErrCancelado));
  EXPECT_LT(Cronometro::now() - inicio, 2s);
}

// The deadline given to enviar also limits the reading of the body: the 500 ms count from before
// the request, not from each read.
TEST(Transporte, CorpoParadoDepoisDosCabecalhos) {
  ServidorDeTeste s;
  s->Get("/", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
      sink.write("abc", 3);
      s.segurar();
      return false;
    });
  });
  s.iniciar();
  Contexto ctx;
  ClienteCurl http;
  auto r = http.enviar(ctx, daquiA(500ms), get(s.url() + "/"));
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(r->status(), 200);
  std::string corpo;
  auto lido = r->lerAte(corpo);
  ASSERT_FALSE(lido);
  EXPECT_TRUE(lido.error().contem(ErrPrazoEsgotado)) << lido.error().mensagem();
  // What arrived before the failure stays in corpo, unlike with lerInteira, so lerAte's result has
  // to be checked before the text is taken as whole.
  EXPECT_EQ(corpo, "abc");
}

// The server announces 1000 bytes and closes after 100. That has to be an error, or a cut answer
// would pass for a complete one, and it must not be reported as an expired deadline.
TEST(Transporte, ServidorFechaNoMeioDoCorpo) {
  ServidorDeTeste s;
  s->Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(1000, "text/plain",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write(std::string(100, 'x').data(), 100);
                               return false;
                             });
  });
  s.iniciar();
  Contexto ctx;
  ClienteCurl http;
  auto r = http.enviar(ctx, daquiA(5s), get(s.url() + "/"));
  ASSERT_TRUE(r) << r.error().mensagem();
  std::string corpo;
  auto lido = r->lerAte(corpo);
  ASSERT_FALSE(lido);
  EXPECT_FALSE(lido.error().contem(ErrPrazoEsgotado));
  EXPECT_EQ(corpo, std::string(100, 'x'));
}

// With no deadline given, cancelling the context is the one thing here meant to end the wait.
TEST(Transporte, InterrupcaoAbortaNaHora) {
  ServidorDeTeste s;
  s->Get("/", [&](const httplib::Request&, httplib::Response&) { s.segurar(); });
  s.iniciar();
  Contexto ctx;
  ClienteCurl http;
  teste::CancelamentoNaEspera cancelamento(ctx);
  const auto inicio = Cronometro::now();
  auto r = http.enviar(ctx, std::nullopt, get(s.url() + "/"));
  // The time is taken before terminar is called, so whatever that call takes is not counted
  // against the client.
  const auto decorrido = Cronometro::now() - inicio;
  EXPECT_TRUE(cancelamento.terminar());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrCancelado)) << r.error().mensagem();
  EXPECT_LT(decorrido, testes::PrazoAposInterrupcao);
}

// More than 3 MiB arrive in many pieces. The size is not a multiple of 26 and the letters repeat
// in order, so a lost, repeated or swapped piece would normally show up in the comparison.
TEST(Transporte, CorpoGrandeChegaInteiro) {
  std::string grande(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>('a' + i % 26);
  ServidorDeTeste s;
  s->Get("/", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(grande, "application/octet-stream");
  });
  s.iniciar();
  Contexto ctx;
  ClienteCurl http;
  auto r = http.enviar(ctx, daquiA(10s), get(s.url() + "/"));
  ASSERT_TRUE(r) << r.error().mensagem();
  // Reads that stop under the whole body leave the rest unread.
  std::string inicio;
  // The second argument caps what this read takes: exactly 10 bytes come out, and lerTudo later
  // continues from the eleventh.
  ASSERT_TRUE(r->lerAte(inicio, 10));
  EXPECT_EQ(inicio, "abcdefghij");
  EXPECT_EQ(inicio + lerTudo(*r), grande);
}

// Headers are sent as the caller gave them, without those libcurl adds on its own, such as Accept
// or, for larger bodies, Expect. The handler's variables are read after enviar returns, when the
// handler has finished with them.
TEST(Transporte, CorpoECabecalhosDoPedido) {
  ServidorDeTeste s;
  httplib::Headers recebidos;
  std::string corpo, metodo;
  const auto registrar = [&](const httplib::Request& req, httplib::Response&) {
    recebidos = req.headers;
    corpo = req.body;
    metodo = req.method;
  };
  s->Post("/", registrar);
  s->Patch("/", registrar);
  s->Delete("/", registrar);
  s.iniciar();
  Contexto ctx;
  ClienteCurl http;

  ASSERT_TRUE(http.enviar(ctx, daquiA(5s), PedidoHTTP{"POST", s.url() + "/", {}, std::nullopt}));
  EXPECT_EQ(metodo, "POST");
  EXPECT_EQ(recebidos.count("Content-Type"), 0u);
  // A POST without a body still states a length of zero, as some servers insist on one, whereas
  // the DELETE below sends no length.
  EXPECT_EQ(recebidos.find("Content-Length")->second, "0");

  const std::string grande(5000, 'j');
  ASSERT_TRUE(http.enviar(
      ctx, daquiA(5s),
      PedidoHTTP{"PATCH", s.url() + "/", {{"Content-Type", "application/json"}}, grande}));
  EXPECT_EQ(metodo, "PATCH");
  EXPECT_EQ(corpo, grande);
  EXPECT_EQ(recebidos.find("Content-Type")->second, "application/json");
  EXPECT_EQ(recebidos.count("Expect"), 0u);

  ASSERT_TRUE(http.enviar(ctx, daquiA(5s), PedidoHTTP{"DELETE", s.url() + "/", {}, std::nullopt}));
  EXPECT_EQ(metodo, "DELETE");
  EXPECT_EQ(recebidos.count("Content-Length"), 0u);
  EXPECT_EQ(recebidos.count("Accept"), 0u);
  EXPECT_EQ(recebidos.count("User-Agent"), 0u);
}

// A refused connection is neither an expired deadline nor a request that could not leave, so none
// of those kinds may be attached to it.
TEST(Transporte, FalhaDeConexaoNomeiaAURL) {
  const int porta = portaSemServidor();
  Contexto ctx;
  ClienteCurl http;
  const std::string url = "http://127.0.0.1:" + std::to_string(porta) + "/x";
  auto r = http.enviar(ctx, daquiA(5s), get(url));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem().rfind("GET \"" + url + "\": ", 0), 0u) << r.error().mensagem();
  EXPECT_FALSE(r.error().contem(ErrPrazoEsgotado));
  // A refused connection may work next time: it is no request that could never leave.
  EXPECT_FALSE(r.error().contem(ErrPedidoNaoSaiu));
}

// An address curl refuses fails before anything is sent, and says so; a refused redirect came
// after the request went out.
TEST(Transporte, EnderecoRecusadoNaoSai) {
  Contexto ctx;
  ClienteCurl http;
  // The three fail for different reasons: a scheme that isn't allowed, an IPv6 bracket left open
  // and a control byte in the host.
  for (const std::string url : {"ftp://127.0.0.1/x", "http://[::1/x", "http://h\x01/x"}) {
    auto r = http.enviar(ctx, daquiA(5s), get(url));
    ASSERT_FALSE(r) << url;
    EXPECT_TRUE(r.error().contem(ErrPedidoNaoSaiu)) << url << ": " << r.error().mensagem();
    EXPECT_EQ(r.error().mensagem().rfind("GET \"" + url + "\": ", 0), 0u) << r.error().mensagem();
  }
  ServidorDeTeste s;
  s->Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "ftp://127.0.0.1/x");
  });
  s.iniciar();
  auto r = http.enviar(ctx, daquiA(5s), get(s.url() + "/x"));
  ASSERT_FALSE(r);
  // The server has already handled the first request, so the error must not claim that nothing was
  // sent; a caller relying on that could repeat an action that took effect.
  EXPECT_FALSE(r.error().contem(ErrPedidoNaoSaiu)) << r.error().mensagem();
}

// The client port of every request a server saw, in order.
class PortasVistas {
 public:
  // Called from the server's threads, possibly for two connections at once, hence the lock.
  void anotar(const httplib::Request& req) {
    std::lock_guard<std::mutex> trava(mtx_);
    portas_.push_back(req.remote_port);
  }
  // Returns a copy made under the lock, so the caller can index it freely while the server goes on
  // recording.
  std::vector<int> todas() {
    std::lock_guard<std::mutex> trava(mtx_);
    return portas_;
  }

 private:
  std::mutex mtx_;
  std::vector<int> portas_;
};

// The client's port identifies a connection: two requests with the same remote port came over the
// same one. Seven calls are made in a fixed order, and the indexes checked at the end follow it: 0
// to 2 are the plain calls, 3 and 4 the overlapping pair, 5 the abandoned answer and 6 the call
// after it.
void conexoesReaproveitadas(ServidorDeTeste& s, ClienteCurl& http) {
  PortasVistas vistas;
  s->Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    vistas.anotar(req);
    // The large body is far longer than the single byte read from it later, so that answer is
    // surely unfinished when it is destroyed.
    res.set_content(std::string(req.path == "/grande" ? 200000 : 10, 'x'), "text/plain");
  });
  s.iniciar();
  Contexto ctx;
  const auto chamar = [&](const std::string& caminho) {
    auto r = http.enviar(ctx, daquiA(5s), get(s.url() + caminho));
    EXPECT_TRUE(r) << r.error().mensagem();
    // Without an answer there is nothing to return, so the exception ends the test at once instead
    // of letting later steps use an empty result.
    return r ? std::move(*r) : throw std::runtime_error("sem resposta");
  };

  for (int i = 0; i < 3; ++i) {
    auto r = chamar("/curto");
    // Reading to the end is what frees the connection for the next call; an answer left unread
    // would keep hold of it.
    EXPECT_EQ(lerTudo(r).size(), 10u);
  }
  {
    // A second call while an answer is still being read takes a connection of its own.
    auto aberta = chamar("/curto");
    auto outra = chamar("/curto");
    EXPECT_EQ(lerTudo(outra).size(), 10u);
    EXPECT_EQ(lerTudo(aberta).size(), 10u);
  }
  {
    // An answer abandoned half-read closes its connection; the next call still goes through.
    auto abandonada = chamar("/grande");
    char um;
    ASSERT_TRUE(abandonada.ler(&um, 1));
  }
  auto depois = chamar("/curto");
  EXPECT_EQ(lerTudo(depois).size(), 10u);

  const std::vector<int> p = vistas.todas();
  // This has to stop the function on failure, since the lines below index up to p[6].
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[1], p[0]);
  EXPECT_EQ(p[2], p[0]);
  EXPECT_EQ(p[3], p[0]);
  EXPECT_NE(p[4], p[0]);
  // Both connections of the overlapping pair are idle by now, and which one is taken is left open.
  EXPECT_TRUE(p[5] == p[0] || p[5] == p[4]);
  // The abandoned answer closed its connection; the call after it takes the other one.
  EXPECT_NE(p[6], p[5]);
  EXPECT_TRUE(p[6] == p[0] || p[6] == p[4]);
}

TEST(Transporte, ChamadasDoMesmoClienteReaproveitamAConexao) {
  ServidorDeTeste s;
  ClienteCurl http;
  conexoesReaproveitadas(s, http);
}

// The same sequence runs over TLS, where a new connection also costs a handshake. The variable has
// to outlive the calls, because the second connection needs the certificate as well.
TEST(Transporte, ChamadasTLSReaproveitamAConexao) {
  teste::DiretorioTemporario dir;
  const teste::Certificado cert = teste::gerarCertificado(dir.caminho());
  ServidorDeTeste s(cert);
  teste::VariavelDeAmbiente arquivo("SSL_CERT_FILE", cert.certificado.c_str());
  ClienteCurl http;
  conexoesReaproveitadas(s, http);
}

}  // namespace
}  // namespace tarv
