// A hostile or broken server end to end: redirects that would carry a body to another origin,
// bodies, event lines and event blocks that never end, streams that stop before their end, and
// a password written into the API address.
#include <fstream>
#include <regex>

#include "plataforma_observada.h"
#include "tarv/json/leitura.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const char* const Pergunta = "cole o token e pressione Enter:\n";
const char* const OrigemDefinida =
    "provedor:      github\n"
    "repositório:   acme/blog\n"
    "referência:    main\n"
    "autenticada:   sim\n";

class TransporteHostil : public PlataformaObservada {
 protected:
  Execucao naOrg(std::vector<std::string> args, Rodada rodada = {}) {
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }

  // A hostile answer for the next request, in the admin endpoint's own query form.
  void hostil(const std::string& consulta) {
    auto r = raiz("POST", "/_plataforma/transporte-hostil?" + consulta);
    ASSERT_EQ(r.status, 200) << r.corpo;
  }
  void falhar(const std::string& consulta) {
    auto r = raiz("POST", "/_plataforma/falhas?" + consulta);
    ASSERT_EQ(r.status, 200) << r.corpo;
  }

  // "http://127.0.0.1:N" of the platform's second listener.
  std::string outraOrigem() {
    auto r = raiz("GET", "/_plataforma/outra-origem");
    EXPECT_EQ(r.status, 200) << r.corpo;
    const std::string chave = "\"raiz\":\"";
    const auto i = r.corpo.find(chave);
    if (i == std::string::npos) return "";
    return r.corpo.substr(i + chave.size(), r.corpo.find('"', i + chave.size()) - i - chave.size());
  }
  // What the second listener received, raw.
  std::string naOutraOrigem() { return raiz("GET", "/_plataforma/outra-origem/requisicoes").corpo; }

  std::string semPorta(std::string texto) {
    const std::string porta = ":" + std::to_string(plataforma().porta());
    for (std::size_t i; (i = texto.find(porta)) != std::string::npos;)
      texto.replace(i, porta.size(), ":P");
    return texto;
  }
};

// A body is not sent to another origin on a 307 or 308: the command fails naming only the origin
// the redirect pointed at, and that origin receives nothing. Within one origin the redirect is
// followed, and a GET still follows to another origin, without the credential.
TEST_F(TransporteHostil, CorpoNaoSaiDaOrigemNumRedirecionamento) {
  const std::string outra = outraOrigem();
  ASSERT_FALSE(outra.empty());
  const std::string fonte = "/api/v1/projects/blog/source";
  for (const char* status : {"307", "308"}) {
    hostil(std::string("tipo=redirecionar&destino=outra&status=") + status + "&caminho=" + fonte);
    auto ex =
        naOrg({"source", "set", "blog", "--provider", "github", "--repo", "acme/blog", "--token"},
              comEntrada(ModoDeEntrada::Texto, "ghp_segredo\n"));
    EXPECT_EQ(ex.saida, "");
    EXPECT_EQ(ex.erro, std::string(Pergunta) + "erro: PUT \"" + plataforma().api() +
                           "/projects/blog/source\": redirecionamento recusado para " + outra +
                           ": um pedido com corpo não sai da sua origem\n");
    EXPECT_EQ(ex.codigo, 1);
  }
  EXPECT_EQ(naOutraOrigem(), "[]");

  hostil("tipo=redirecionar&destino=mesma&status=307&caminho=" + fonte);
  auto mesma =
      naOrg({"source", "set", "blog", "--provider", "github", "--repo", "acme/blog", "--token"},
            comEntrada(ModoDeEntrada::Texto, "ghp_segredo\n"));
  EXPECT_EQ(mesma.saida, OrigemDefinida);
  EXPECT_EQ(mesma.erro, Pergunta);
  EXPECT_EQ(mesma.codigo, 0);
  // The platform saw each refused request, and the followed one twice, the same body each time.
  auto definicoes = requisicoes("PUT");
  ASSERT_EQ(definicoes.size(), 4u);
  for (const auto& d : definicoes) EXPECT_EQ(d.corpo, definicoes[0].corpo);

  hostil("tipo=redirecionar&destino=outra&status=307&caminho=/api/v1/organizations");
  auto get = naOrg({"orgs", "list", "--json"});
  EXPECT_EQ(get.saida, "[]\n");
  EXPECT_EQ(get.erro, "");
  EXPECT_EQ(get.codigo, 0);
  const std::string recebido = naOutraOrigem();
  EXPECT_NE(recebido.find("\"metodo\":\"GET\",\"alvo\":\"/api/v1/organizations\""),
            std::string::npos)
      << recebido;
  EXPECT_EQ(recebido.find("authorization"), std::string::npos) << recebido;
}

// Past another origin a redirect carries only the headers that say nothing of who asks: the
// credential, the organization, the idempotency key of a write and every header the caller
// added stay behind. Within the origin all of them go on.
TEST_F(TransporteHostil, CabecalhosNaoSaemDaOrigemNumRedirecionamento) {
  const std::vector<std::string> proprios = {"-H", "X-Api-Key: chave-secreta",
                                             "-H", "Proxy-Authorization: Basic c2VncmVkbw==",
                                             "-H", "X-Livre: sim"};
  const std::vector<std::string> presos = {"authorization",       "x-api-key",
                                           "proxy-authorization", "x-livre",
                                           "x-tarv-organization", "idempotency-key"};
  struct Caso {
    std::vector<std::string> args;
    std::string metodo;
  };
  const Caso casos[] = {
      {{"api", "organizations", "-H", "Idempotency-Key: minha"}, "GET"},
      {{"api", "-X", "DELETE", "organizations"}, "DELETE"},
  };
  for (const Caso& c : casos) {
    raiz("DELETE", "/_plataforma/outra-origem/requisicoes");
    hostil("tipo=redirecionar&destino=outra&status=307&caminho=/api/v1/organizations");
    auto args = c.args;
    args.insert(args.end(), proprios.begin(), proprios.end());
    auto ex = naOrg(args);
    EXPECT_EQ(ex.saida, "{\"items\":[]}");
    EXPECT_EQ(ex.codigo, 0) << ex.erro;
    // The platform saw all of them, before it redirected.
    const auto antes = requisicoes().back();
    EXPECT_EQ(antes.metodo, c.metodo);
    for (const auto& nome : presos) EXPECT_NE(antes.cabecalho(nome), "") << nome;

    const auto chegou = requisicoesNaOutraOrigem();
    ASSERT_EQ(chegou.size(), 1u);
    EXPECT_EQ(chegou[0].metodo + " " + chegou[0].alvo, c.metodo + " /api/v1/organizations");
    for (const auto& nome : presos) EXPECT_EQ(chegou[0].cabecalho(nome), "") << nome;
    EXPECT_EQ(chegou[0].cabecalho("accept"), "application/json");
    EXPECT_EQ(chegou[0].cabecalho("user-agent"), "tarv-cli");
  }

  hostil("tipo=redirecionar&destino=mesma&status=307&caminho=/api/v1/organizations");
  auto args = casos[0].args;
  args.insert(args.end(), proprios.begin(), proprios.end());
  auto mesma = naOrg(args);
  EXPECT_EQ(mesma.codigo, 0) << mesma.erro;
  const auto seguidas = requisicoes();
  ASSERT_GE(seguidas.size(), 2u);
  for (const auto& nome : presos) EXPECT_NE(seguidas.back().cabecalho(nome), "") << nome;
  EXPECT_EQ(seguidas.back().cabecalho("x-api-key"), "chave-secreta");
}

// Whatever the server sends, memory stays bounded: past the limit the command ends with an
// ordinary error naming the limit and what was read, never an abort.
TEST_F(TransporteHostil, OQueNaoAcabaEsbarraNoLimite) {
  struct Caso {
    std::string hostil;
    std::vector<std::string> args;
    std::string erro;
  };
  const std::string fluxo = plataforma().api() + "/deployments/dep-api-3/events/stream";
  const std::vector<Caso> casos = {
      {"tipo=corpo-sem-fim&caminho=/api/v1/projects/loja",
       {"projects", "get", "loja"},
       "erro: GET \"" + plataforma().api() +
           "/projects/loja\": o corpo da resposta passou do limite de 64 MiB\n"},
      {"tipo=linha-sem-fim&caminho=/api/v1/deployments/",
       {"logs", "dep-api-3", "--follow"},
       "erro: GET \"" + fluxo + "\": uma linha do fluxo de eventos passou do limite de 16 MiB\n"},
      {"tipo=bloco-sem-fim&caminho=/api/v1/deployments/",
       {"logs", "dep-api-3", "--follow"},
       "erro: GET \"" + fluxo + "\": um evento do fluxo passou do limite de 16 MiB\n"},
  };
  for (const Caso& c : casos) {
    hostil(c.hostil);
    auto ex = naOrg(c.args);
    EXPECT_EQ(ex.saida, "") << c.hostil;
    EXPECT_EQ(ex.erro, c.erro) << c.hostil;
    EXPECT_EQ(ex.codigo, 1) << c.hostil;
  }
}

#if !defined(TARV_SANITIZERS)
// The peak memory of refusing an endless body, as /usr/bin/time reports it.
TEST_F(TransporteHostil, CorpoSemFimCabeEm100MiB) {
  hostil("tipo=corpo-sem-fim&caminho=/api/v1/projects/loja");
  DiretorioTemporario dir;
  const std::string medida = (dir.caminho() / "pico").string();
  Pedido p;
  p.programa = "/usr/bin/time";
  p.args = {"-f", "%M", "-o", medida, TARV_BINARIO, "projects", "get", "loja"};
  p.ambiente = {"HOME=" + home().string(),
                "XDG_CONFIG_HOME=" + configuracao().string(),
                "PATH=" + bin().string(),
                "TARV_API_BASE_URL=" + plataforma().api(),
                "TARV_TOKEN=" + plataforma().token(),
                "TARV_ORGANIZATION=org-acme"};
  auto ex = executar(p);
  EXPECT_EQ(ex.codigo, 1) << ex.erro;
  // The last line; a failed command's status comes on the line before it.
  std::ifstream arquivo(medida);
  std::string linha, ultima;
  while (std::getline(arquivo, linha)) ultima = linha;
  ASSERT_FALSE(ultima.empty());
  EXPECT_LT(std::stol(ultima), 100 * 1024);
}
#endif

// An address with a password shows "***" in its place, in errors and in `auth status`.
TEST_F(TransporteHostil, SenhaDoEnderecoNuncaAparece) {
  const std::string comSenha =
      "http://ana:segredo@127.0.0.1:" + std::to_string(plataforma().porta()) + "/api/v1";
  const std::string mostrado =
      "http://ana:***@127.0.0.1:" + std::to_string(plataforma().porta()) + "/api/v1";
  auto status =
      tarvNaPlataforma({"auth", "status"}, comAmbiente({"TARV_API_BASE_URL=" + comSenha}));
  EXPECT_EQ(status.codigo, 0) << status.erro;
  EXPECT_TRUE(status.saida.starts_with("API:          " + mostrado + "\n")) << status.saida;

  falhar("tipo=queda&vezes=0&caminho=/api/v1/projects/loja");
  auto caiu = naOrg({"projects", "get", "loja"}, comAmbiente({"TARV_API_BASE_URL=" + comSenha}));
  EXPECT_EQ(caiu.erro.find("segredo"), std::string::npos) << caiu.erro;
  EXPECT_EQ(tirarRepeticoes(caiu.erro), 3) << caiu.erro;
  EXPECT_TRUE(std::regex_search(
      caiu.erro, std::regex("\n      4 tentativas; requisições: (req_[0-9]+, ){3}req_[0-9]+\n$")))
      << caiu.erro;
  EXPECT_EQ(caiu.saida, "");
  EXPECT_TRUE(caiu.erro.starts_with("erro: tarv: resposta interrompida: GET \"" + mostrado +
                                    "/projects/loja\": transfer closed with "))
      << caiu.erro;
  EXPECT_EQ(caiu.erro.find("segredo"), std::string::npos) << caiu.erro;
  EXPECT_EQ(caiu.codigo, 1);
}

}  // namespace
}  // namespace e2e
