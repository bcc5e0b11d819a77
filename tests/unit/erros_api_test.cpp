#include "tarv/http/erros_api.h"

#include <gtest/gtest.h>

#include "servidor_de_teste.h"
#include "tarv/http/cliente.h"

namespace tarv {
namespace {

struct Resposta {
  int status;
  std::string tipo;  // empty: no Content-Type
  std::string corpo;
  std::string idNoCabecalho;
};

// The error that a GET answered with `r` turns into.
class ErroDaRespostaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    servidor_->Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      res.status = atual_.status;
      if (!atual_.idNoCabecalho.empty()) res.set_header("X-Request-Id", atual_.idNoCabecalho);
      if (!atual_.tipo.empty()) res.set_header("Content-Type", atual_.tipo);
      res.body = atual_.corpo;
    });
    servidor_.iniciar();
  }

  Error erroDe(Resposta r) {
    atual_ = std::move(r);
    auto cliente = New(servidor_.url(), nullptr, "");
    EXPECT_TRUE(cliente);
    auto chamada = cliente->chamarSemCorpo(ctx_, "GET", "/x", semCorpo, {});
    EXPECT_FALSE(chamada);
    if (chamada) return {};
    const Error* e = chamada.error().como<Error>();
    EXPECT_NE(e, nullptr) << chamada.error().mensagem();
    EXPECT_EQ(chamada.error().mensagem(), e ? e->texto() : "");
    return e ? *e : Error{};
  }

  Contexto ctx_;
  Resposta atual_;
  // Last, so it stops (its handlers done) before the state they write is gone.
  teste::ServidorDeTeste servidor_;
};

TEST_F(ErroDaRespostaTest, ProblemaEmJSON) {
  const std::string completo = R"({
    "code": "VALIDACAO", "title": "Dados inválidos", "detail": "Veja os campos.",
    "action": "Corrija e tente de novo.", "operation_id": "op-1", "request_id": "do-corpo",
    "retryable": false, "help": "https://ajuda", "desconhecida": {"x": [1]},
    "fields": [{"field": "name", "message": "obrigatório"}, {"field": "slug", "message": "curto"}]
  })";
  Error e = erroDe({422, "application/json; charset=utf-8", completo, "do-cabecalho"});
  EXPECT_EQ(e.Code, "VALIDACAO");
  EXPECT_EQ(e.Title, "Dados inválidos");
  EXPECT_EQ(e.detalhe(), "Veja os campos.");
  EXPECT_EQ(e.acao(), "Corrija e tente de novo.");
  EXPECT_EQ(e.idDaOperacao(), "op-1");
  EXPECT_EQ(e.Retryable, std::optional<bool>(false));
  ASSERT_EQ(e.camposInvalidos().size(), 2u);
  EXPECT_EQ(e.camposInvalidos()[1].Field, "slug");
  EXPECT_EQ(e.Status, 422);
  EXPECT_EQ(e.RequestID, "do-corpo");
  EXPECT_EQ(e.texto(), "VALIDACAO: Dados inválidos — Veja os campos. (request do-corpo)");

  e = erroDe({409, "application/json", R"({"code":"C","title":"T","request_id":""})", "h"});
  EXPECT_EQ(e.RequestID, "h");
  EXPECT_FALSE(e.Retryable.has_value());
  EXPECT_FALSE(e.repetivel());
  EXPECT_EQ(e.texto(), "C: T (request h)");

  e = erroDe({400, "application/json", R"({"code":"C","title":"T"})", ""});
  EXPECT_EQ(e.texto(), "C: T");
}

TEST_F(ErroDaRespostaTest, OutrosCasosViramHTTP) {
  struct Caso {
    Resposta resposta;
    std::string detalhe;
    bool repetivel;
  };
  const std::string semTitulo = R"({"code":"C","title":""})";
  const Caso casos[] = {
      {{404, "", "", ""}, "Sem corpo.", false},
      {{500, "text/plain", "   ", ""}, "   ", false},
      {{503, "text/html", "<html>fora</html>", ""}, "<html>fora</html>", true},
      {{429, "application/json", semTitulo, ""}, semTitulo, true},
      {{502, "APPLICATION/JSON", R"({"code":"C","title":"T"})", ""},
       R"({"code":"C","title":"T"})",
       true},
      {{504, "application/problem+json", R"({"code":"C","title":"T"})", ""},
       R"({"code":"C","title":"T"})",
       true},
      {{400, "application/json", R"({"code":"C","title":"T")", ""},
       R"({"code":"C","title":"T")",
       false},
      {{418, "application/json", "", ""}, "Sem corpo.", false},
  };
  for (const Caso& c : casos) {
    const int status = c.resposta.status;
    const Error e = erroDe(c.resposta);
    EXPECT_EQ(e.Code, "HTTP_" + std::to_string(status));
    EXPECT_EQ(e.Title, "A API respondeu " + std::to_string(status));
    EXPECT_EQ(e.detalhe(), c.detalhe) << status;
    ASSERT_TRUE(e.Retryable.has_value()) << status;
    EXPECT_EQ(*e.Retryable, c.repetivel) << status;
    EXPECT_EQ(e.Status, status);
  }
  const Error e = erroDe({404, "", "", "r1"});
  EXPECT_EQ(e.texto(), "HTTP_404: A API respondeu 404 — Sem corpo. (request r1)");
  EXPECT_EQ(e.RequestID, "r1");
}

TEST_F(ErroDaRespostaTest, CorpoLongoCortado) {
  std::string longo(2000, 'a');
  EXPECT_EQ(erroDe({500, "text/plain", longo, ""}).detalhe(), std::string(500, 'a'));
  // A JSON problem beyond 1 MiB is cut short, so it no longer decodes.
  const std::string enorme =
      R"({"code":"C","title":"T","detail":")" + std::string(1024 * 1024, 'x') + R"("})";
  const Error e = erroDe({500, "application/json", enorme, ""});
  EXPECT_EQ(e.Code, "HTTP_500");
  EXPECT_EQ(e.detalhe(), enorme.substr(0, 500));
}

TEST(Error, IsPeloCodigoAtravesDaCadeia) {
  Error e404;
  e404.Code = "HTTP_404";
  e404.Title = "um";
  Error e409;
  e409.Code = "HTTP_409";
  Error outro404;
  outro404.Code = "HTTP_404";
  outro404.Title = "outro título";
  outro404.Status = 404;

  const Erro embrulhado = Erro::embrulhar(Erro::embrulhar(erroDaAPI(e404), "meio: "), "fora: ");
  EXPECT_TRUE(outro404.Is(embrulhado));
  EXPECT_FALSE(e409.Is(embrulhado));
  EXPECT_TRUE(temCodigo(embrulhado, "HTTP_404"));
  EXPECT_FALSE(temCodigo(Erro::novo("HTTP_404"), "HTTP_404"));
  // Records deeper in the chain count too, not only the first.
  const Erro dois = erroDaAPI(e409, erroDaAPI(e404));
  EXPECT_TRUE(temCodigo(dois, "HTTP_404"));
  EXPECT_TRUE(temCodigo(dois, "HTTP_409"));
  ASSERT_TRUE(dois.causa());
  EXPECT_EQ(dois.causa()->como<Error>()->Code, "HTTP_404");
}

}  // namespace
}  // namespace tarv
