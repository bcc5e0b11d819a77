// Sending a request again: the rule of what may be repeated, Retry-After, the pauses, and the
// client that applies them, over the in-memory network with its pauses recorded.
#include "tarv/http/repeticao.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apoio/rede_em_memoria.h"

namespace tarv {
namespace {

using namespace std::chrono;

TEST(Repeticao, OQuePodeSerRepetido) {
  using D = Desfecho;
  const struct {
    const char* metodo;
    bool chave, renovacao;
    D desfecho;
    int status;
    bool repete;
  } casos[] = {
      // Reads and idempotent writes, after any failure on the way or a turned-away answer.
      {"GET", false, false, D::Perdida, 0, true},
      {"HEAD", false, false, D::Recusada, 503, true},
      {"PUT", false, false, D::Perdida, 0, true},
      {"DELETE", false, false, D::Recusada, 429, true},
      {"GET", false, false, D::NaoSaiu, 0, true},
      // A POST or PATCH only with its key, unless it never reached a server.
      {"POST", true, false, D::Perdida, 0, true},
      {"PATCH", true, false, D::Recusada, 502, true},
      {"POST", false, false, D::Perdida, 0, false},
      {"POST", false, false, D::Recusada, 503, false},
      {"PATCH", false, false, D::Perdida, 0, false},
      {"POST", false, false, D::NaoSaiu, 0, true},
      {"OPTIONS", false, false, D::Perdida, 0, false},
      {"get", false, false, D::Perdida, 0, false},
      // Only 429, 502, 503 and 504 are turned away; every other status is final.
      {"GET", false, false, D::Recusada, 428, false},
      {"GET", false, false, D::Recusada, 430, false},
      {"GET", false, false, D::Recusada, 500, false},
      {"GET", false, false, D::Recusada, 501, false},
      {"GET", false, false, D::Recusada, 505, false},
      {"GET", false, false, D::Final, 0, false},
      // A renewal only when no token can have been issued.
      {"POST", false, true, D::NaoSaiu, 0, true},
      {"POST", false, true, D::Recusada, 429, true},
      {"POST", false, true, D::Recusada, 503, true},
      {"POST", false, true, D::Recusada, 502, false},
      {"POST", false, true, D::Recusada, 504, false},
      {"POST", false, true, D::Perdida, 0, false},
      {"POST", true, true, D::Perdida, 0, false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(podeRepetir(c.metodo, c.chave, c.renovacao, c.desfecho, c.status), c.repete)
        << c.metodo << " chave=" << c.chave << " renovação=" << c.renovacao << " "
        << static_cast<int>(c.desfecho) << " " << c.status;
}

// What the request says of a second sending of it: a key (any case of its name, not empty),
// a start that duplicates nothing, a credential it may issue.
TEST(Repeticao, OQueOPedidoDiz) {
  const auto pedido = [](Cabecalhos c, SegundoEnvio s) {
    PedidoHTTP p;
    p.metodo = "POST";
    p.cabecalhos = std::move(c);
    p.segundoEnvio = s;
    return p;
  };
  const struct {
    PedidoHTTP pedido;
    bool repete;
  } casos[] = {
      {pedido({}, SegundoEnvio::PeloMetodo), false},
      {pedido({{"idempotency-key", "cli-1"}}, SegundoEnvio::PeloMetodo), true},
      {pedido({{"Idempotency-Key", ""}}, SegundoEnvio::PeloMetodo), false},
      {pedido({}, SegundoEnvio::Inofensivo), true},
      {pedido({{"Idempotency-Key", "cli-1"}}, SegundoEnvio::EmiteCredencial), false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(podeRepetir(c.pedido, Desfecho::Perdida, 0), c.repete)
        << static_cast<int>(c.pedido.segundoEnvio);
}

TEST(Repeticao, RetryAfter) {
  // 2026-12-14T12:00:00Z, a Monday.
  const system_clock::time_point agora = sys_days{year{2026} / 12 / 14} + hours{12};
  const struct {
    const char* valor;
    std::optional<seconds> espera;
  } casos[] = {
      {"0", 0s},
      {"2", 2s},
      {"60", 60s},
      {"61", 61s},
      {" 7 ", 7s},
      {"999999999", 999999999s},
      {"99999999999999999999", 999999999s},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"2s", std::nullopt},
      {"abc", std::nullopt},
      // The three date forms; a date already past asks for no wait.
      {"Mon, 14 Dec 2026 12:00:30 GMT", 30s},
      {"Monday, 14-Dec-26 12:01:00 GMT", 60s},
      {"Mon Dec 14 12:00:05 2026", 5s},
      {"Mon Dec  4 12:00:05 2026", 0s},
      {"Mon, 14 Dec 2026 11:00:00 GMT", 0s},
      {"Sun, 06 Nov 1994 08:49:37 GMT", 0s},
      // Malformed dates.
      {"Mon, 32 Dec 2026 12:00:30 GMT", std::nullopt},
      {"Mon, 14 Dez 2026 12:00:30 GMT", std::nullopt},
      {"Mon, 14 Dec 2026 12:00:30 UTC", std::nullopt},
      {"Mon, 14 Dec 2026 24:00:30 GMT", std::nullopt},
      {"Mon, 14 Dec 2026 12:00:30 GMT x", std::nullopt},
      {"Xyz, 14 Dec 2026 12:00:30 GMT", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(lerRetryAfter(c.valor, agora), c.espera) << c.valor;
}

TEST(Repeticao, PausasCrescemAteOitoSegundos) {
  EXPECT_EQ(pausaAntesDaRepeticao(1, 0.0), 0ms);
  EXPECT_EQ(pausaAntesDaRepeticao(1, 0.5), 250ms);
  EXPECT_EQ(pausaAntesDaRepeticao(1, 1.0), 500ms);
  EXPECT_EQ(pausaAntesDaRepeticao(2, 1.0), 1000ms);
  EXPECT_EQ(pausaAntesDaRepeticao(4, 1.0), 4000ms);
  EXPECT_EQ(pausaAntesDaRepeticao(5, 1.0), 8000ms);
  EXPECT_EQ(pausaAntesDaRepeticao(6, 1.0), 8000ms);
  EXPECT_EQ(pausaAntesDaRepeticao(1000, 0.25), 2000ms);
}

Resultado<RespostaHTTP> resposta(int status, std::string corpo = "{}", Cabecalhos extra = {}) {
  Cabecalhos c = {{"Content-Type", "application/json"}};
  c.insert(c.end(), extra.begin(), extra.end());
  return respostaEmMemoria(status, std::move(c), {std::move(corpo)});
}

// A body that breaks after `antes` bytes, as a connection reset in the middle would.
class CorpoCortado final : public OrigemDaResposta {
 public:
  explicit CorpoCortado(std::string antes) : antes_(std::move(antes)) {}
  int status() const override { return 200; }
  const Cabecalhos& cabecalhos() const override { return cabecalhos_; }
  void antesDeEsperar(std::function<void()>) override {}
  Resultado<std::size_t> ler(char* destino, std::size_t n) override {
    if (lido_ == antes_.size())
      return falha(Erro::comCausa("tarv: GET \"x\": transfer closed", ErrConexaoPerdida));
    const std::size_t k = std::min(n, antes_.size() - lido_);
    antes_.copy(destino, k, lido_);
    lido_ += k;
    return k;
  }

 private:
  std::string antes_;
  std::size_t lido_ = 0;
  Cabecalhos cabecalhos_;
};

const Erro ErrResetada = Erro::comCausa("tarv: reset", ErrConexaoPerdida);
const Erro ErrRecusada = Erro::comCausa("tarv: connection refused", ErrSemConexao);

class ClienteQueRepeteTest : public ::testing::Test {
 protected:
  // The n-th request (from 0) is answered by `respostas[n]`; past the list, by the last.
  void responder(std::vector<std::function<Resultado<RespostaHTTP>()>> respostas) {
    respostas_ = std::move(respostas);
  }

  Resultado<RespostaHTTP> enviar(std::string metodo, Cabecalhos cabecalhos = {},
                                 bool renovacao = false) {
    auto rede = std::make_shared<teste::RedeEmMemoria>([this](const PedidoHTTP&) {
      const std::size_t n = std::min(enviados_++, respostas_.size() - 1);
      return respostas_[n]();
    });
    Repeticao r;
    r.repeticoes = repeticoes_;
    r.pausar = [this](const Contexto& ctx, milliseconds d) -> Resultado<void> {
      pausas_.push_back(d);
      agora_ += d;
      if (cancelarNaPausa_) ctx.cancelar();
      return ctx.verificar();
    };
    r.avisar = [this](const AvisoDeRepeticao& a) { avisos_.push_back(a); };
    r.sortear = [] { return 1.0; };
    r.cronometro = [this] { return agora_; };
    r.relogio = [] { return system_clock::time_point(seconds(1797249600)); };
    ClienteQueRepete cliente(rede, std::move(r));
    PedidoHTTP p;
    p.metodo = std::move(metodo);
    p.url = "http://api.teste/api/v1/x";
    p.cabecalhos = std::move(cabecalhos);
    p.cabecalhos.push_back({"Accept", "application/json"});
    p.prazoDaTentativa = 30s;
    p.limite = limite_;
    if (renovacao) p.segundoEnvio = SegundoEnvio::EmiteCredencial;
    return cliente.enviar(ctx_, agora_ + 30s, std::move(p));
  }

  static std::string corpo(RespostaHTTP& r) {
    std::string c;
    EXPECT_TRUE(r.lerAte(c));
    return c;
  }

  Contexto ctx_;
  std::vector<std::function<Resultado<RespostaHTTP>()>> respostas_;
  std::size_t enviados_ = 0;
  int repeticoes_ = kRepeticoesPadrao;
  Prazo limite_;
  bool cancelarNaPausa_ = false;
  std::vector<milliseconds> pausas_;
  std::vector<AvisoDeRepeticao> avisos_;
  Cronometro::time_point agora_{};
};

TEST_F(ClienteQueRepeteTest, RepeteAteDarCerto) {
  responder({[] {
               return resposta(503, "", {{"X-Request-Id", "r1"}});
             },
             [] { return falha(ErrResetada); }, [] { return resposta(200, R"({"ok":1})"); }});
  auto r = enviar("GET");
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(corpo(*r), R"({"ok":1})");
  EXPECT_EQ(enviados_, 3u);
  EXPECT_EQ(pausas_, (std::vector<milliseconds>{500ms, 1000ms}));
  ASSERT_EQ(avisos_.size(), 2u);
  EXPECT_EQ(avisos_[0].desfecho, Desfecho::Recusada);
  EXPECT_EQ(avisos_[0].status, 503);
  EXPECT_EQ(avisos_[0].proxima, 2);
  EXPECT_EQ(avisos_[0].tentativas, 4);
  EXPECT_EQ(avisos_[1].desfecho, Desfecho::Perdida);
  EXPECT_EQ(avisos_[1].proxima, 3);
  ASSERT_TRUE(r->tentativas());
  EXPECT_EQ(r->tentativas()->feitas, 3);
  EXPECT_EQ(r->tentativas()->requisicoes, std::vector<std::string>{"r1"});
}

// Every attempt failed: the last answer, or the last error, with the attempts it took.
TEST_F(ClienteQueRepeteTest, TodasFalharam) {
  int n = 0;
  responder({[&] { return resposta(502, "", {{"X-Request-Id", "r" + std::to_string(++n)}}); }});
  auto r = enviar("PUT");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status(), 502);
  EXPECT_EQ(enviados_, 4u);
  EXPECT_EQ(pausas_, (std::vector<milliseconds>{500ms, 1000ms, 2000ms}));
  ASSERT_TRUE(r->tentativas());
  EXPECT_EQ(r->tentativas()->feitas, 4);
  EXPECT_EQ(r->tentativas()->requisicoes, (std::vector<std::string>{"r1", "r2", "r3", "r4"}));

  enviados_ = 0;
  responder({[] { return falha(ErrRecusada); }});
  auto e = enviar("POST");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().mensagem(), "tarv: connection refused");
  EXPECT_TRUE(e.error().contem(ErrSemConexao));
  ASSERT_NE(e.error().como<Tentativas>(), nullptr);
  EXPECT_EQ(e.error().como<Tentativas>()->feitas, 4);
  EXPECT_TRUE(e.error().como<Tentativas>()->requisicoes.empty());
}

// A POST without a key that may have reached the platform is sent once; so is any request
// under TARV_RETRIES=0, and a final answer.
TEST_F(ClienteQueRepeteTest, UmaVezSo) {
  responder({[] { return falha(ErrResetada); }});
  auto r = enviar("POST");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(), "tarv: reset");
  EXPECT_EQ(r.error().como<Tentativas>(), nullptr);
  EXPECT_EQ(enviados_, 1u);

  enviados_ = 0;
  responder({[] { return resposta(404); }});
  ASSERT_EQ(enviar("GET")->status(), 404);
  EXPECT_EQ(enviados_, 1u);

  enviados_ = 0;
  repeticoes_ = 0;
  responder({[] { return resposta(503); }});
  auto sem = enviar("GET");
  ASSERT_TRUE(sem);
  EXPECT_EQ(sem->status(), 503);
  EXPECT_FALSE(sem->tentativas());
  EXPECT_EQ(enviados_, 1u);
  EXPECT_TRUE(pausas_.empty());

  // With its key, the same POST is sent again.
  enviados_ = 0;
  repeticoes_ = kRepeticoesPadrao;
  responder({[] { return falha(ErrResetada); }, [] { return resposta(201); }});
  EXPECT_EQ(enviar("POST", {{"Idempotency-Key", "cli-1"}})->status(), 201);
  EXPECT_EQ(enviados_, 2u);
}

// A renewal is sent again only when no token can have been issued.
TEST_F(ClienteQueRepeteTest, RenovacaoNaoEhRepetidaAsCegas) {
  for (const auto& [resp, vezes] :
       std::vector<std::pair<std::function<Resultado<RespostaHTTP>()>, std::size_t>>{
           {[] { return falha(ErrResetada); }, 1},
           {[] { return resposta(502); }, 1},
           {[] { return resposta(503); }, 4},
           {[] { return falha(ErrRecusada); }, 4}}) {
    enviados_ = 0;
    responder({resp});
    (void)enviar("POST", {}, /*renovacao=*/true);
    EXPECT_EQ(enviados_, vezes);
  }
}

// An answer cut short is asked again; a cut that every attempt met stays the error at the
// end of the body, with the attempts it took.
TEST_F(ClienteQueRepeteTest, RespostaCortadaEhPedidaDeNovo) {
  const auto cortada = [] {
    return Resultado<RespostaHTTP>(RespostaHTTP(std::make_unique<CorpoCortado>(R"({"a":)")));
  };
  responder({cortada, [] { return resposta(200, R"({"a":1})"); }});
  auto r = enviar("GET");
  ASSERT_TRUE(r);
  EXPECT_EQ(corpo(*r), R"({"a":1})");
  EXPECT_EQ(enviados_, 2u);

  enviados_ = 0;
  responder({cortada});
  r = enviar("GET");
  ASSERT_TRUE(r);
  std::string c;
  auto lido = r->lerAte(c);
  EXPECT_EQ(c, R"({"a":)");
  ASSERT_FALSE(lido);
  EXPECT_EQ(lido.error().mensagem(), "tarv: GET \"x\": transfer closed");
  ASSERT_NE(lido.error().como<Tentativas>(), nullptr);
  EXPECT_EQ(lido.error().como<Tentativas>()->feitas, 4);
}

TEST_F(ClienteQueRepeteTest, RetryAfterAteUmMinuto) {
  for (const char* valor : {"2", "60"}) {
    enviados_ = 0;
    pausas_.clear();
    responder({[&] {
                 return resposta(429, "", {{"Retry-After", valor}});
               },
               [] { return resposta(200); }});
    ASSERT_EQ(enviar("GET")->status(), 200);
    EXPECT_EQ(pausas_, std::vector<milliseconds>{seconds(std::stoi(valor))}) << valor;
  }
  // Past a minute, no wait at all: the answer says how long the platform asked for.
  enviados_ = 0;
  pausas_.clear();
  responder({[] { return resposta(503, "", {{"Retry-After", "61"}}); }});
  auto r = enviar("GET");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status(), 503);
  EXPECT_EQ(enviados_, 1u);
  EXPECT_TRUE(pausas_.empty());
  ASSERT_TRUE(r->tentativas());
  EXPECT_EQ(r->tentativas()->esperaRecusada, 61s);
  EXPECT_EQ(r->tentativas()->feitas, 1);
}

// A pause that would reach the caller's bound is not taken; an interrupt during one ends it.
TEST_F(ClienteQueRepeteTest, LimiteEInterrupcao) {
  limite_ = agora_ + 1500ms;
  responder({[] { return resposta(503); }});
  auto r = enviar("GET");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status(), 503);
  // 500 ms fits, 1 s more would end at the bound.
  EXPECT_EQ(pausas_, std::vector<milliseconds>{500ms});
  EXPECT_EQ(enviados_, 2u);

  limite_.reset();
  enviados_ = 0;
  pausas_.clear();
  cancelarNaPausa_ = true;
  auto c = enviar("GET");
  ASSERT_FALSE(c);
  EXPECT_TRUE(c.error().contem(ErrCancelado));
  EXPECT_EQ(enviados_, 1u);
}

}  // namespace
}  // namespace tarv
