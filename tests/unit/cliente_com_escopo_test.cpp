#include <gtest/gtest.h>

#include <sstream>

#include "cli/cliente_com_escopo.h"
#include "servidor_de_teste.h"
#include "tarv/http/erros_api.h"
#include "tarv/http/repeticao.h"

namespace tarv::cli {
namespace {

const char* const kSemCredencial =
    "nenhuma credencial configurada.\n      Rode `tarv auth login`, ou defina TARV_TOKEN.";
const char* const kSemOrganizacao =
    "nenhuma organização em escopo.\n"
    "      Rode `tarv orgs list` para ver as suas e `tarv orgs use <id>` para escolher.";

class ClienteDeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs on the server's side, so the fields are written under the mutex. Status 204 gives the
    // client no body to decode.
    servidor_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> trava(mutex_);
      alvo_ = req.target;
      autorizacao_ = req.get_header_value("Authorization");
      organizacao_ = req.get_header_value("X-Tarv-Organization");
      agente_ = req.get_header_value("User-Agent");
      idempotencia_ = req.get_header_value("Idempotency-Key");
      res.status = 204;
    });
    servidor_.iniciar();
  }

  // The address ends in "/" and has no API path; the target "/api/v1/x" seen by the tests shows
  // that clienteDe settles both.
  Config config(std::string token, std::string doAmbiente, std::string org = "") {
    Config cfg;
    cfg.BaseURL = servidor_.url() + "/";
    cfg.Token = std::move(token);
    cfg.tokenDoAmbiente = std::move(doAmbiente);
    cfg.Organization = std::move(org);
    return cfg;
  }

  // TRY returns clienteDe's error at once, so a refused client and a failed request reach the test
  // in the same form.
  Resultado<void> chamar(const Config& cfg, const Opcoes& opcoes = {}) {
    TRY(cliente, clienteDe(ctx_, amb_, cfg));
    return cliente.chamarSemCorpo(ctx_, "GET", "/x", semCorpo, opcoes);
  }

  Contexto ctx_;
  std::ostringstream saida_, erro_;
  // Holds pointers to saida_ and erro_, which are therefore declared before it and outlive it.
  Execucao amb_ = [this] {
    Execucao a;
    a.Saida = &saida_;
    a.SaidaDeErro = &erro_;
    a.Rede = std::make_shared<tarv::ClienteCurl>();
    return a;
  }();
  std::mutex mutex_;
  std::string alvo_, autorizacao_, organizacao_, agente_, idempotencia_;
  // Last, so it stops (its handlers done) before the state they write is gone.
  teste::ServidorDeTeste servidor_;
};

TEST_F(ClienteDeTest, CredencialPorPrecedencia) {
  // With both credentials present the environment's wins. Below, with that one empty, the pasted
  // token is used without its surrounding spaces.
  ASSERT_TRUE(chamar(config(" colado ", "do-ambiente", "org-1")));
  EXPECT_EQ(autorizacao_, "Bearer do-ambiente");
  EXPECT_EQ(alvo_, "/api/v1/x");
  EXPECT_EQ(agente_, "tarv-cli");
  EXPECT_EQ(organizacao_, "org-1");

  ASSERT_TRUE(chamar(config(" colado ", "")));
  EXPECT_EQ(autorizacao_, "Bearer colado");
  EXPECT_EQ(organizacao_, "");
}

TEST_F(ClienteDeTest, SemCredencialFalhaAntesDaRede) {
  // A marker: the handler would replace it with the request's target.
  alvo_ = "nenhuma";
  for (const char* colado : {"", "  \t "}) {
    auto r = chamar(config(colado, ""));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), kSemCredencial);
  }
  EXPECT_EQ(alvo_, "nenhuma");
}

TEST_F(ClienteDeTest, EnderecoEmBranco) {
  Config cfg = config("t", "");
  // A blank address gets the command line's own advice, while a wrong scheme gets the library's
  // message, told apart by its "tarv: " prefix.
  cfg.BaseURL = "  ";
  auto r = clienteDe(ctx_, amb_, cfg);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(),
            std::string("o endereço da API está vazio.\n"
                        "      Apague TARV_API_BASE_URL do ambiente para usar o padrão (") +
                TARV_API_PADRAO +
                "),\n"
                "      ou aponte uma instalação com `tarv auth login --api <url>`.");
  cfg.BaseURL = "ftp://x";
  r = clienteDe(ctx_, amb_, cfg);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(), "tarv: BaseURL precisa ser http ou https, e é \"ftp\"");
}

TEST_F(ClienteDeTest, OrganizacaoExigida) {
  auto org = exigirOrganizacao(config("t", "", " org-com-espacos "));
  ASSERT_TRUE(org);
  // The option made from the first configuration wins over "padrao", the organization of the
  // client itself.
  ASSERT_TRUE(chamar(config("t", "", "padrao"), {*org}));
  EXPECT_EQ(organizacao_, "org-com-espacos");  // the server trims header values itself
  for (const char* vazia : {"", "   "}) {
    auto r = exigirOrganizacao(config("t", "", vazia));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem(), kSemOrganizacao);
  }
}

TEST_F(ClienteDeTest, ClienteComEscopoReclamaPrimeiroDaCredencial) {
  teste::DiretorioTemporario dir;
  const std::string arquivo = (dir.caminho() / "config.json").string();
  // The settings file sits in a new directory and is not written by the test, so the credential
  // and organization can come only from the variables given here.
  amb_.Variaveis = {{"TARV_CONFIG", arquivo}, {"TARV_API_BASE_URL", servidor_.url()}};
  auto r = clienteComEscopo(ctx_, amb_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(), kSemCredencial);

  // Each step supplies just what the previous error asked for, which fixes the order of the
  // checks: credential first, organization second.
  amb_.Variaveis.definir("TARV_TOKEN", "t");
  r = clienteComEscopo(ctx_, amb_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(), kSemOrganizacao);

  amb_.Variaveis.definir("TARV_ORGANIZATION", "org-9");
  r = clienteComEscopo(ctx_, amb_);
  ASSERT_TRUE(r) << r.error().mensagem();
  EXPECT_EQ(r->OrganizacaoID, "org-9");
  ASSERT_TRUE(
      r->Cliente.chamarSemCorpo(ctx_, "GET", "/y", semCorpo, comIdempotencia(r->Organizacao)));
  EXPECT_EQ(organizacao_, "org-9");
  EXPECT_EQ(alvo_, "/api/v1/y");
  // "cli-" and 32 more characters make 36.
  EXPECT_EQ(idempotencia_.size(), 36u);
  EXPECT_EQ(idempotencia_.rfind("cli-", 0), 0u);
  const std::string primeira = idempotencia_;
  ASSERT_TRUE(
      r->Cliente.chamarSemCorpo(ctx_, "GET", "/y", semCorpo, comIdempotencia(r->Organizacao)));
  // Options built by a separate comIdempotencia call carry a different key, even for the same
  // method and path.
  EXPECT_NE(idempotencia_, primeira);
}

// Only a run given a network reaches one: without it, the client is refused before any
// request, with an error of its own.
TEST_F(ClienteDeTest, SemRedeNaoHaCliente) {
  alvo_ = "nenhuma";
  amb_.Rede = nullptr;
  auto r = chamar(config("t", ""));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrSemRede);
  EXPECT_EQ(r.error().mensagem(), "esta execução não tem rede");
  EXPECT_EQ(alvo_, "nenhuma");

  Config cfg = config("t", "");
  EXPECT_EQ(recursosDaExecucao(ctx_, amb_, cfg).error(), ErrSemRede);
  const auto rede = std::make_shared<tarv::ClienteCurl>();
  amb_.Rede = rede;
  auto recursos = recursosDaExecucao(ctx_, amb_, cfg);
  ASSERT_TRUE(recursos);
  // The run's network, through which a failed request may be sent again.
  EXPECT_NE(dynamic_cast<const tarv::ClienteQueRepete*>(recursos->http.get()), nullptr);
  ASSERT_TRUE(chamar(cfg));
  EXPECT_EQ(alvo_, "/api/v1/x");
}

TEST(Idempotencia, Chave) {
  const std::string a = chaveDeIdempotencia(), b = chaveDeIdempotencia();
  ASSERT_EQ(a.size(), 36u);
  EXPECT_TRUE(a.starts_with("cli-"));
  // Searches from position 4, past the prefix: the remaining 32 characters must be lower-case
  // hexadecimal.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 4), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tarv::cli
