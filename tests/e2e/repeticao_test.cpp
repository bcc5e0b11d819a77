// Requests sent again, end to end, against the platform's numbered faults: every command of the
// guided tour gives its fault-free result with a fault at any one of its requests; a keyed POST
// is repeated and creates once, a keyless one that may have arrived is not; Retry-After is
// waited out, or refused past a minute; a platform that always fails ends within the attempts'
// bound with today's error and the count of attempts; an interrupt ends a pause at once; the
// e-mail sign-in's approval wait survives a fault at its exchange, or ends at once when the
// answer that held the session was lost; and a session renewal is repeated only when no token
// can have been issued.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "plataforma_observada.h"
#include "tarv/json/leitura_impl.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/projetos.h"
#include "tarv/sessao/sessao.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every fault a rate draws, in the order the tour's requests take them.
const std::vector<std::string> kFalhas = {"reset", "reset-depois", "fechada", "502",   "503",
                                          "504",   "504-depois",   "429",     "lenta", "truncada"};

// The longest the three pauses of the default attempts can take (0.5 s, 1 s and 2 s at most),
// with room for the requests themselves.
constexpr auto kLimiteDasTentativas = 10s;

struct FalhaAplicada {
  int64_t numero = 0;
  std::string metodo, alvo, falha;
  static constexpr auto campos = std::tuple{
      tarv::campo("numero", &FalhaAplicada::numero), tarv::campo("metodo", &FalhaAplicada::metodo),
      tarv::campo("alvo", &FalhaAplicada::alvo), tarv::campo("falha", &FalhaAplicada::falha)};
};

struct Numeradas {
  int64_t contadas = 0;
  std::vector<FalhaAplicada> aplicadas;
  static constexpr auto campos = std::tuple{tarv::campo("contadas", &Numeradas::contadas),
                                            tarv::campo("aplicadas", &Numeradas::aplicadas)};
};

// Request identifiers depend on how many requests the platform saw before.
std::string semRequisicoes(const std::string& texto) {
  return std::regex_replace(texto, std::regex("req_[0-9]+"), "req_N");
}

class Repeticao : public PlataformaObservada {
 protected:
  void SetUp() override {
    PlataformaObservada::SetUp();
    // Long work ends at once, so that a command makes the same requests at every run.
    opcoesDaPlataforma.passoMs = 0;
  }

  // A new plan of numbered faults: the next request is number 1.
  void planejar(const std::string& consulta) {
    auto r = raiz("POST", "/_plataforma/falhas/numeradas?" + consulta);
    ASSERT_EQ(r.status, 200) << consulta << ": " << r.corpo;
  }
  Numeradas numeradas() {
    return registro<Numeradas>(raiz("GET", "/_plataforma/falhas/numeradas"), 200);
  }

  // The home as the tour leaves it: the pasted token stored beside the API's address, and acme
  // in scope.
  void entrarComoNoPasseio() {
    auto login = tarv({"auth", "login", "--api", plataforma().raiz(), "--token"},
                      comEntrada(ModoDeEntrada::Texto, plataforma().token() + "\n"));
    ASSERT_EQ(login.codigo, 0) << login.erro;
    auto escopo = tarv({"orgs", "use", "acme"});
    ASSERT_EQ(escopo.codigo, 0) << escopo.erro;
  }

  std::size_t publicacoesDe(const std::string& servico) {
    return registro<tarv::ListDeploymentsResponse>(
               api("GET", "/services/" + servico + "/deployments"), 200)
        .Items.size();
  }
  long projetosChamados(const std::string& nome) {
    auto lista = registro<tarv::ListProjectsResponse>(api("GET", "/projects"), 200);
    return std::count_if(lista.Items.begin(), lista.Items.end(),
                         [&](const tarv::Project& p) { return p.Name == nome; });
  }

  fs::path arquivoDaSessao() const { return configuracao() / "tarv" / "sessao.json"; }
  void gravarSessao(const std::string& json) {
    fs::create_directories(arquivoDaSessao().parent_path());
    std::ofstream(arquivoDaSessao()) << json;
    fs::permissions(arquivoDaSessao(), fs::perms::owner_read | fs::perms::owner_write);
  }
  std::string sessaoGuardada() const {
    std::ifstream f(arquivoDaSessao());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // A session the platform issued through device sign-in, past its expiry as the session file
  // holds it: the next command renews it first, at /auth/dispositivo/renovar.
  std::string sessaoVencidaDaPlataforma() {
    EXPECT_EQ(raiz("POST", "/_plataforma/dispositivo/roteiro?veredito=aprovar").status, 200);
    auto inicio = tarv::decodificarJSON<tarv::AutorizacaoDeDispositivo>(
        raiz("POST", "/auth/dispositivo/iniciar", R"({"email":"uma-org@acme.example"})").corpo);
    EXPECT_TRUE(inicio.has_value());
    if (!inicio) return "";
    auto troca = tarv::decodificarJSON<tarv::RespostaDeDispositivo>(
        raiz("POST", "/auth/dispositivo/token",
             R"({"device_code":")" + inicio->DeviceCode + R"("})")
            .corpo);
    EXPECT_TRUE(troca.has_value());
    if (!troca) return "";
    return R"({"contexto": ")" + troca->Sessao + R"(", "base_api": ")" + plataforma().api() +
           R"(", "client_id": "tarv-cli", "access_token": ")" + troca->AccessToken +
           R"(", "refresh_token": ")" + troca->RefreshToken +
           R"(", "expira_em": "2000-01-01T00:00:00Z"})";
  }
};

// --- The guided tour, a fault at each request in turn ---

struct PassoDoPasseio {
  const char* nome = "";
  // "{raiz}" stands for the platform's root.
  std::vector<std::string> args{};
  // One line on standard input ("{token}": the platform's); none: /dev/null.
  std::string entrada{};
  // Run once, without faults, before the first run.
  std::vector<std::vector<std::string>> antes{};
  // Each run publishes once on this service: one deployment more, never two.
  std::string publicaEm{};
  // Each run creates this project, deleted before the next run: one project, never two.
  std::string criaProjeto{};
};

// The commands of scripts/demo, with the state each finds there. Every request they make may be
// sent again: reads, the PUT of a source, and POSTs that carry an idempotency key. So a fault at
// any of them gives the fault-free result; none of them is a keyless POST, the one request that
// must fail rather than be repeated once it may have reached the platform (see
// PostSemChaveQueChegouNaoSeRepete).
const PassoDoPasseio kPasseio[] = {
    {.nome = "AuthLoginToken",
     .args = {"auth", "login", "--api", "{raiz}", "--token"},
     .entrada = "{token}"},
    {.nome = "OrgsList", .args = {"orgs", "list"}},
    {.nome = "OrgsUse", .args = {"orgs", "use", "acme"}},
    {.nome = "ProjectsCreate",
     .args = {"projects", "create", "vitrine", "--display-name", "Vitrine"},
     .criaProjeto = "vitrine"},
    {.nome = "ProjectsList", .args = {"projects", "list"}},
    {.nome = "EnvironmentsList", .args = {"environments", "list", "loja"}},
    {.nome = "EnvironmentsRoute", .args = {"environments", "route", "env-loja-prod"}},
    {.nome = "Services", .args = {"services"}},
    {.nome = "SourceSet",
     .args = {"source", "set", "vitrine", "--provider", "GitHub", "--repo", "acme/vitrine",
              "--token"},
     .entrada = "ghp_demonstracao",
     .antes = {{"projects", "create", "vitrine", "--display-name", "Vitrine"}}},
    {.nome = "DeployApi", .args = {"deploy", "api"}, .publicaEm = "api"},
    // Fails by design, at the build: the same exit code 1 with or without a fault.
    {.nome = "DeployRelatorios", .args = {"deploy", "relatorios"}, .publicaEm = "relatorios"},
    {.nome = "Artifacts", .args = {"artifacts", "api"}},
    {.nome = "PromoteSite", .args = {"promote", "site", "--from", "api"}, .publicaEm = "site"},
    {.nome = "LogsDeploy", .args = {"logs", "dep-api-3"}},
    {.nome = "LogsBuild", .args = {"logs", "dep-api-3", "--build"}},
    {.nome = "Releases", .args = {"releases", "api"}},
    {.nome = "Security", .args = {"security", "api"}},
    {.nome = "SecurityFindings", .args = {"security", "api", "--findings", "--limit", "4"}},
    {.nome = "UsersList", .args = {"users", "list"}},
};

// Failure messages name the step, not its bytes.
void PrintTo(const PassoDoPasseio& passo, std::ostream* os) {
  *os << passo.nome;
}

class PasseioSobFalhas : public Repeticao, public ::testing::WithParamInterface<PassoDoPasseio> {
 protected:
  Execucao rodar(const PassoDoPasseio& passo) {
    std::vector<std::string> args = passo.args;
    for (auto& a : args)
      if (a == "{raiz}") a = plataforma().raiz();
    if (passo.entrada.empty()) return tarv(args);
    const std::string linha = passo.entrada == "{token}" ? plataforma().token() : passo.entrada;
    return tarv(args, comEntrada(ModoDeEntrada::Texto, linha + "\n"));
  }

  // The fault of the `n`-th request: the kinds follow each other across the table, so that
  // every kind is met even where each command makes a single request.
  static const std::string& falhaDoPedido(const PassoDoPasseio& passo, int64_t n) {
    const auto indice = std::find_if(std::begin(kPasseio), std::end(kPasseio),
                                     [&](const PassoDoPasseio& p) {
                                       return std::string_view(p.nome) == passo.nome;
                                     }) -
                        std::begin(kPasseio);
    return kFalhas[static_cast<std::size_t>(indice + n - 1) % kFalhas.size()];
  }

  // One run's objects: exactly one more deployment, or exactly one project of that name (then
  // deleted, so that the next run creates it again).
  void conferirObjetos(const PassoDoPasseio& passo, std::size_t& publicacoes,
                       const std::string& onde) {
    if (!passo.publicaEm.empty()) {
      const std::size_t agora = publicacoesDe(passo.publicaEm);
      EXPECT_EQ(agora, publicacoes + 1) << onde;
      publicacoes = agora;
    }
    if (passo.criaProjeto.empty()) return;
    EXPECT_EQ(projetosChamados(passo.criaProjeto), 1) << onde;
    const std::string caminho = "/projects/prj-" + passo.criaProjeto;
    EXPECT_EQ(api("DELETE", caminho, "null").status, 202) << onde;
    esperarAte([&] { return api("GET", caminho).status == 404; }, "projeto excluído");
  }
};

TEST_P(PasseioSobFalhas, UmaFalhaEmCadaPedidoDaOResultadoSemFalhas) {
  const PassoDoPasseio& passo = GetParam();
  entrarComoNoPasseio();
  for (const auto& args : passo.antes) {
    auto ex = tarv(args);
    ASSERT_EQ(ex.codigo, 0) << ex.erro;
  }
  std::size_t publicacoes = passo.publicaEm.empty() ? 0 : publicacoesDe(passo.publicaEm);

  planejar("taxa=0");
  const Execucao limpa = rodar(passo);
  const int64_t pedidos = numeradas().contadas;
  ASSERT_GT(pedidos, 0) << limpa.erro;
  conferirObjetos(passo, publicacoes, "sem falhas");

  for (int64_t n = 1; n <= pedidos; ++n) {
    const std::string& falha = falhaDoPedido(passo, n);
    const std::string onde =
        "pedido " + std::to_string(n) + " de " + std::to_string(pedidos) + ": " + falha;
    // A short stall, and a 429 that asks for no wait: the wait itself is tested apart.
    planejar("pausa=300&retry-after=0&roteiro=" + std::to_string(n) + ":" + falha);
    Execucao ex = rodar(passo);
    EXPECT_EQ(ex.codigo, limpa.codigo) << onde << "\n" << ex.erro;
    EXPECT_EQ(semIdentificadores(ex.saida), semIdentificadores(limpa.saida)) << onde;
    // A fault costs one attempt more at most, said once.
    EXPECT_LE(tirarRepeticoes(ex.erro), 1) << onde << "\n" << ex.erro;
    const Numeradas depois = numeradas();
    EXPECT_LE(depois.contadas, pedidos + 1) << onde;
    ASSERT_EQ(depois.aplicadas.size(), 1u) << onde;
    EXPECT_EQ(depois.aplicadas[0].numero, n) << onde;
    conferirObjetos(passo, publicacoes, onde);
  }
}

std::string nomeDoPasso(const ::testing::TestParamInfo<PassoDoPasseio>& p) {
  return p.param.nome;
}

INSTANTIATE_TEST_SUITE_P(, PasseioSobFalhas, ::testing::ValuesIn(kPasseio), nomeDoPasso);

// --- The rules of a repeat ---

TEST_F(Repeticao, PostComChaveResetadoDepoisDeAgirCriaUmaVez) {
  planejar("roteiro=1:reset-depois");
  auto ex = tarvNaPlataforma({"projects", "create", "vitrine"},
                             comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_EQ(ex.saida, "prj-vitrine\n");
  EXPECT_EQ(tirarRepeticoes(ex.erro), 1) << ex.erro;
  // Both attempts reached the platform, with one key; the second got the first one's answer.
  auto posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_FALSE(posts[0].cabecalho("idempotency-key").empty());
  EXPECT_EQ(posts[1].cabecalho("idempotency-key"), posts[0].cabecalho("idempotency-key"));
  EXPECT_EQ(projetosChamados("vitrine"), 1);
}

TEST_F(Repeticao, PostSemChaveQueChegouNaoSeRepete) {
  const std::vector<std::vector<std::string>> comandos = {
      {"users", "resend-password-setup", "usr-bruno"},
      {"access", "grant", "usr-davi", "--role", "operator"},
  };
  // Whether the platform acted before the fault or not, the request reached it.
  for (const char* falha : {"reset-depois", "reset", "fechada", "truncada", "503"}) {
    for (const auto& args : comandos) {
      const std::string onde = args[0] + " " + args[1] + ": " + falha;
      raiz("DELETE", "/_plataforma/requisicoes");
      planejar(std::string("roteiro=1:") + falha);
      auto ex = tarvNaPlataforma(args, comAmbiente({"TARV_ORGANIZATION=org-acme"}));
      EXPECT_EQ(ex.codigo, 1) << onde;
      EXPECT_EQ(ex.saida, "") << onde;
      EXPECT_TRUE(ex.erro.starts_with("erro: ")) << onde << "\n" << ex.erro;
      EXPECT_EQ(tirarRepeticoes(ex.erro), 0) << onde << "\n" << ex.erro;
      EXPECT_EQ(ex.erro.find("tentativas"), std::string::npos) << onde << "\n" << ex.erro;
      EXPECT_EQ(numeradas().contadas, 1) << onde;
      // A closed connection never let the request into the log; every other one did, once.
      EXPECT_EQ(requisicoes("POST").size(), std::string(falha) == "fechada" ? 0u : 1u) << onde;
    }
  }

  // The other side: a keyless POST that never left (nothing listens there) is sent again.
  auto recusada =
      tarv({"users", "resend-password-setup", "usr-bruno"},
           comAmbiente({"TARV_API_BASE_URL=http://127.0.0.1:1/api/v1",
                        "TARV_TOKEN=" + plataforma().token(), "TARV_ORGANIZATION=org-acme"}));
  EXPECT_EQ(recusada.codigo, 1);
  EXPECT_EQ(tirarRepeticoes(recusada.erro), 3) << recusada.erro;
  EXPECT_TRUE(recusada.erro.ends_with("\n      4 tentativas\n")) << recusada.erro;
  EXPECT_LT(recusada.duracao, kLimiteDasTentativas);
}

TEST_F(Repeticao, RetryAfterAteUmMinutoEEsperadoAlemDissoDesiste) {
  const std::vector<std::string> args{"orgs", "list"};
  const Rodada escopo = comAmbiente({"TARV_ORGANIZATION=org-acme"});
  const std::string limpa = tarvNaPlataforma(args, escopo).saida;
  ASSERT_FALSE(limpa.empty());

  planejar("roteiro=1:429&retry-after=2");
  auto ex = tarvNaPlataforma(args, escopo);
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_EQ(ex.saida, limpa);
  EXPECT_EQ(ex.erro,
            "  … a API pediu uma pausa (429); tentando de novo em 2,0s (tentativa 2 de 4)\n");
  EXPECT_GE(ex.duracao, 2s);
  EXPECT_EQ(numeradas().contadas, 2);

  // Past a minute the call gives up at once, saying how long the platform asked for.
  planejar("roteiro=1:429&retry-after=61");
  ex = tarvNaPlataforma(args, escopo);
  EXPECT_EQ(ex.codigo, 1);
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(tirarRepeticoes(ex.erro), 0) << ex.erro;
  EXPECT_TRUE(
      ex.erro.ends_with("\n      a API pediu uma pausa de 1m1s antes de outra tentativa; "
                        "tente de novo mais tarde\n"))
      << ex.erro;
  EXPECT_LT(ex.duracao, kLimiteDasTentativas);
  EXPECT_EQ(numeradas().contadas, 1);
}

// A minute is still waited out; Ctrl-C ends the wait at once.
TEST_F(Repeticao, InterrupcaoNaPausaSaiNaHora) {
  planejar("roteiro=1:429&retry-after=60");
  const std::string pausa =
      "  … a API pediu uma pausa (429); tentando de novo em 60,0s (tentativa 2 de 4)\n";
  Rodada r = interrompidaQuando(erroContem(pausa));
  r.ambiente = {"TARV_ORGANIZATION=org-acme"};
  auto ex = tarvNaPlataforma({"orgs", "list"}, r);
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, pausa + "\ninterrompido\n");
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, testes::PrazoAposInterrupcao);
  EXPECT_EQ(numeradas().contadas, 1);
}

// Every attempt failing: the default attempts end well within the bound, with the last
// attempt's error exactly as one attempt gives it under TARV_RETRIES=0 (today's output), plus
// the count of attempts and the request id of each that had one.
TEST_F(Repeticao, PlataformaQueSempreFalhaParaNoLimiteComOErroDeUmaTentativa) {
  struct Caso {
    const char* falha;
    bool comRequisicao;  // whether its answers carry the platform's request id
  };
  const Caso casos[] = {
      {"reset", false}, {"fechada", false}, {"truncada", true}, {"503", true}, {"429", true},
  };
  const Rodada escopo = comAmbiente({"TARV_ORGANIZATION=org-acme"});
  for (const auto& c : casos) {
    const std::string todas = std::string("1:") + c.falha + ",2:" + c.falha + ",3:" + c.falha +
                              ",4:" + c.falha + ",5:" + c.falha;
    planejar("retry-after=0&roteiro=" + todas);
    Rodada umaSo = escopo;
    umaSo.ambiente.push_back("TARV_RETRIES=0");
    auto uma = tarvNaPlataforma({"orgs", "list"}, umaSo);
    EXPECT_EQ(uma.codigo, 1) << c.falha;
    EXPECT_EQ(uma.saida, "") << c.falha;
    EXPECT_TRUE(uma.erro.starts_with("erro: ")) << c.falha << "\n" << uma.erro;
    EXPECT_EQ(tirarRepeticoes(uma.erro), 0) << c.falha << "\n" << uma.erro;
    EXPECT_EQ(uma.erro.find("tentativas"), std::string::npos) << c.falha << "\n" << uma.erro;
    EXPECT_EQ(numeradas().contadas, 1) << c.falha;

    planejar("retry-after=0&roteiro=" + todas);
    auto quatro = tarvNaPlataforma({"orgs", "list"}, escopo);
    EXPECT_EQ(quatro.codigo, 1) << c.falha;
    EXPECT_EQ(quatro.saida, "") << c.falha;
    EXPECT_LT(quatro.duracao, kLimiteDasTentativas) << c.falha;
    EXPECT_EQ(tirarRepeticoes(quatro.erro), 3) << c.falha << "\n" << quatro.erro;
    const std::string tentativas =
        c.comRequisicao ? "      4 tentativas; requisições: req_N, req_N, req_N, req_N\n"
                        : "      4 tentativas\n";
    EXPECT_EQ(semRequisicoes(quatro.erro), semRequisicoes(uma.erro) + tentativas) << c.falha;
    EXPECT_EQ(numeradas().contadas, 4) << c.falha;
  }

  // One attempt's error, as it always read.
  planejar("roteiro=1:503");
  Rodada umaSo = escopo;
  umaSo.ambiente.push_back("TARV_RETRIES=0");
  EXPECT_EQ(semRequisicoes(tarvNaPlataforma({"orgs", "list"}, umaSo).erro),
            "erro: A API respondeu 503\n"
            "      <html><head><title>Serviço indisponível</title></head><body><h1>Serviço "
            "indisponível</h1><p>O balanceador não achou quem atendesse.</p></body></html>\n"
            "      (repetir a mesma chamada pode dar certo)\n"
            "\n"
            "      código: HTTP_503 · requisição: req_N\n");
}

// The approval wait of e-mail sign-in under a fault at the exchange of the device code.
struct FalhaNaTroca {
  const char* nome;
  const char* falha;
  // Whether the sign-in still ends with a session.
  bool entra;
  // The start, each exchange, and the listings after a sign-in.
  int64_t pedidos;
  int pausas;
};

const FalhaNaTroca kFalhasNaTroca[] = {
    // The exchange issues the session once: sent again only when no token can have come.
    {"Status503", "503", true, 5, 1},
    {"Status429", "429", true, 5, 1},
    // Not sent again at once; the wait polls again after its interval.
    {"Reset", "reset", true, 5, 0},
    {"Fechada", "fechada", true, 5, 0},
    // The platform issued the session, and its answer never arrived: the spent code ends the
    // wait at once instead of polling until it expires.
    {"ResetDepois", "reset-depois", false, 3, 0},
    {"Truncada", "truncada", false, 3, 0},
    {"Status504Depois", "504-depois", false, 3, 0},
};

void PrintTo(const FalhaNaTroca& c, std::ostream* os) {
  *os << c.falha;
}

class EsperaPelaAprovacao : public Repeticao, public ::testing::WithParamInterface<FalhaNaTroca> {
 protected:
  void SetUp() override {
    Repeticao::SetUp();
    // The shortest interval the platform announces: each wait costs one second.
    opcoesDaPlataforma.extras = {"--intervalo", "1"};
  }
  Execucao entrar() {
    EXPECT_EQ(raiz("POST", "/_plataforma/dispositivo/roteiro?veredito=aprovar").status, 200);
    return tarv({"auth", "login", "--api", plataforma().raiz(), "--email", "uma-org@acme.example"});
  }
  // What follows the approval screen.
  static std::string aposATela(const std::string& erro) {
    return erro.substr(erro.find("esperando a sua aprovação…\n"));
  }
};

TEST_P(EsperaPelaAprovacao, FalhaNaTrocaDoCodigo) {
  const FalhaNaTroca& c = GetParam();
  const Execucao limpa = entrar();
  ASSERT_EQ(limpa.codigo, 0) << limpa.erro;
  const std::string antes = sessaoGuardada();

  planejar(std::string("retry-after=0&roteiro=2:") + c.falha);
  auto ex = entrar();
  const Numeradas depois = numeradas();
  ASSERT_EQ(depois.aplicadas.size(), 1u);
  EXPECT_EQ(depois.aplicadas[0].alvo, "/auth/dispositivo/token");
  EXPECT_EQ(depois.contadas, c.pedidos) << ex.erro;
  EXPECT_EQ(tirarRepeticoes(ex.erro), c.pausas) << ex.erro;
  EXPECT_FALSE(ex.estourou);
  const std::string fim = aposATela(ex.erro);
  if (!c.entra) {
    EXPECT_EQ(ex.codigo, 1);
    EXPECT_EQ(ex.saida, "");
    // One more poll, told as the failed one was, finds the code spent.
    const std::string tentando = "esperando a sua aprovação…\n  ainda tentando (";
    EXPECT_TRUE(fim.starts_with(tentando)) << fim;
    EXPECT_EQ(fim.find("ainda tentando", tentando.size()), std::string::npos) << fim;
    EXPECT_TRUE(
        fim.ends_with(")\nerro: a sua sessão não vale mais — ela expirou ou foi "
                      "encerrada.\n      Rode `tarv auth login` para entrar de novo.\n"))
        << fim;
    // Nothing is stored without the session in hand.
    EXPECT_EQ(sessaoGuardada(), antes);
    return;
  }
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_EQ(ex.saida, limpa.saida);
  if (c.pausas > 0) {
    EXPECT_EQ(fim, aposATela(limpa.erro));
  } else {
    EXPECT_TRUE(
        fim.starts_with("esperando a sua aprovação…\n  ainda tentando (tarv: falar com o Tarv: "))
        << fim;
  }
  EXPECT_NE(sessaoGuardada(), antes);
}

INSTANTIATE_TEST_SUITE_P(, EsperaPelaAprovacao, ::testing::ValuesIn(kFalhasNaTroca),
                         [](const ::testing::TestParamInfo<FalhaNaTroca>& p) {
                           return std::string(p.param.nome);
                         });

// Starting a sign-in again after a lost answer duplicates nothing (a code left unused expires):
// whatever befell the start, the sign-in goes on as it does without it.
TEST_F(Repeticao, InicioDaEntradaPorEmailEhRepetido) {
  opcoesDaPlataforma.extras = {"--intervalo", "1"};
  // Two approvals queued: a start the platform acted on before its answer was lost takes one.
  const auto entrar = [&] {
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(raiz("POST", "/_plataforma/dispositivo/roteiro?veredito=aprovar").status, 200);
    return tarv({"auth", "login", "--api", plataforma().raiz(), "--email", "uma-org@acme.example"});
  };
  const Execucao limpa = entrar();
  ASSERT_EQ(limpa.codigo, 0) << limpa.erro;
  for (const char* falha : {"reset", "reset-depois", "fechada", "truncada", "503", "504-depois"}) {
    planejar(std::string("retry-after=0&roteiro=1:") + falha);
    auto ex = entrar();
    const Numeradas depois = numeradas();
    ASSERT_EQ(depois.aplicadas.size(), 1u) << falha;
    EXPECT_EQ(depois.aplicadas[0].alvo, "/auth/dispositivo/iniciar") << falha;
    EXPECT_EQ(tirarRepeticoes(ex.erro), 1) << falha << "\n" << ex.erro;
    EXPECT_EQ(ex.codigo, 0) << falha << "\n" << ex.erro;
    EXPECT_EQ(ex.saida, limpa.saida) << falha;
  }
}

// A renewal's answer may carry the only copy of a rotated refresh token: it is sent again only
// after a 429 or 503 (no token was issued), and the session file stays as it was whenever the
// renewal failed.
TEST_F(Repeticao, RenovacaoSoSeRepeteQuandoNenhumTokenSaiu) {
  struct Caso {
    const char* falha;
    bool repetida;
  };
  const Caso casos[] = {
      {"reset", false}, {"reset-depois", false}, {"fechada", false}, {"truncada", false},
      {"502", false},   {"504", false},          {"503", true},      {"429", true},
  };
  struct Sessao {
    const char* nome;
    std::function<std::string()> emitir;
    const char* renovacao;
    // The renewal's number among the run's requests (the provider's discovery comes first).
    int64_t pedido;
  };
  std::vector<std::string> segredos;
  const Sessao sessoes[] = {
      {"plataforma", [&] { return sessaoVencidaDaPlataforma(); }, "/auth/dispositivo/renovar", 1},
      {"provedor", [&] { return sessaoExpiradaDoProvedor(segredos); }, "/oidc/token", 2},
  };
  for (const auto& s : sessoes) {
    for (const auto& c : casos) {
      const std::string onde = std::string(s.nome) + ": " + c.falha;
      const std::string antes = s.emitir();
      ASSERT_FALSE(antes.empty()) << onde;
      gravarSessao(antes);
      planejar("retry-after=0&roteiro=" + std::to_string(s.pedido) + ":" + c.falha);
      auto ex = tarv({"orgs", "list"}, comAmbiente({"TARV_API_BASE_URL=" + plataforma().api()}));
      const auto depois = numeradas();
      ASSERT_EQ(depois.aplicadas.size(), 1u) << onde;
      EXPECT_EQ(depois.aplicadas[0].alvo, s.renovacao) << onde;
      if (c.repetida) {
        EXPECT_EQ(ex.codigo, 0) << onde << "\n" << ex.erro;
        EXPECT_EQ(tirarRepeticoes(ex.erro), 1) << onde;
        EXPECT_EQ(ex.erro, "") << onde;
        EXPECT_NE(ex.saida.find("org-acme"), std::string::npos) << onde;
        // The renewal twice, then the listing.
        EXPECT_EQ(depois.contadas, s.pedido + 2) << onde;
        EXPECT_NE(sessaoGuardada(), antes) << onde;
      } else {
        EXPECT_EQ(ex.codigo, 1) << onde;
        EXPECT_EQ(ex.saida, "") << onde;
        EXPECT_TRUE(ex.erro.starts_with("erro: tarv: credencial indisponível: ")) << onde << "\n"
                                                                                  << ex.erro;
        EXPECT_EQ(tirarRepeticoes(ex.erro), 0) << onde << "\n" << ex.erro;
        EXPECT_EQ(ex.erro.find("tentativas"), std::string::npos) << onde << "\n" << ex.erro;
        EXPECT_EQ(depois.contadas, s.pedido) << onde;
        EXPECT_EQ(sessaoGuardada(), antes) << onde;
      }
    }
  }
}

}  // namespace
}  // namespace e2e
