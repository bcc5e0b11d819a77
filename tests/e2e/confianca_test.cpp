// Certificate trust over real HTTPS: the platform's CA, made at its start, is found through
// SSL_CERT_DIR (a hashed directory) or SSL_CERT_FILE (a bundle); without them the system's
// roots are used, which don't hold it. Every refusal is the same message, exit code 1.
#include "cenario.h"

namespace e2e {
namespace {

const char* const Organizacoes =
    "   ID          NOME           PAPEL      ESTADO\n"
    "   org-acme    Acme Comércio  owner      active\n"
    "   org-boreal  Boreal Dados   developer  active\n";

class Confianca : public Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    usarTLS();
  }

  // `tarv orgs` with the variables of `ambiente`, neither trust variable otherwise.
  Execucao orgs(std::vector<std::string> ambiente, const std::string& api = "") {
    std::vector<std::string> tudo{"SSL_CERT_DIR", "SSL_CERT_FILE"};
    if (!api.empty()) tudo.push_back("TARV_API_BASE_URL=" + api);
    tudo.insert(tudo.end(), ambiente.begin(), ambiente.end());
    return tarvNaPlataforma({"orgs"}, comAmbiente(std::move(tudo)));
  }

  std::string recusa(const std::string& api, const std::string& motivo) {
    return "erro: GET \"" + api + "/organizations\": " + motivo + "\n";
  }
};

TEST_F(Confianca, CAAchadaPeloDiretorioOuPeloArquivo) {
  const auto& p = plataforma();
  ASSERT_TRUE(p.pronta()) << p.falha();
  EXPECT_EQ(p.api(), "https://127.0.0.1:" + std::to_string(p.porta()) + "/api/v1");
  for (const std::string& variavel :
       {"SSL_CERT_DIR=" + p.diretorioDaCA(), "SSL_CERT_FILE=" + p.arquivoDaCA()}) {
    auto ex = orgs({variavel});
    EXPECT_EQ(ex.saida, Organizacoes) << variavel;
    EXPECT_EQ(ex.erro, "") << variavel;
    EXPECT_EQ(ex.codigo, 0) << variavel;
  }
}

TEST_F(Confianca, CADesconhecidaRecusada) {
  const auto& p = plataforma();
  ASSERT_TRUE(p.pronta()) << p.falha();
  // Another start, another CA: its hashed directory and bundle don't hold this one's.
  OpcoesDaPlataforma opcoes;
  opcoes.diretorioTLS = (home() / "outra").string();
  PlataformaLocal outra(opcoes);
  ASSERT_TRUE(outra.pronta()) << outra.falha();
  const std::vector<std::vector<std::string>> ambientes = {
      {},  // the system's roots
      {"SSL_CERT_DIR=" + outra.diretorioDaCA()},
      {"SSL_CERT_FILE=" + outra.arquivoDaCA()},
  };
  for (const auto& ambiente : ambientes) {
    auto ex = orgs(ambiente);
    const std::string onde = ambiente.empty() ? "sistema" : ambiente[0];
    EXPECT_EQ(ex.saida, "") << onde;
    EXPECT_EQ(ex.erro,
              recusa(p.api(), "SSL certificate problem: unable to get local issuer certificate"))
        << onde;
    EXPECT_EQ(ex.codigo, 1) << onde;
  }
}

// A trusted CA does not make any name good: the certificate names 127.0.0.1 and localhost.
TEST_F(Confianca, NomeForaDoCertificadoRecusado) {
  opcoesDaPlataforma.extras = {"--endereco", "127.0.0.2"};
  const auto& p = plataforma();
  ASSERT_TRUE(p.pronta()) << p.falha();
  const std::string api = "https://127.0.0.2:" + std::to_string(p.porta()) + "/api/v1";
  auto ex = orgs({"SSL_CERT_DIR=" + p.diretorioDaCA()}, api);
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, recusa(api,
                            "SSL: no alternative certificate subject name matches target host name "
                            "'127.0.0.2'"));
  EXPECT_EQ(ex.codigo, 1);
}

}  // namespace
}  // namespace e2e
