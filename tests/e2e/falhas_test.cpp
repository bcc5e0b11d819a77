// The platform's numbered faults (a script of request numbers, a rate from a seed), what an
// idempotency key holds under each of them, the Retry-After of every 429, and the
// fault-injecting proxy that applies the same faults in front of the platform.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "api_direta.h"
#include "proxy_local.h"
#include "tarv/http/problema.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/projetos.h"
#include "tarv/registros/usuarios.h"

namespace e2e {
namespace {

using tarv::Problem;

// How a transfer ends when the connection is reset, closed before any answer, or cut short.
const std::string Resetada = curl_easy_strerror(CURLE_RECV_ERROR);
const std::string SemResposta = curl_easy_strerror(CURLE_GOT_NOTHING);
const std::string Cortada = curl_easy_strerror(CURLE_PARTIAL_FILE);

class Falhas : public ApiDireta {
 protected:
  // A new plan of numbered faults: the next request is number 1.
  void planejar(const std::string& consulta) {
    auto r = raiz("POST", "/_plataforma/falhas/numeradas?" + consulta);
    ASSERT_EQ(r.status, 200) << consulta << ": " << r.corpo;
  }
  std::string numeradas() { return raiz("GET", "/_plataforma/falhas/numeradas").corpo; }

  // The status, or the transfer's failure when there is one.
  static std::string desfecho(const RespostaCrua& r) {
    return r.erro.empty() ? std::to_string(r.status) : r.erro;
  }

  long projetosChamados(const std::string& nome) {
    auto lista = registro<tarv::ListProjectsResponse>(api("GET", "/projects"), 200);
    return std::count_if(lista.Items.begin(), lista.Items.end(),
                         [&](const tarv::Project& p) { return p.Name == nome; });
  }

  static std::size_t ocorrencias(const std::string& texto, const std::string& trecho) {
    std::size_t n = 0;
    for (auto pos = texto.find(trecho); pos != std::string::npos; pos = texto.find(trecho, pos + 1))
      ++n;
    return n;
  }

  // Polls an operation until it ends.
  tarv::Operation esperarOperacao(const std::string& id) {
    tarv::Operation op;
    for (int i = 0; i < 500; ++i) {
      op = registro<tarv::Operation>(api("GET", "/operations/" + id), 200);
      if (op.Status == "succeeded" || op.Status == "failed") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return op;
  }
};

TEST_F(Falhas, RoteiroAtingeExatamenteONesimoPedido) {
  planejar("roteiro=2:503,4:reset,5:fechada,6:429,7:truncada,8:504-depois");
  std::vector<std::string> vistos;
  for (int i = 1; i <= 9; ++i) {
    vistos.push_back(desfecho(api("GET", "/projects")));
    // Admin requests between them are neither numbered nor spoiled.
    EXPECT_EQ(raiz("GET", "/_plataforma/saude").status, 200);
  }
  EXPECT_EQ(vistos, (std::vector<std::string>{"200", "503", "200", Resetada, SemResposta, "429",
                                              Cortada, "504", "200"}));
  const std::string alvo = R"("metodo":"GET","alvo":"/api/v1/projects")";
  EXPECT_EQ(numeradas(),
            R"({"contadas":9,"aplicadas":[{"numero":2,)" + alvo +
                R"(,"falha":"503"},{"numero":4,)" + alvo + R"(,"falha":"reset"},{"numero":5,)" +
                alvo + R"(,"falha":"fechada"},{"numero":6,)" + alvo +
                R"(,"falha":"429"},{"numero":7,)" + alvo + R"(,"falha":"truncada"},{"numero":8,)" +
                alvo + R"(,"falha":"504-depois"}]})");
  // A request closed before it was read never reached the request log; a reset one did.
  EXPECT_EQ(
      ocorrencias(raiz("GET", "/_plataforma/requisicoes").corpo, "\"alvo\":\"/api/v1/projects\""),
      8u);

  // A new plan numbers from 1 again; clearing it leaves nothing spoiled.
  planejar("roteiro=1:502");
  EXPECT_EQ(api("GET", "/projects").status, 502);
  EXPECT_EQ(raiz("DELETE", "/_plataforma/falhas/numeradas").status, 200);
  EXPECT_EQ(numeradas(), R"({"contadas":0,"aplicadas":[]})");
  EXPECT_EQ(api("GET", "/projects").status, 200);
}

TEST_F(Falhas, PlanoDaLinhaDeComandoValeDesdeOPrimeiroPedido) {
  opcoesDaPlataforma.extras = {"--falhas",
                               "0",
                               "--semente",
                               "5",
                               "--falhas-roteiro",
                               "1:429,3:lenta",
                               "--falhas-retry-after",
                               "9",
                               "--falhas-pausa",
                               "10"};
  auto limitada = api("GET", "/projects");
  EXPECT_EQ(limitada.status, 429);
  EXPECT_EQ(limitada.cabecalho("retry-after"), "9");
  EXPECT_EQ(api("GET", "/projects").status, 200);
  EXPECT_EQ(api("GET", "/projects").status, 200);
  EXPECT_EQ(numeradas(),
            R"({"contadas":3,"aplicadas":[{"numero":1,"metodo":"GET","alvo":"/api/v1/projects",)"
            R"("falha":"429"},{"numero":3,"metodo":"GET","alvo":"/api/v1/projects",)"
            R"("falha":"lenta"}]})");
}

TEST_F(Falhas, PlanosMalEscritosSaoRecusados) {
  struct Caso {
    const char* consulta;
    long status;
  };
  const Caso casos[] = {
      {"roteiro=1:503", 200},
      {"roteiro=0:503", 400},
      {"roteiro=1:nada", 400},
      {"roteiro=1:99", 400},
      {"roteiro=1:100", 200},
      {"roteiro=1:600", 400},
      {"roteiro=1:599-depois", 200},
      {"roteiro=3", 400},
      {"taxa=0", 200},
      {"taxa=1", 200},
      {"taxa=1.01", 400},
      {"taxa=-0.1", 400},
      {"semente=x", 400},
      {"pausa=-1", 400},
      {"retry-after=", 400},
      {"outra=1", 400},
  };
  for (const auto& c : casos)
    EXPECT_EQ(raiz("POST", std::string("/_plataforma/falhas/numeradas?") + c.consulta).status,
              c.status)
        << c.consulta;
}

TEST_F(Falhas, AMesmaSementeDaAsMesmasFalhas) {
  auto rodar = [&](const std::string& plano) {
    planejar(plano);
    std::vector<std::string> vistos;
    for (int i = 0; i < 40; ++i)
      vistos.push_back(desfecho(api("GET", "/organizations", {}, {}, "")));
    return std::pair{vistos, numeradas()};
  };
  const auto primeira = rodar("taxa=0.5&semente=7&pausa=0");
  EXPECT_EQ(rodar("taxa=0.5&semente=7&pausa=0"), primeira);
  EXPECT_NE(rodar("taxa=0.5&semente=8&pausa=0").second, primeira.second);
  EXPECT_NE(primeira.second.find("\"falha\""), std::string::npos);

  // The edges of the rate: none at 0, every one at 1.
  EXPECT_EQ(rodar("taxa=0&semente=7").second, R"({"contadas":40,"aplicadas":[]})");
  EXPECT_EQ(ocorrencias(rodar("taxa=1&semente=7&pausa=0").second, "\"numero\""), 40u);
}

TEST_F(Falhas, ChaveDeIdempotenciaSobCadaFalha) {
  struct Caso {
    const char* falha;
    bool agiu;  // whether the platform did the first request before the fault
  };
  const Caso casos[] = {
      {"reset", false},       {"fechada", false},   {"503", false},     {"429", false},
      {"reset-depois", true}, {"504-depois", true}, {"truncada", true}, {"lenta", true},
  };
  int i = 0;
  for (const auto& c : casos) {
    const std::string nome = "chave-" + std::to_string(++i);
    const std::string corpo = R"({"name":")" + nome + R"("})";
    const std::vector<std::string> chave{"Idempotency-Key: cli-" + nome};
    planejar(std::string("pausa=50&roteiro=1:") + c.falha);
    auto primeira = api("POST", "/projects", corpo, chave);
    auto segunda = api("POST", "/projects", corpo, chave);
    // The second attempt gets the first answer when there was one, whole.
    EXPECT_EQ(segunda.cabecalho("idempotent-replayed"), c.agiu ? "true" : "") << c.falha;
    EXPECT_EQ(registro<tarv::Project>(segunda, 201).Name, nome) << c.falha;
    if (primeira.status == 201) {
      EXPECT_TRUE(segunda.corpo.starts_with(primeira.corpo)) << c.falha;
    }
    EXPECT_EQ(projetosChamados(nome), 1) << c.falha;
  }
}

TEST_F(Falhas, ChaveHonradaNaPublicacaoNaExclusaoENoCadastro) {
  // A publication whose answer was lost: one more deployment, not two.
  auto contar = [&] {
    return registro<tarv::ListDeploymentsResponse>(api("GET", "/services/api/deployments"), 200)
        .Items.size();
  };
  const auto antes = contar();
  planejar("roteiro=1:reset-depois");
  const std::vector<std::string> chave{"Idempotency-Key: cli-pub"};
  EXPECT_EQ(desfecho(api("POST", "/services/api/deployments", R"({"reason":"r"})", chave)),
            Resetada);
  auto repetida = api("POST", "/services/api/deployments", R"({"reason":"r"})", chave);
  EXPECT_EQ(repetida.cabecalho("idempotent-replayed"), "true");
  auto ref = registro<tarv::OperationRef>(repetida, 202);
  EXPECT_EQ(esperarOperacao(ref.OperationID).Status, "succeeded");
  EXPECT_EQ(contar(), antes + 1);

  // A deletion whose answer was lost: the repeat is the first deletion.
  registro<tarv::Project>(api("POST", "/projects", R"({"name":"efemero"})"), 201);
  planejar("roteiro=1:reset-depois");
  const std::vector<std::string> outra{"Idempotency-Key: cli-exc"};
  EXPECT_EQ(desfecho(api("DELETE", "/projects/prj-efemero", "null", outra)), Resetada);
  auto exclusao = api("DELETE", "/projects/prj-efemero", "null", outra);
  EXPECT_EQ(exclusao.cabecalho("idempotent-replayed"), "true");
  EXPECT_EQ(registro<tarv::OperationRef>(exclusao, 202).ResourceID.value_or(""), "prj-efemero");

  // A realm user: one person, and the repeat says it is one.
  const std::string base = "/organizations/org-acme/users";
  const std::string nova =
      R"({"email":"ivo@acme.example","first_name":"Ivo","last_name":"Lima","role":"admin"})";
  planejar("roteiro=1:reset-depois");
  EXPECT_EQ(desfecho(api("POST", base, nova, {"Idempotency-Key: cli-usr"}, "")), Resetada);
  auto prov = registro<tarv::RealmUserProvisioning>(
      api("POST", base, nova, {"Idempotency-Key: cli-usr"}, ""), 200);
  EXPECT_TRUE(prov.Replayed);
  EXPECT_EQ(
      registro<tarv::RealmUserPage>(api("GET", base + "?q=ivo@", {}, {}, ""), 200).Items.size(),
      1u);
}

TEST_F(Falhas, MesmaChaveAoMesmoTempoCriaUmaVez) {
  // Both requests wait inside the platform at once, then race for the work.
  const std::vector<std::string> cabecalhos{"Idempotency-Key: cli-juntos",
                                            "X-Plataforma-Falha: tipo=lenta; ms=200"};
  plataforma();
  RespostaCrua a, b;
  std::thread outra([&] { b = api("POST", "/projects", R"({"name":"juntos"})", cabecalhos); });
  a = api("POST", "/projects", R"({"name":"juntos"})", cabecalhos);
  outra.join();
  EXPECT_EQ(a.status, 201);
  EXPECT_EQ(b.status, 201);
  EXPECT_EQ(a.corpo, b.corpo);
  EXPECT_EQ((a.cabecalho("idempotent-replayed") == "true") +
                (b.cabecalho("idempotent-replayed") == "true"),
            1);
  EXPECT_EQ(projetosChamados("juntos"), 1);
}

TEST_F(Falhas, Respostas429TrazemRetryAfter) {
  struct Caso {
    std::string preparo;  // admin endpoint
    std::string caminho;
    std::string cabecalho;  // on the request
    long status;
    std::string retryAfter;
  };
  const std::string projetos = "/api/v1/projects";
  const std::string entrada = "/auth/dispositivo/iniciar";
  const Caso casos[] = {
      {"/_plataforma/falhas/numeradas?roteiro=1:429", projetos, "", 429, "1"},
      {"/_plataforma/falhas/numeradas?roteiro=1:429&retry-after=7", projetos, "", 429, "7"},
      {"/_plataforma/falhas?tipo=status&status=429", projetos, "", 429, "1"},
      {"/_plataforma/"
       "falhas?tipo=status&status=429&retry-after=Wed,%2021%20Oct%202037%2007:28:00%20GMT",
       projetos, "", 429, "Wed, 21 Oct 2037 07:28:00 GMT"},
      {"", projetos, "X-Plataforma-Falha: tipo=status; status=429; retry-after=2", 429, "2"},
      // Other statuses carry it only when asked.
      {"/_plataforma/falhas?tipo=status&status=503", projetos, "", 503, ""},
      {"/_plataforma/falhas?tipo=status&status=503&retry-after=3", projetos, "", 503, "3"},
      {"/_plataforma/entrada?estado=excesso", entrada, "", 429, "60"},
      {"/_plataforma/entrada?estado=excesso&retry-after=4", entrada, "", 429, "4"},
  };
  auto& p = plataforma();
  for (const auto& c : casos) {
    if (!c.preparo.empty()) {
      EXPECT_EQ(raiz("POST", c.preparo).status, 200) << c.preparo;
    }
    std::vector<std::string> cabecalhos{"Authorization: Bearer " + p.token(),
                                        "X-Tarv-Organization: org-acme"};
    if (!c.cabecalho.empty()) cabecalhos.push_back(c.cabecalho);
    auto r = pedir({"POST", p.raiz() + c.caminho, cabecalhos,
                    c.caminho == entrada ? R"({"email":"a@b.c"})" : R"({"name":"limitado"})"});
    EXPECT_EQ(r.status, c.status) << c.preparo << c.cabecalho;
    EXPECT_EQ(r.cabecalho("retry-after"), c.retryAfter) << c.preparo << c.cabecalho;
    if (c.status != 429 || c.caminho == entrada) continue;
    // The platform's own limit answers with its error record.
    auto problema = registro<Problem>(r, 429);
    EXPECT_EQ(problema.Code, "REQUISICOES_DEMAIS");
    EXPECT_EQ(problema.Retryable, true);
  }
  EXPECT_EQ(projetosChamados("limitado"), 0);
}

class ProxyDeFalhas : public Falhas {
 protected:
  ProxyLocal& subir(std::vector<std::string> opcoes) {
    auto& p = plataforma();
    EXPECT_TRUE(p.pronta()) << p.falha();
    const auto arquivo = home().parent_path() / ("proxy-" + std::to_string(proxies_.size()));
    proxies_.push_back(std::make_unique<ProxyLocal>(p.porta(), std::move(opcoes), arquivo));
    EXPECT_TRUE(proxies_.back()->pronto()) << proxies_.back()->falha();
    return *proxies_.back();
  }
  RespostaCrua via(const ProxyLocal& proxy, const std::string& metodo, const std::string& caminho,
                   std::optional<std::string> corpo = std::nullopt,
                   std::vector<std::string> cabecalhos = {}) {
    cabecalhos.push_back("Authorization: Bearer " + plataforma().token());
    cabecalhos.push_back("X-Tarv-Organization: org-acme");
    if (corpo) cabecalhos.push_back("Content-Type: application/json");
    return pedir({metodo, proxy.raiz() + caminho, std::move(cabecalhos), std::move(corpo)});
  }

 private:
  std::vector<std::unique_ptr<ProxyLocal>> proxies_;
};

TEST_F(ProxyDeFalhas, RoteiroComoNaPlataforma) {
  auto& proxy = subir({"--roteiro", "1:reset-depois,2:503,4:truncada,5:fechada,6:429"});
  const std::vector<std::string> chave{"Idempotency-Key: cli-proxy"};
  const std::string corpo = R"({"name":"via-proxy"})";
  std::vector<std::string> vistos;
  vistos.push_back(desfecho(via(proxy, "POST", "/api/v1/projects", corpo, chave)));
  auto pagina = via(proxy, "POST", "/api/v1/projects", corpo, chave);
  vistos.push_back(desfecho(pagina));
  EXPECT_EQ(via(proxy, "GET", "/_plataforma/saude").status, 200);  // passes, uncounted
  auto repetida = via(proxy, "POST", "/api/v1/projects", corpo, chave);
  vistos.push_back(desfecho(repetida));
  for (int i = 0; i < 4; ++i) vistos.push_back(desfecho(via(proxy, "GET", "/api/v1/projects")));
  EXPECT_EQ(vistos,
            (std::vector<std::string>{Resetada, "503", "201", Cortada, SemResposta, "429", "200"}));
  // The front end's own pages: HTML, and no request id of the platform.
  EXPECT_EQ(pagina.cabecalho("content-type"), "text/html");
  EXPECT_EQ(pagina.cabecalho("x-request-id"), "");
  EXPECT_EQ(repetida.cabecalho("idempotent-replayed"), "true");
  EXPECT_EQ(projetosChamados("via-proxy"), 1);
  EXPECT_EQ(proxy.erros(),
            "proxy_de_falhas: pedido 1 (POST /api/v1/projects): reset-depois\n"
            "proxy_de_falhas: pedido 2 (POST /api/v1/projects): 503\n"
            "proxy_de_falhas: pedido 4 (GET /api/v1/projects): truncada\n"
            "proxy_de_falhas: pedido 5 (GET /api/v1/projects): fechada\n"
            "proxy_de_falhas: pedido 6 (GET /api/v1/projects): 429\n");
}

TEST_F(ProxyDeFalhas, CabecaDePedidoDeAte64KiB) {
  // The proxy answers these itself, so only its own limit is in play.
  auto& proxy = subir({"--roteiro", "1:503,2:503"});
  // The head curl sends for `via` with one field of `n` bytes, "X-Enchimento: " and the
  // field's CRLF included.
  const std::string base = "GET /api/v1/organizations HTTP/1.1\r\nHost: " + proxy.raiz().substr(7) +
                           "\r\nAccept: */*\r\nAuthorization: Bearer " + plataforma().token() +
                           "\r\nX-Tarv-Organization: org-acme\r\n\r\n";
  auto comCabeca = [&](std::size_t total) {
    const std::size_t campo = total - base.size() - std::string("X-Enchimento: \r\n").size();
    return via(proxy, "GET", "/api/v1/organizations", {},
               {"X-Enchimento: " + std::string(campo, 'a')});
  };
  EXPECT_EQ(desfecho(comCabeca(64 * 1024)), "503");
  EXPECT_NE(desfecho(comCabeca(64 * 1024 + 1)), "503");
}

TEST_F(ProxyDeFalhas, AMesmaSementeDaAsMesmasFalhas) {
  auto rodar = [&](const std::string& semente) {
    auto& proxy = subir({"--taxa", "0.5", "--semente", semente, "--pausa", "0"});
    std::vector<std::string> vistos;
    for (int i = 0; i < 30; ++i)
      vistos.push_back(desfecho(via(proxy, "GET", "/api/v1/organizations")));
    return std::pair{vistos, proxy.erros()};
  };
  const auto primeira = rodar("3");
  EXPECT_FALSE(primeira.second.empty());
  EXPECT_EQ(rodar("3"), primeira);
  EXPECT_NE(rodar("4").second, primeira.second);
}

TEST_F(ProxyDeFalhas, SemFalhasOsComandosDaoOMesmoQueDireto) {
  auto& proxy = subir({"--taxa", "0"});
  auto rodar = [&](const std::string& raizDaApi, std::vector<std::string> args) {
    return tarv(std::move(args),
                comAmbiente({"TARV_API_BASE_URL=" + raizDaApi + "/api/v1",
                             "TARV_TOKEN=" + plataforma().token(), "TARV_ORGANIZATION=org-acme"}));
  };
  for (std::vector<std::string> args : {std::vector<std::string>{"releases", "api"},
                                        {"logs", "dep-api-3", "--build"},
                                        {"security", "api", "--findings", "--limit", "4"}}) {
    auto direto = rodar(plataforma().raiz(), args);
    auto proxiado = rodar(proxy.raiz(), args);
    EXPECT_EQ(proxiado.codigo, 0) << args[0] << proxiado.erro;
    EXPECT_EQ(proxiado.saida, direto.saida) << args[0];
    EXPECT_EQ(proxiado.erro, direto.erro) << args[0];
  }
  // A publication followed live, its event stream relayed as it comes.
  auto deploy = rodar(proxy.raiz(), {"deploy", "api"});
  EXPECT_EQ(deploy.codigo, 0) << deploy.erro;
  EXPECT_NE(deploy.erro.find("publicação pronta"), std::string::npos) << deploy.erro;
  EXPECT_EQ(proxy.erros(), "");
}

}  // namespace
}  // namespace e2e
