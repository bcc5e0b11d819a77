// `tarv logs` end to end: the narrative and the build output read once and paged by cursor, the
// application's runtime output, the live follow of both streams (resumed, raw, cut short,
// interrupted) and the usage errors.
#include <algorithm>
#include <thread>

#include "plataforma_observada.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/logs.h"

namespace e2e {
namespace {

using testes::PrazoAposInterrupcao;

// How --json output is written.
constexpr tarv::OpcoesDeEscrita Emissao{
    .indentar = true, .escaparHTML = false, .novaLinhaFinal = true};

const char* const AjudaDoLogs =
    "tarv logs — acompanha a saída de uma publicação ou da aplicação\n"
    "\n"
    "Uso:\n"
    "  tarv logs <deployment|--project ID> [--build] [--follow] [--json]\n"
    "\n"
    "Três origens, e a CLI não as confunde:\n"
    "\n"
    "  narrativa    o que a PLATAFORMA registrou publicando (padrão)\n"
    "  --build      o que o CONSTRUTOR produziu montando a imagem\n"
    "  --project    o que a APLICAÇÃO escreveu em stdout/stderr\n"
    "\n"
    "A terceira é a que mais causa confusão: \"a plataforma disse que está no ar\" e\n"
    "\"a aplicação disse que não conectou no banco\" são frases de autores diferentes.\n"
    "\n"
    "  --follow   acompanha ao vivo, por SSE, até a publicação terminar\n"
    "  --since ID retoma de um evento específico (o `id` da linha anterior)\n";

// One event of a stream as the platform sent it.
struct EventoCru {
  long id = 0;
  std::string nome = "message";
  std::string dados;
};

// The events of a whole stream body, in the platform's own layout (one data line each).
std::vector<EventoCru> eventosDe(const std::string& corpo) {
  std::vector<EventoCru> eventos;
  std::size_t pos = 0;
  while (pos < corpo.size()) {
    std::size_t fim = corpo.find("\n\n", pos);
    if (fim == std::string::npos) fim = corpo.size();
    const std::string bloco = corpo.substr(pos, fim - pos);
    pos = fim + 2;
    EventoCru e;
    bool temDados = false;
    std::size_t l = 0;
    while (l < bloco.size()) {
      std::size_t nl = bloco.find('\n', l);
      if (nl == std::string::npos) nl = bloco.size();
      const std::string linha = bloco.substr(l, nl - l);
      l = nl + 1;
      if (linha.starts_with("id: ")) e.id = std::stol(linha.substr(4));
      if (linha.starts_with("event: ")) e.nome = linha.substr(7);
      if (linha.starts_with("data: ")) {
        e.dados = linha.substr(6);
        temDados = true;
      }
    }
    if (temDados) eventos.push_back(std::move(e));
  }
  return eventos;
}

class Logs : public PlataformaObservada {
 protected:
  Execucao logs(std::vector<std::string> args, Rodada rodada = {}) {
    args.insert(args.begin(), "logs");
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }

  // A finished publication's whole stream, read straight from the platform.
  std::vector<EventoCru> fluxo(const std::string& caminho) {
    auto r = api("GET", caminho);
    EXPECT_EQ(r.status, 200) << r.corpo;
    return eventosDe(r.corpo);
  }

  // The lines that a text follow prints for these events: each message, nothing for the rest.
  static std::string mensagens(const std::vector<EventoCru>& eventos, long depoisDe = 0) {
    std::string s;
    for (const auto& e : eventos) {
      if (e.nome == "fim" || e.id <= depoisDe) continue;
      auto lido = tarv::decodificarJSON<tarv::LogEntry>(e.dados);
      if (lido && !lido->Message.empty()) s += lido->Message + "\n";
    }
    return s;
  }
};

TEST_F(Logs, ErrosDeUsoNadaPedemAPlataforma) {
  using Caso = std::pair<std::vector<std::string>, std::string>;
  for (const auto& [args, mensagem] : {
           Caso{{}, "diga de onde: `tarv logs <deployment>` ou `tarv logs --project <id>`"},
           Caso{{"--build", "--follow"},
                "diga de onde: `tarv logs <deployment>` ou `tarv logs --project <id>`"},
           Caso{{"dep-api-3", "--since"}, "--since precisa do identificador do evento"},
           Caso{{"dep-api-3", "--project"}, "--project precisa do identificador"},
           Caso{{"dep-api-3", "-"}, "argumento desconhecido: \"-\""},
           Caso{{"dep-api-3", "--tail", "5"}, "argumento desconhecido: \"--tail\""},
           Caso{{"--since=3", "dep-api-3"}, "argumento desconhecido: \"--since=3\""},
       }) {
    auto ex = logs(args);
    EXPECT_EQ(ex.erro, "tarv logs: " + mensagem + "\n\n") << ::testing::PrintToString(args);
    EXPECT_EQ(ex.saida, AjudaDoLogs);
    EXPECT_EQ(ex.codigo, 2);
  }
  // Runtime output has no live stream; that is known once the client is ready.
  auto seguir = logs({"--project", "prj-loja", "--follow"});
  EXPECT_EQ(seguir.erro,
            "tarv logs: a saída da aplicação não tem fluxo ao vivo; `--follow` só vale para a "
            "publicação\n\n");
  EXPECT_EQ(seguir.saida, AjudaDoLogs);
  EXPECT_EQ(seguir.codigo, 2);
  EXPECT_TRUE(requisicoes().empty());
}

// The page exactly as the API sent it: `at` untouched, empty values as the dash, and the hint
// naming the deployment as typed and the next cursor.
TEST_F(Logs, NarrativaLinhaALinhaComADicaDoCursor) {
  responderCom("GET", "/api/v1/deployments/dep%20x/logs", 200,
               R"({"items":[{"at":"2025-01-02T03:04:05.5-03:00","level":"info","message":"olá",)"
               R"("source":"platform"},{"at":"","level":"","message":"","source":""}],)"
               R"("next_cursor":"c/2"})");
  auto ex = logs({"dep x"});
  EXPECT_EQ(ex.saida, "2025-01-02T03:04:05.5-03:00  olá\n—  —\n");
  EXPECT_EQ(ex.erro, "\nhá mais: `tarv logs dep x --since c/2`\n");
  EXPECT_EQ(ex.codigo, 0);

  // No cursor went on the first page.
  auto pedidos = requisicoes("GET");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].alvo, "/api/v1/deployments/dep%20x/logs");
  EXPECT_EQ(pedidos[0].cabecalho("x-tarv-organization"), "org-acme");
}

TEST_F(Logs, PaginasSeguemOCursorDaDica) {
  opcoesDaPlataforma.extras = {"--linhas-por-pagina", "3"};
  const auto todas =
      registro<tarv::DeploymentLogPage>(api("GET", "/deployments/dep-api-3/logs"), 200);
  ASSERT_EQ(todas.NextCursor, "3");
  std::vector<tarv::LogEntry> linhas;
  std::optional<std::string> cursor;
  do {
    auto p = registro<tarv::DeploymentLogPage>(
        api("GET", "/deployments/dep-api-3/logs" + (cursor ? "?cursor=" + *cursor : "")), 200);
    linhas.insert(linhas.end(), p.Items.begin(), p.Items.end());
    cursor = p.NextCursor;
  } while (cursor);
  ASSERT_GT(linhas.size(), 6u);
  const auto trecho = [&](std::size_t de, std::size_t ate) {
    std::string s;
    for (std::size_t i = de; i < std::min(ate, linhas.size()); ++i)
      s += linhas[i].At + "  " + linhas[i].Message + "\n";
    return s;
  };
  ASSERT_EQ(raiz("DELETE", "/_plataforma/requisicoes").status, 200);

  auto primeira = logs({"dep-api-3"});
  EXPECT_EQ(primeira.saida, trecho(0, 3));
  EXPECT_EQ(primeira.erro, "\nhá mais: `tarv logs dep-api-3 --since 3`\n");
  auto segunda = logs({"dep-api-3", "--since", "3"});
  EXPECT_EQ(segunda.saida, trecho(3, 6));
  EXPECT_EQ(segunda.erro, "\nhá mais: `tarv logs dep-api-3 --since 6`\n");
  // The last page says nothing more.
  const std::string ultimo = std::to_string((linhas.size() - 1) / 3 * 3);
  auto ultima = logs({"dep-api-3", "--since", ultimo});
  EXPECT_EQ(ultima.saida, trecho(std::stoul(ultimo), linhas.size()));
  EXPECT_EQ(ultima.erro, "");
  EXPECT_EQ(ultima.codigo, 0);

  // The raw items of a page, without the hint.
  auto json = logs({"--json", "dep-api-3", "--since", "3"});
  std::vector<tarv::LogEntry> pagina(linhas.begin() + 3, linhas.begin() + 6);
  EXPECT_EQ(json.saida, *tarv::paraJSON(pagina, Emissao));
  EXPECT_EQ(json.erro, "");

  auto alvos = requisicoes("GET");
  ASSERT_EQ(alvos.size(), 4u);
  EXPECT_EQ(alvos[0].alvo, "/api/v1/deployments/dep-api-3/logs");
  EXPECT_EQ(alvos[1].alvo, "/api/v1/deployments/dep-api-3/logs?cursor=3");
  EXPECT_EQ(alvos[2].alvo, "/api/v1/deployments/dep-api-3/logs?cursor=" + ultimo);

  // A cursor the platform does not know is its error.
  auto invalido = logs({"dep-api-3", "--since", "x"});
  EXPECT_EQ(invalido.saida, "");
  EXPECT_TRUE(invalido.erro.starts_with("erro: O cursor não aponta para esta saída"))
      << invalido.erro;
  EXPECT_EQ(invalido.codigo, 1);
}

TEST_F(Logs, BuildUmaMensagemPorLinhaEPaginadoPeloCursor) {
  opcoesDaPlataforma.extras = {"--linhas-por-pagina", "4"};
  std::vector<tarv::BuildLogLine> linhas;
  for (std::string c : {"", "?cursor=4"}) {
    auto p = registro<tarv::BuildLogPage>(api("GET", "/deployments/dep-api-3/build-logs" + c), 200);
    linhas.insert(linhas.end(), p.Items.begin(), p.Items.end());
  }
  ASSERT_EQ(linhas.size(), 8u);
  const auto mensagens = [&](std::size_t de) {
    std::string s;
    for (std::size_t i = de; i < de + 4; ++i) s += linhas[i].Message + "\n";
    return s;
  };

  auto primeira = logs({"dep-api-3", "--build"});
  EXPECT_EQ(primeira.saida, mensagens(0));
  EXPECT_EQ(primeira.erro, "");
  EXPECT_EQ(primeira.codigo, 0);
  auto segunda = logs({"--build", "--since", "4", "dep-api-3"});
  EXPECT_EQ(segunda.saida, mensagens(4));
  EXPECT_EQ(segunda.codigo, 0);
  EXPECT_EQ(requisicoes("GET").back().alvo, "/api/v1/deployments/dep-api-3/build-logs?cursor=4");

  responderCom("GET", "/api/v1/deployments/dep-api-3/build-logs", 200,
               R"({"items":[{"sequence":1,"at":"","stage":null,"stream":"stdout","message":"",)"
               R"("truncated":false}],"next_cursor":null,"limits":{}})");
  EXPECT_EQ(logs({"dep-api-3", "--build"}).saida, "—\n");
}

TEST_F(Logs, JSONDeItensAusentesNulosOuVazios) {
  using Caso = std::pair<std::string, std::string>;
  for (const auto& [corpo, saida] : {
           Caso{R"({"next_cursor":"9"})", "null\n"},
           Caso{R"({"items":null,"next_cursor":null})", "null\n"},
           Caso{R"({"items":[],"next_cursor":"9"})", "[]\n"},
       }) {
    responderCom("GET", "/api/v1/deployments/dep-api-3/logs", 200, corpo);
    auto ex = logs({"dep-api-3", "--json"});
    EXPECT_EQ(ex.saida, saida) << corpo;
    EXPECT_EQ(ex.erro, "") << corpo;
    EXPECT_EQ(ex.codigo, 0);
  }
}

// The project's output, whatever else was asked: a deployment and --build are not used.
TEST_F(Logs, SaidaDaAplicacao) {
  const auto pagina =
      registro<tarv::RuntimeLogPage>(api("GET", "/projects/prj-loja/runtime-logs"), 200);
  ASSERT_FALSE(pagina.Items.empty());
  std::string esperado;
  for (const auto& l : pagina.Items) esperado += l.At + "  " + l.Message + "\n";
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--project", "prj-loja"},
                                             {"dep-api-3", "--project", "prj-loja", "--build"},
                                             {"--project", "loja", "--since", "4"}}) {
    auto ex = logs(args);
    EXPECT_EQ(ex.saida, esperado) << ::testing::PrintToString(args);
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
  for (const auto& q : requisicoes("GET"))
    EXPECT_TRUE(q.alvo == "/api/v1/projects/prj-loja/runtime-logs" ||
                q.alvo == "/api/v1/projects/loja/runtime-logs")
        << q.alvo;

  auto json = logs({"--project", "prj-loja", "--json"});
  EXPECT_EQ(json.saida, *tarv::paraJSON(pagina.Items, Emissao));

  responderCom("GET", "/api/v1/projects/prj-loja/runtime-logs", 200,
               R"({"items":[{"at":"","message":"sem data"},{"at":"ontem","message":""}]})");
  EXPECT_EQ(logs({"--project", "prj-loja"}).saida, "—  sem data\nontem  —\n");
}

// Every narrative message once, nothing for the skip notice or the end, and success whatever
// the publication's result.
// An event stream read over HTTPS ends the same way.
using LogsNosDoisEsquemas = NosDoisEsquemas<Logs>;
INSTANTIATE_TEST_SUITE_P(, LogsNosDoisEsquemas, osDoisEsquemas, nomeDoEsquema);

TEST_P(LogsNosDoisEsquemas, AcompanhaANarrativaAteOFim) {
  for (const std::string dep : {"dep-api-3", "dep-relatorios-1"}) {
    const auto eventos = fluxo("/deployments/" + dep + "/events/stream");
    ASSERT_FALSE(eventos.empty());
    ASSERT_EQ(eventos.back().nome, "fim");
    auto ex = logs({dep, "--follow"});
    EXPECT_EQ(ex.saida, mensagens(eventos)) << dep;
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
  auto pedido = requisicoes("GET").back();
  EXPECT_EQ(pedido.alvo, "/api/v1/deployments/dep-relatorios-1/events/stream");
  EXPECT_EQ(pedido.cabecalho("accept"), "text/event-stream");
  EXPECT_EQ(pedido.cabecalho("last-event-id"), "");
  const auto eventos = fluxo("/deployments/dep-api-3/events/stream");
  EXPECT_TRUE(std::any_of(eventos.begin(), eventos.end(),
                          [](const EventoCru& e) { return e.nome == "salto"; }));
}

// Raw data of every event but the end, the skip notice included, byte for byte.
TEST_F(Logs, AcompanhaEmJSONComOsDadosCrus) {
  for (const std::string caminho : {"events/stream", "build-logs/stream"}) {
    const auto eventos = fluxo("/deployments/dep-api-3/" + caminho);
    std::string esperado;
    for (const auto& e : eventos)
      if (e.nome != "fim") esperado += e.dados + "\n";
    const bool build = caminho.starts_with("build");
    auto ex = logs(build ? std::vector<std::string>{"dep-api-3", "--follow", "--build", "--json"}
                         : std::vector<std::string>{"--json", "dep-api-3", "--follow"});
    EXPECT_EQ(ex.saida, esperado) << caminho;
    if (!build) {
      EXPECT_NE(ex.saida.find("\"skipped\""), std::string::npos);
    }
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
}

TEST_F(Logs, SinceRetomaDepoisDoEventoDado) {
  const auto narrativa = fluxo("/deployments/dep-api-3/events/stream");
  auto ex = logs({"dep-api-3", "--follow", "--since", "3"});
  EXPECT_EQ(ex.saida, mensagens(narrativa, 3));
  EXPECT_NE(ex.saida, mensagens(narrativa));
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_EQ(requisicoes("GET").back().cabecalho("last-event-id"), "3");

  const auto build = fluxo("/deployments/dep-api-3/build-logs/stream");
  std::string esperado;
  for (const auto& e : build) {
    if (e.nome == "fim" || e.id <= 5) continue;
    esperado += tarv::decodificarJSON<tarv::BuildLogLine>(e.dados)->Message + "\n";
  }
  auto doBuild = logs({"dep-api-3", "--build", "--follow", "--since", "5"});
  EXPECT_EQ(doBuild.saida, esperado);
  EXPECT_EQ(doBuild.codigo, 0);
  auto pedido = requisicoes("GET").back();
  EXPECT_EQ(pedido.alvo, "/api/v1/deployments/dep-api-3/build-logs/stream");
  EXPECT_EQ(pedido.cabecalho("last-event-id"), "5");
}

// A stream that drops, or ends cleanly, after two events is resumed after the last one seen,
// with the deploy follower's notice: every line once, in order. One that keeps ending before its
// final event is given up after five attempts, with the error and exit 1.
TEST_F(Logs, FluxoQueCaiOuTerminaSemFimRetoma) {
  const auto eventos = fluxo("/deployments/dep-api-3/events/stream");
  const std::string caminho = "/api/v1/deployments/dep-api-3/events/stream";
  for (const char* tipo : {"queda", "encerrada"}) {
    ASSERT_EQ(raiz("DELETE", "/_plataforma/requisicoes").status, 200);
    ASSERT_EQ(raiz("POST", std::string("/_plataforma/falhas?tipo=") + tipo +
                               "&eventos=2&caminho=" + caminho)
                  .status,
              200);
    auto ex = logs({"dep-api-3", "--follow"});
    EXPECT_EQ(ex.saida, mensagens(eventos)) << tipo;
    EXPECT_EQ(ex.erro, "  … a conexão caiu; reconectando em 1s (tentativa 1 de 5)\n") << tipo;
    EXPECT_EQ(ex.codigo, 0) << tipo;
    auto pedidos = requisicoes("GET");
    ASSERT_EQ(pedidos.size(), 2u) << tipo;
    EXPECT_EQ(pedidos[0].cabecalho("last-event-id"), "");
    EXPECT_EQ(pedidos[1].cabecalho("last-event-id"), "2");
  }

  // A stream that keeps ending before its final event gives up after five reconnections: tested
  // in-process (tests/unit/pausas_test.cpp), without the 15 seconds of pauses.
  auto inexistente = logs({"dep-nenhuma", "--follow"});
  EXPECT_EQ(inexistente.saida, "");
  EXPECT_TRUE(inexistente.erro.starts_with("erro: ")) << inexistente.erro;
  EXPECT_EQ(inexistente.codigo, 1);
}

// A stream that opens with a byte order mark and carries ids that could not be sent back (NUL,
// a control character, 1025 bytes) before it ends without its final event: the mark is
// skipped, the bad ids ignored, and the reconnection resumes after the last good one.
TEST_F(Logs, IdsQueNaoVoltamSaoIgnoradosNaReconexao) {
  const auto eventos = fluxo("/deployments/dep-api-3/events/stream");
  ASSERT_EQ(raiz("DELETE", "/_plataforma/requisicoes").status, 200);
  const std::string caminho = "/api/v1/deployments/dep-api-3/events/stream";
  const auto evento = [](const std::string& id, const std::string& mensagem) {
    return "id: " + id + "\ndata: {\"message\":\"" + mensagem + "\"}\n\n";
  };
  const std::string corpo = "\xEF\xBB\xBF" + evento("2", "primeira") +
                            evento(std::string("3\0"
                                               "4",
                                               3),
                                   "com NUL") +
                            evento("5\x01", "com controle") +
                            evento(std::string(1025, '6'), "longo demais");
  auto r =
      raiz("POST", "/_plataforma/hostil?metodo=GET&caminho=" + caminho + "&tipo=text/event-stream",
           corpo);
  ASSERT_EQ(r.status, 200) << r.corpo;
  auto ex = logs({"dep-api-3", "--follow"});
  EXPECT_EQ(ex.saida, "primeira\ncom NUL\ncom controle\nlongo demais\n" + mensagens(eventos, 2));
  EXPECT_EQ(ex.erro, "  … a conexão caiu; reconectando em 1s (tentativa 1 de 5)\n");
  EXPECT_EQ(ex.codigo, 0);
  auto pedidos = requisicoes("GET");
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].cabecalho("last-event-id"), "");
  EXPECT_EQ(pedidos[1].cabecalho("last-event-id"), "2");
}

// A request that fails before it leaves (a header value that would forge others) is an
// ordinary error at once: nothing is sent, and nothing is retried.
TEST_F(Logs, PedidoQueNaoSaiNaoEhRetomado) {
  auto ex = logs({"dep-api-3", "--follow", "--since", "3\r\nX-Forjado: 1"});
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro,
            "erro: tarv: requisição não pôde ser montada: valor inválido no cabeçalho "
            "Last-Event-ID\n");
  EXPECT_EQ(ex.codigo, 1);
  EXPECT_TRUE(requisicoes().empty());
}

// Ctrl-C while a live publication goes on: the lines so far are out, and the command ends at
// once with 130.
TEST_F(Logs, InterrupcaoDuranteOAcompanhamento) {
  opcoesDaPlataforma.passoMs = 2000;
  auto pub = api("POST", "/services/svc-api/deployments", R"({"reason":"teste"})");
  ASSERT_EQ(pub.status, 202) << pub.corpo;
  std::string dep;
  for (int i = 0; i < 200 && dep.empty(); ++i) {
    auto lista =
        registro<tarv::ListDeploymentsResponse>(api("GET", "/services/svc-api/deployments"), 200);
    for (const auto& d : lista.Items)
      if (d.Status != "ready" && d.Status != "failed") dep = d.ID;
    if (dep.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(dep.empty());
  auto ex = logs({dep, "--follow"}, interrompidaQuando(saidaContem("publicação recebida")));
  EXPECT_TRUE(ex.saida.starts_with("publicação recebida (operação ")) << ex.saida;
  EXPECT_EQ(ex.erro, "\ninterrompido\n");
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, PrazoAposInterrupcao);
}

}  // namespace
}  // namespace e2e
