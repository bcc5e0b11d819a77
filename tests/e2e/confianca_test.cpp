// Certificate trust over real HTTPS: the platform's CA, made at its start, is found through
// SSL_CERT_DIR (a hashed directory) or SSL_CERT_FILE (a bundle); without them the system's
// roots are used, which don't hold it. Every refusal is the same message, exit code 1.
#include <filesystem>
#include <fstream>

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

// Without variables, the system's store decides: looked up by hash in its directory when that
// directory has hash names, so its bundle of every root is never parsed; else libcurl's default
// bundle, as before. Each run sees a store of the test's own at the system's place, mounted in
// a mount namespace of its own; where no namespace can be made, there is nothing to look at.
TEST_F(Confianca, RaizesDoSistemaPeloDiretorioDeHashes) {
  namespace fs = std::filesystem;
  const auto& p = plataforma();
  ASSERT_TRUE(p.pronta()) << p.falha();
  const fs::path sistema = "/etc/ssl/certs";
  if (!fs::is_directory(sistema)) GTEST_SKIP() << sistema << " não existe";

  OpcoesDaPlataforma opcoes;
  opcoes.diretorioTLS = (home() / "outra").string();
  PlataformaLocal outra(opcoes);
  ASSERT_TRUE(outra.pronta()) << outra.falha();
  // A bundle that cannot be read as certificates: reading it at all fails the call.
  const std::string estragado =
      "-----BEGIN CERTIFICATE-----\nnão é um certificado\n-----END CERTIFICATE-----\n";
  const auto loja = [&](const std::string& nome, const fs::path& hashes,
                        const std::string& pacote) {
    const fs::path d = home() / nome;
    fs::create_directories(d);
    if (!hashes.empty())
      for (const auto& e : fs::directory_iterator(hashes))
        fs::copy_file(e.path(), d / e.path().filename());
    std::ofstream(d / "ca-certificates.crt") << pacote;
    return d.string();
  };
  const auto rodar = [&](const std::string& montada) {
    Rodada r = comAmbiente({"SSL_CERT_DIR", "SSL_CERT_FILE"});
    r.envoltorio = {"/usr/bin/unshare",
                    "-m",
                    "/bin/sh",
                    "-c",
                    "/bin/mount --bind \"$0\" /etc/ssl/certs && exec \"$@\"",
                    montada};
    return tarvNaPlataforma({"orgs"}, std::move(r));
  };
  std::ifstream lido(p.arquivoDaCA());
  const std::string ca{std::istreambuf_iterator<char>(lido), {}};

  const auto sonda = rodar(loja("sonda", {}, ca));
  if (sonda.erro.find("unshare") != std::string::npos ||
      sonda.erro.find("mount") != std::string::npos)
    GTEST_SKIP() << "sem namespace de montagem: " << sonda.erro;

  struct Caso {
    std::string nome;
    fs::path hashes;
    std::string pacote;
    bool aceita;
  };
  const std::vector<Caso> casos = {
      {"hashes-sem-pacote", p.diretorioDaCA(), estragado, true},
      {"so-pacote", {}, ca, true},
      // Hash names present: they are the store, and the bundle beside them is not read.
      {"hashes-de-outra", outra.diretorioDaCA(), ca, false},
  };
  for (const auto& c : casos) {
    auto ex = rodar(loja(c.nome, c.hashes, c.pacote));
    EXPECT_EQ(ex.saida, c.aceita ? Organizacoes : "") << c.nome;
    EXPECT_EQ(ex.erro, c.aceita ? ""
                                : recusa(p.api(),
                                         "SSL certificate problem: unable to get "
                                         "local issuer certificate"))
        << c.nome;
    EXPECT_EQ(ex.codigo, c.aceita ? 0 : 1) << c.nome;
  }
}

}  // namespace
}  // namespace e2e
