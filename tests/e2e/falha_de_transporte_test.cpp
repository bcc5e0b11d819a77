// A request that reaches no server, told to a person: the first line says what failed (the
// name, the connection, the certificate's authority, the proxy), the next what to look at, and
// libcurl's words follow as they are. Piped, the message is libcurl's alone, as it always was.
#include <regex>

#include "cenario.h"

namespace e2e {
namespace {

// curl counts the milliseconds a connection took; two runs need not agree.
std::string semMilissegundos(const std::string& s) {
  return std::regex_replace(s, std::regex("after [0-9]+ ms"), "after N ms");
}

const std::string kConfiraOEndereco =
    "      Confira o endereço da API: `tarv auth status` mostra o que está em uso.\n";

using FalhaDeTransporte = Cenario;

TEST_F(FalhaDeTransporte, DizOQueFalhouEOQueConferir) {
  struct Caso {
    const char* nome;
    std::vector<std::string> ambiente;
    // The lines before libcurl's, at a terminal.
    std::string palavras;
    // libcurl's line, piped (as today) and at a terminal.
    std::string detalhe;
  };
  const std::string fechada = "http://127.0.0.1:1";
  const std::string recusada =
      "Failed to connect to 127.0.0.1 port 1 after N ms: Couldn't "
      "connect to server";
  const std::string recusadaNa2 = std::regex_replace(recusada, std::regex("port 1"), "port 2");
  const Caso casos[] = {
      {"nome que não resolve",
       {"TARV_API_BASE_URL=https://nao-existe.invalid"},
       "o nome nao-existe.invalid não resolve: ele não existe, ou esta rede não tem DNS.\n" +
           kConfiraOEndereco,
       "GET \"https://nao-existe.invalid/api/v1/organizations\": Could not resolve host: "
       "nao-existe.invalid"},
      {"porta fechada",
       {"TARV_API_BASE_URL=" + fechada},
       "nenhum servidor atendeu em 127.0.0.1: a conexão foi recusada ou não chegou lá.\n" +
           kConfiraOEndereco,
       "GET \"" + fechada + "/api/v1/organizations\": " + recusada},
      {"proxy que não atende",
       {"TARV_API_BASE_URL=https://nao-existe.invalid",
        "HTTPS_PROXY=http://eu:segredo@127.0.0.1:1"},
       "o proxy de HTTPS_PROXY não atendeu.\n"
       "      Confira HTTPS_PROXY=\"http://eu:***@127.0.0.1:1\",\n"
       "      ou ponha nao-existe.invalid em NO_PROXY para ir direto.\n",
       "GET \"https://nao-existe.invalid/api/v1/organizations\": " + recusada},
      // NO_PROXY sends an address past the proxy by itself or by its network, never by its end
      // as a name would be: the proxy's port (2) or the server's (1) is what refused.
      {"proxy não evitado por um fim de endereço",
       {"TARV_API_BASE_URL=" + fechada, "http_proxy=http://127.0.0.1:2", "NO_PROXY=.0.0.1"},
       "o proxy de http_proxy não atendeu.\n"
       "      Confira http_proxy=\"http://127.0.0.1:2\",\n"
       "      ou ponha 127.0.0.1 em NO_PROXY para ir direto.\n",
       "GET \"" + fechada + "/api/v1/organizations\": " + recusadaNa2},
      {"proxy evitado por NO_PROXY",
       {"TARV_API_BASE_URL=" + fechada, "http_proxy=http://127.0.0.1:2", "NO_PROXY=x,127.0.0.0/8"},
       "nenhum servidor atendeu em 127.0.0.1: a conexão foi recusada ou não chegou lá.\n" +
           kConfiraOEndereco,
       "GET \"" + fechada + "/api/v1/organizations\": " + recusada},
  };
  for (const Caso& c : casos) {
    std::vector<std::string> ambiente{"TARV_TOKEN=tok", "TARV_RETRIES=0"};
    ambiente.insert(ambiente.end(), c.ambiente.begin(), c.ambiente.end());
    const auto cano = tarv({"orgs"}, comAmbiente(ambiente));
    EXPECT_EQ(semMilissegundos(cano.erro), "erro: " + c.detalhe + "\n") << c.nome;
    EXPECT_EQ(cano.saida, "") << c.nome;
    EXPECT_EQ(cano.codigo, 1) << c.nome;
    const auto terminal = tarv({"orgs"}, noTerminalSemCor(80, ambiente));
    EXPECT_EQ(semMilissegundos(terminal.erro), "erro: " + c.palavras + "      " + c.detalhe + "\n")
        << c.nome;
    EXPECT_EQ(terminal.saida, "") << c.nome;
    EXPECT_EQ(terminal.codigo, 1) << c.nome;
    // CI is no person, even at a terminal.
    ambiente.push_back("CI=true");
    EXPECT_EQ(semMilissegundos(tarv({"orgs"}, noTerminalSemCor(80, ambiente)).erro),
              semMilissegundos(cano.erro))
        << c.nome;
  }
}

// The platform over TLS with a CA no trust store here holds: the message says where the
// authorities came from, and which variables choose others.
TEST_F(FalhaDeTransporte, CertificadoSemAutoridadeConfiavel) {
  usarTLS();
  const auto& p = plataforma();
  ASSERT_TRUE(p.pronta()) << p.falha();
  OpcoesDaPlataforma opcoes;
  opcoes.diretorioTLS = (home() / "outra").string();
  PlataformaLocal outra(opcoes);
  ASSERT_TRUE(outra.pronta()) << outra.falha();
  const std::string detalhe = "      GET \"" + p.api() +
                              "/organizations\": SSL certificate problem: unable to get local "
                              "issuer certificate\n";
  const std::string semAutoridade =
      "erro: o certificado de 127.0.0.1 não é de uma autoridade em que esta máquina confia.\n";
  struct Caso {
    std::vector<std::string> ambiente;
    std::string origem;
  };
  const Caso casos[] = {
      {{"SSL_CERT_DIR", "SSL_CERT_FILE"},
       "      Valem as autoridades do sistema: aponte SSL_CERT_FILE (um arquivo) ou\n"
       "      SSL_CERT_DIR (um diretório) para a que emitiu o certificado.\n"},
      {{"SSL_CERT_DIR", "SSL_CERT_FILE=" + outra.arquivoDaCA()},
       "      As autoridades vêm de SSL_CERT_FILE=\"" + outra.arquivoDaCA() +
           "\":\n      confira se a que emitiu o certificado está lá.\n"},
      {{"SSL_CERT_DIR=" + outra.diretorioDaCA(), "SSL_CERT_FILE=" + outra.arquivoDaCA()},
       "      As autoridades vêm de SSL_CERT_FILE=\"" + outra.arquivoDaCA() +
           "\" e SSL_CERT_DIR=\"" + outra.diretorioDaCA() +
           "\":\n      confira se a que emitiu o certificado está lá.\n"},
  };
  for (const Caso& c : casos) {
    const auto cano = tarvNaPlataforma({"orgs"}, comAmbiente(c.ambiente));
    EXPECT_EQ(cano.erro, "erro: " + detalhe.substr(6)) << c.origem;
    EXPECT_EQ(cano.codigo, 1);
    const auto terminal = tarvNaPlataforma({"orgs"}, noTerminalSemCor(80, c.ambiente));
    EXPECT_EQ(terminal.erro, semAutoridade + c.origem + detalhe) << c.origem;
    EXPECT_EQ(terminal.codigo, 1);
  }
}

}  // namespace
}  // namespace e2e
