#include "tarv/http/cliente.h"

#include <gtest/gtest.h>

#include <thread>

#include "cancelamento_na_espera.h"
#include "servidor_de_teste.h"
#include "tarv/http/erros_api.h"
#include "tarv/http/fluxo.h"
#include "tarv/json/leitura_impl.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace tarv {

// The record sent and decoded by the tests. campos ties each JSON name to its member, and the
// registration at the end of the document's code refers to this type.
struct Coisa {
  std::string Nome;
  int64_t Numero = 0;
  static constexpr auto campos =
      std::tuple{campo("nome", &Coisa::Nome), campo("numero", &Coisa::Numero)};
};

namespace {

using namespace std::chrono_literals;
using teste::ServidorDeTeste;

TEST(Consulta, OpcoesDefinemUmValorPorChave) {
  // Applies the options by hand, without a client or network. The second "k" replaces the first,
  // so the result is "k=2" and not "k=um&k=2"; the two empty values add nothing.
  Chamada c;
  for (const CallOption& o :
       {WithQuery("k", "um"), WithQuery("k", std::optional<int64_t>(2)),
        WithQuery("nada", std::nullopt), WithQuery("vazio", std::optional<std::string>())})
    o(c);
  ASSERT_TRUE(c.consulta);
  EXPECT_EQ(codificarConsulta(*c.consulta), "k=2");
  Chamada sem;
  WithQuery("nada", std::optional<int64_t>())(sem);
  // With nothing to add, the query is left unset instead of becoming an empty one.
  EXPECT_FALSE(sem.consulta);
}

TEST(New, ValidaOEndereco) {
  struct Caso {
    const char* base;
    const char* erro;  // nullptr: accepted
  };
  // A wholly blank address counts as missing, but a leading space is not trimmed and makes the
  // address invalid. The scheme is accepted in upper case, and trailing slashes are allowed.
  const Caso casos[] = {
      {"   ", "tarv: BaseURL é obrigatória"},
      {"", "tarv: BaseURL é obrigatória"},
      {" https://api.x", "tarv: BaseURL inválida: "},
      {"https://api x", "tarv: BaseURL inválida: "},
      {"api.x", "tarv: BaseURL precisa ser http ou https, e é \"\""},
      {"ftp://api.x", "tarv: BaseURL precisa ser http ou https, e é \"ftp\""},
      {"HTTPS://api.x/api/v1", nullptr},
      {"http://127.0.0.1:8080///", nullptr},
  };
  for (const Caso& c : casos) {
    auto r = New(c.base, nullptr, "");
    if (!c.erro) {
      EXPECT_TRUE(r) << c.base << ": " << r.error().mensagem();
      continue;
    }
    ASSERT_FALSE(r) << c.base;
    // rfind with position 0 is a prefix test; the "inválida" cases go on with a reason that the
    // table leaves open.
    EXPECT_EQ(r.error().mensagem().rfind(c.erro, 0), 0u) << c.base << ": " << r.error().mensagem();
  }
}

// A server that records every request and answers with what the test set.
class ClienteTest : public ::testing::Test {
 protected:
  // One request as it arrived. httplib keeps headers in a multimap that ignores case, so cabecalho
  // finds a name in any spelling and quantos counts repeated lines. "<ausente>" tells a missing
  // header from an empty one.
  struct Recebido {
    std::string metodo, alvo, corpo;
    httplib::Headers cabecalhos;
    std::string cabecalho(const std::string& nome) const {
      auto it = cabecalhos.find(nome);
      return it == cabecalhos.end() ? "<ausente>" : it->second;
    }
    std::size_t quantos(const std::string& nome) const { return cabecalhos.count(nome); }
  };

  void SetUp() override {
    // The lock covers just the copy and is released before responder_ runs. A responder may hold
    // its answer for long, and recebido() must not have to wait for it. With no responder_ set,
    // the answer has no body.
    const auto registrar = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> trava(mutex_);
        recebido_ = {req.method, req.target, req.body, req.headers};
      }
      if (responder_) responder_(req, res);
    };
    servidor_->Get(".*", registrar);
    servidor_->Post(".*", registrar);
    servidor_->Delete(".*", registrar);
    servidor_->Put(".*", registrar);
    servidor_->Patch(".*", registrar);
    servidor_.iniciar();
  }

  // A zero prazo does not mean an immediate timeout: the client then uses its default, which
  // FalhaDaCredencialEmbrulhada observes through the token source.
  Client cliente(TokenSource token = StaticToken("tok"), std::string org = "",
                 Duracao prazo = Duracao::zero()) {
    auto c = New(servidor_.url() + "/api/v1", std::move(token), std::move(org), prazo);
    EXPECT_TRUE(c);
    return *c;
  }

  Recebido recebido() {
    // Returns a copy taken under the lock, so a later request cannot change what the test is
    // comparing.
    std::lock_guard<std::mutex> trava(mutex_);
    return recebido_;
  }

  Contexto ctx_;
  std::function<void(const httplib::Request&, httplib::Response&)> responder_;
  std::mutex mutex_;
  Recebido recebido_;
  // Last, so it stops (its handlers done) before the state they write is gone.
  ServidorDeTeste servidor_;
};

TEST_F(ClienteTest, CabecalhosPorOrdemDePrecedencia) {
  responder_ = [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"nome":"x","numero":3,"extra":[1]})", "application/json");
  };
  Client c = cliente(StaticToken("segredo"), "org-do-cliente");
  Coisa coisa;
  // Options are applied in order, so "org-b" replaces "org-a", and both replace the client's own
  // organization. The last option writes to the call's headers directly, giving one name two
  // values.
  Opcoes opcoes{WithOrganization("org-a"), WithOrganization("org-b"), WithIdempotencyKey("cli-1"),
                WithLastEventID("42"), [](Chamada& ch) {
                  ch.cabecalhos["x-extra-coisa"] = {"um", "dois"};
                  ch.cabecalhos["accept"] = {"text/plain"};
                }};
  ASSERT_TRUE(c.chamar(ctx_, "POST", "/coisas", Coisa{"<a&b>", 1}, coisa, opcoes));
  EXPECT_EQ(coisa.Nome, "x");
  EXPECT_EQ(coisa.Numero, 3);
  const Recebido r = recebido();
  EXPECT_EQ(r.metodo, "POST");
  EXPECT_EQ(r.alvo, "/api/v1/coisas");
  EXPECT_EQ(r.corpo, R"({"nome":"\u003ca\u0026b\u003e","numero":1})");
  EXPECT_EQ(r.cabecalho("Content-Type"), "application/json");
  EXPECT_EQ(r.cabecalho("Content-Length"), std::to_string(r.corpo.size()));
  EXPECT_EQ(r.cabecalho("User-Agent"), "tarv-sdk-cpp");
  EXPECT_EQ(r.cabecalho("Authorization"), "Bearer segredo");
  EXPECT_EQ(r.cabecalho("X-Tarv-Organization"), "org-b");
  EXPECT_EQ(r.cabecalho("Idempotency-Key"), "cli-1");
  EXPECT_EQ(r.cabecalho("Last-Event-ID"), "42");
  EXPECT_EQ(r.quantos("X-Extra-Coisa"), 2u);
  // Extra headers are added after the entry point's own.
  EXPECT_EQ(r.quantos("Accept"), 2u);
  EXPECT_EQ(r.cabecalho("Accept"), "application/json");

  // Without options: the client's organization, no key, no event, no body type.
  ASSERT_TRUE(c.chamar(ctx_, "GET", "/coisas", semCorpo, coisa, {}));
  // The same client again: the options of the previous call must not have stayed with it.
  const Recebido g = recebido();
  EXPECT_EQ(g.cabecalho("X-Tarv-Organization"), "org-do-cliente");
  EXPECT_EQ(g.quantos("Idempotency-Key"), 0u);
  EXPECT_EQ(g.quantos("Last-Event-ID"), 0u);
  EXPECT_EQ(g.quantos("Content-Type"), 0u);
  EXPECT_EQ(g.cabecalho("Accept"), "application/json");
}

TEST_F(ClienteTest, SemOrganizacaoNemCredencial) {
  // An empty token is not an error; the call goes out without Authorization. An empty organization
  // is dropped in the same way, and a POST without a body has no Content-Type.
  Client c = cliente([](const Contexto&, Prazo) -> Resultado<std::string> { return ""; });
  Coisa coisa;
  ASSERT_TRUE(c.chamar(ctx_, "POST", "/x", semCorpo, coisa, {WithOrganization("")}));
  const Recebido r = recebido();
  EXPECT_EQ(r.quantos("Authorization"), 0u);
  EXPECT_EQ(r.quantos("X-Tarv-Organization"), 0u);
  EXPECT_EQ(r.quantos("Content-Type"), 0u);

  // A null token source is accepted. The base has no path here, so the target is the call's path
  // alone.
  auto semFonte = New(servidor_.url(), nullptr, "");
  ASSERT_TRUE(semFonte);
  ASSERT_TRUE(semFonte->chamar(ctx_, "GET", "/x", semCorpo, coisa, {}));
  EXPECT_EQ(recebido().quantos("Authorization"), 0u);
  EXPECT_EQ(recebido().alvo, "/x");
}

TEST_F(ClienteTest, FalhaDaCredencialEmbrulhada) {
  Prazo visto;
  Client c = cliente([&](const Contexto&, Prazo prazo) -> Resultado<std::string> {
    // Keeps the deadline the source was given, to be checked after the call.
    visto = prazo;
    return falha(ErrSessaoInvalida);
  });
  Coisa coisa;
  auto r = c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {});
  ASSERT_FALSE(r);
  // The message gains a prefix, but contem still finds the original error inside, so callers can
  // react to an invalid session.
  EXPECT_EQ(r.error().mensagem(), "tarv: credencial indisponível: tarv: a sessão não vale mais");
  EXPECT_TRUE(r.error().contem(ErrSessaoInvalida));
  // The source runs under the call's deadline.
  ASSERT_TRUE(visto);
  // Shows that the default deadline still had more than 25 seconds left after the call failed.
  EXPECT_GT(*visto, Cronometro::now() + 25s);
}

TEST_F(ClienteTest, CaminhoEConsultaComoMontados) {
  Client c = cliente();
  Coisa coisa;
  // Three dots are an ordinary name, not a step in the path, and pass unchanged.
  ASSERT_TRUE(c.chamar(ctx_, "GET", "/projects/...", semCorpo, coisa, {}));
  EXPECT_EQ(recebido().alvo, "/api/v1/projects/...");
  // A segment "." or "..", which a normalising proxy would take as a step, never leaves: the
  // error names it, and the last request is still the one before.
  for (const auto& [caminho, ponto] : {std::pair{"/projects/..", ".."},
                                       {"/projects/.", "."},
                                       {"/users/../access", ".."},
                                       {"/./x", "."}}) {
    // Resolved by a proxy, "/users/../access" would become "/access", and the DELETE would act on
    // another resource.
    auto r = c.chamar(ctx_, "DELETE", caminho, semCorpo, coisa, {});
    ASSERT_FALSE(r) << caminho;
    const auto* id = r.error().como<IdentificadorDePonto>();
    ASSERT_NE(id, nullptr) << caminho;
    EXPECT_EQ(id->Identificador, ponto);
    EXPECT_EQ(recebido().alvo, "/api/v1/projects/...");
  }
  // segmento encodes the slash as %2F, which keeps the identifier in one segment. The query is
  // written in key order, "first" before "q", with a space as "+" in place of the path's %20. A
  // present zero is sent; only an absent value is left out.
  ASSERT_TRUE(c.chamar(ctx_, "GET", "/projects/" + segmento("a b/c"), semCorpo, coisa,
                       {WithQuery("q", "x y"), WithQuery("first", std::optional<int64_t>(0))}));
  EXPECT_EQ(recebido().alvo, "/api/v1/projects/a%20b%2Fc?first=0&q=x+y");
  ASSERT_TRUE(c.chamar(ctx_, "GET", "/p", semCorpo, coisa, {WithQuery("q", std::nullopt)}));
  EXPECT_EQ(recebido().alvo, "/api/v1/p");
  // A header value that would forge others never leaves.
  auto r = c.chamar(ctx_, "GET", "/p", semCorpo, coisa, {WithOrganization("a\r\nX-Mal: 1")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem().rfind("tarv: requisição não pôde ser montada: ", 0), 0u);
}

TEST_F(ClienteTest, RespostasSemConteudoNaoTocamOResultado) {
  // The responder holds status and corpo by reference, so the test changes them between calls,
  // when no request is being answered.
  int status = 204;
  std::string corpo = R"({"nome":"ignorado"})";
  responder_ = [&](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(corpo, "application/json");
  };
  Client c = cliente();
  // Starts with known values, because a result that was cleared or decoded could not be told from
  // an untouched one if it began empty.
  Coisa coisa{"antes", 7};
  ASSERT_TRUE(c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {}));
  EXPECT_EQ(coisa.Nome, "antes");
  status = 200;
  // A body of whitespace alone counts as no content, even with status 200, and is not reported as
  // unreadable JSON.
  corpo = " \r\n\t ";
  auto r = c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {});
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(coisa.Nome, "antes");
  EXPECT_EQ(coisa.Numero, 7);
}

TEST_F(ClienteTest, HtmlNum200EhRespostaIlegivel) {
  std::string html = "<html>";
  while (html.size() < 1000) html += "<p>abc</p>";
  // The loop stops at 1006 bytes, 6 plus 100 times 10, and this cuts the text to 1000. It is well
  // past the 200 bytes that the error may quote.
  html.resize(1000);
  responder_ = [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Request-Id", "req-9");
    res.set_content(html, "text/html");
  };
  Client c = cliente();
  Coisa coisa;
  auto r = c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {});
  ASSERT_FALSE(r);
  const Error* e = r.error().como<Error>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Code, "RESPOSTA_ILEGIVEL");
  EXPECT_EQ(e->Title, "A API respondeu algo que não é o JSON esperado");
  EXPECT_EQ(e->detalhe(), "Status 200. Primeiros 200 bytes: " + html.substr(0, 200));
  EXPECT_EQ(e->Status, 200);
  EXPECT_EQ(e->RequestID, "req-9");
  // Unset is different from false: the error makes no statement about retrying.
  EXPECT_FALSE(e->Retryable.has_value());
  // The underlying cause stays attached to the error shown to the user.
  EXPECT_TRUE(r.error().causa());
}

TEST_F(ClienteTest, PrazoEstouradoAntesDaResposta) {
  // Holds the answer back before any header is sent, which is what makes this a deadline error
  // with a code and not an interrupted body.
  responder_ = [&](const httplib::Request&, httplib::Response&) { servidor_.segurar(); };
  Client c = cliente(StaticToken("t"), "", 1s);
  Coisa coisa;
  const auto inicio = Cronometro::now();
  auto r = c.chamar(ctx_, "DELETE", "/projects/p%201", semCorpo, coisa, {WithQuery("a", "b")});
  EXPECT_LT(Cronometro::now() - inicio, 3s);
  ASSERT_FALSE(r);
  const Error* e = r.error().como<Error>();
  ASSERT_NE(e, nullptr) << r.error().mensagem();
  EXPECT_EQ(e->Code, "PRAZO_ESTOURADO");
  EXPECT_EQ(e->Title, "A API não respondeu a tempo");
  // The detail repeats the path as it was given, still encoded, and leaves out the query "a=b".
  EXPECT_EQ(e->detalhe(), "A chamada DELETE /projects/p%201 passou de 1s.");
  EXPECT_TRUE(e->repetivel());
  // Zero because no answer arrived; the request id is empty for the same reason.
  EXPECT_EQ(e->Status, 0);
  EXPECT_EQ(e->RequestID, "");
  // The deadline and a cancellation both end a wait early, so the error must match the first and
  // not the second.
  EXPECT_TRUE(r.error().contem(ErrPrazoEsgotado));
  EXPECT_FALSE(r.error().contem(ErrCancelado));
}

TEST_F(ClienteTest, CorpoParadoDepoisDosCabecalhos) {
  responder_ = [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
      // Eight bytes open a JSON object and then nothing follows, so the headers have arrived when
      // the deadline ends the wait.
      sink.write("{\"nome\":", 8);
      servidor_.segurar();
      return false;
    });
  };
  Client c = cliente(StaticToken("t"), "", 1s);
  Coisa coisa;
  auto r = c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem().rfind("tarv: resposta interrompida: ", 0), 0u)
      << r.error().mensagem();
  EXPECT_TRUE(r.error().contem(ErrPrazoEsgotado));
  // Once the answer has begun, the same expired deadline is a plain error with no API code, though
  // ErrPrazoEsgotado can still be found in it.
  EXPECT_EQ(r.error().como<Error>(), nullptr);
}

TEST_F(ClienteTest, ServidorFechaNoMeioDoCorpo) {
  responder_ = [](const httplib::Request&, httplib::Response& res) {
    // Announces 500 bytes, writes 12 and returns false, which makes httplib drop the connection.
    // The client must report the cut and not try to decode the fragment.
    res.set_content_provider(500, "application/json",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write("{\"nome\":\"abc", 12);
                               return false;
                             });
  };
  Client c = cliente();
  Coisa coisa;
  auto r = c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem().rfind("tarv: resposta interrompida: ", 0), 0u)
      << r.error().mensagem();
}

TEST_F(ClienteTest, SemPrazoNuncaEstoura) {
  responder_ = [&](const httplib::Request&, httplib::Response& res) {
    // Three times the client's 100ms limit, so a call succeeds only if that limit was lifted or
    // replaced.
    std::this_thread::sleep_for(300ms);
    res.set_content("{}", "application/json");
  };
  Client c = cliente(StaticToken("t"), "", 100ms);
  Coisa coisa;
  EXPECT_TRUE(c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {WithoutTimeout()}));
  // A per-call timeout beats the client's.
  EXPECT_TRUE(c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {[](Chamada& ch) { ch.prazo = 5s; }}));
  // The control case: without an option the client's own limit applies and the call fails.
  EXPECT_FALSE(c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {}));
}

TEST_F(ClienteTest, InterrupcaoDuranteAChamada) {
  responder_ = [&](const httplib::Request&, httplib::Response&) { servidor_.segurar(); };
  Client c = cliente();
  Coisa coisa;
  // Create it on the thread that makes the call and just before it. It watches the thread that
  // built it and cancels the context at the first sleep it sees, so another blocking step in
  // between would be cancelled instead.
  teste::CancelamentoNaEspera cancelamento(ctx_);
  const auto inicio = Cronometro::now();
  auto r = c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {});
  // Measured before terminar, which joins the helper's thread and would add to the time.
  const auto decorrido = Cronometro::now() - inicio;
  // True only if the cancellation came while this thread slept, so a call that returned early
  // cannot pass.
  EXPECT_TRUE(cancelamento.terminar());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrCancelado)) << r.error().mensagem();
  // A cancellation is the caller's own doing and is not dressed as an error from the API.
  EXPECT_EQ(r.error().como<Error>(), nullptr);
  EXPECT_LT(decorrido, testes::PrazoAposInterrupcao);
}

TEST_F(ClienteTest, ChamarSemCorpoDescartaAResposta) {
  responder_ = [](const httplib::Request&, httplib::Response& res) {
    // Large and not JSON: chamarSemCorpo must succeed without trying to decode it.
    res.set_content(std::string(200000, 'x'), "text/plain");
  };
  Client c = cliente();
  EXPECT_TRUE(c.chamarSemCorpo(ctx_, "DELETE", "/a", semCorpo, {}));
  EXPECT_EQ(recebido().quantos("Content-Type"), 0u);
  // The JSON value null is a body of four bytes and brings a Content-Type, unlike semCorpo, which
  // sends neither.
  EXPECT_TRUE(c.chamarSemCorpo(ctx_, "DELETE", "/a", JSONBruto("null"), {}));
  EXPECT_EQ(recebido().corpo, "null");
  EXPECT_EQ(recebido().cabecalho("Content-Type"), "application/json");
}

TEST_F(ClienteTest, FluxoPedeEventosESegueSemPrazo) {
  responder_ = [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
      // Four times the client's 50ms limit. The stream still delivers its events, so the deadline
      // covers the opening and not the reading.
      std::this_thread::sleep_for(200ms);
      const std::string eventos = "id: 1\ndata: um\n\nevent: fim\ndata: {}\n\n";
      sink.write(eventos.data(), eventos.size());
      sink.done();
      return true;
    });
  };
  Client c = cliente(StaticToken("t"), "", 50ms);
  auto fluxo = c.abrirFluxo(ctx_, "GET", "/deployments/d/events/stream", {WithLastEventID("0")});
  ASSERT_TRUE(fluxo) << fluxo.error().mensagem();
  const Recebido r = recebido();
  EXPECT_EQ(r.cabecalho("Accept"), "text/event-stream");
  EXPECT_EQ(r.cabecalho("Last-Event-ID"), "0");
  ASSERT_TRUE(fluxo->Next());
  EXPECT_EQ(fluxo->Event().Data, "um");
  ASSERT_TRUE(fluxo->Next());
  EXPECT_TRUE(fluxo->Event().Fim());
  // The "fim" event is itself delivered, and the end comes on the following call. Err separates a
  // clean end, as here, from a broken stream.
  EXPECT_FALSE(fluxo->Next());
  EXPECT_FALSE(fluxo->Err());
  // The second event has no id, so the id of the first remains the last one seen.
  EXPECT_EQ(fluxo->LastEventID(), "1");
  EXPECT_TRUE(fluxo->Close());
}

// A stream whose answer never starts is bounded by the call's deadline, as any call is.
TEST_F(ClienteTest, FluxoQueNaoComecaEstouraOPrazo) {
  responder_ = [&](const httplib::Request&, httplib::Response&) { servidor_.segurar(); };
  Client c = cliente(StaticToken("t"), "", 200ms);
  const auto inicio = Cronometro::now();
  auto fluxo = c.abrirFluxo(ctx_, "GET", "/deployments/d/events/stream", {});
  // The limit is 200ms; three seconds leaves room for a slow machine and still shows that the wait
  // was cut short.
  EXPECT_LT(Cronometro::now() - inicio, 3s);
  ASSERT_FALSE(fluxo);
  // The same code that an ordinary call gets when no answer begins in time.
  EXPECT_TRUE(temCodigo(fluxo.error(), "PRAZO_ESTOURADO")) << fluxo.error().mensagem();
  EXPECT_TRUE(fluxo.error().contem(ErrPrazoEsgotado));
}

// An answer decoded into a record holds 64 MiB at most; past that the call fails naming the
// limit, without the rest of the body.
TEST_F(ClienteTest, CorpoDoRegistroTemLimite) {
  responder_ = [](const httplib::Request&, httplib::Response& res) {
    // httplib calls the provider again until it finishes or fails, and this one does not finish by
    // itself, so the body has no end. At 64 KiB a piece, 1024 pieces reach the 64 MiB limit.
    // Spaces are valid before a JSON value, so no syntax error can come first. When the client
    // leaves, write fails and the provider stops.
    res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
      static const std::string espacos(64 * 1024, ' ');
      return sink.write(espacos.data(), espacos.size());
    });
  };
  Client c = cliente();
  Coisa coisa;
  auto r = c.chamar(ctx_, "GET", "/x", semCorpo, coisa, {});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrLimiteExcedido));
  EXPECT_EQ(
      r.error().mensagem(),
      "GET \"" + servidor_.url() + "/api/v1/x\": o corpo da resposta passou do limite de 64 MiB");
}

TEST_F(ClienteTest, FluxoComErroNaAbertura) {
  responder_ = [](const httplib::Request&, httplib::Response& res) {
    // An error status at the opening is decoded as an ordinary API error, and the caller gets no
    // stream to read or close.
    res.status = 404;
    res.set_content(R"({"code":"NAO_ACHEI","title":"Não achei"})", "application/json");
  };
  Client c = cliente();
  auto fluxo = c.abrirFluxo(ctx_, "GET", "/x", {});
  ASSERT_FALSE(fluxo);

  EXPECT_TRUE(temCodigo(fluxo.error(), "NAO_ACHEI")) << fluxo.error().mensagem();
}

}  // namespace
}  // namespace tarv

// Placed outside the namespaces, hence the qualified name.
TARV_JSON_REGISTRO(tarv::Coisa);
