// The platform's own behaviour, which every command's tests rely on: authentication, the
// organization in scope, raw paths, idempotency, faults on demand and event streams.
#include "api_direta.h"
#include "tarv/http/problema.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/projetos.h"

namespace e2e {
namespace {

using tarv::Problem;

using Plataforma = ApiDireta;

TEST_F(Plataforma, SemCredencialOuComOutraResponde401ComProblema) {
  auto& p = plataforma();
  // The three cases are no credential, a well-formed one with the wrong token, and one without the
  // Bearer scheme.
  for (std::vector<std::string> cabecalhos :
       {std::vector<std::string>{}, {"Authorization: Bearer outro"}, {"Authorization: tok"}}) {
    auto r = pedir({"GET", p.api() + "/organizations", cabecalhos, {}});
    auto problema = registro<Problem>(r, 401);
    EXPECT_EQ(problema.Code, "NAO_AUTENTICADO");
    // Checked before the comparison below, which two empty identifiers would also pass.
    EXPECT_FALSE(r.cabecalho("x-request-id").empty());
    EXPECT_EQ(problema.RequestID, r.cabecalho("x-request-id"));
  }
}

// The last argument of `api` is the organization. Without one the answer is 400, with one out of
// reach 403, and a resource that belongs to another organization gives 404, the same as one that
// does not exist. The final request finds that project from its own organization, which shows that
// the 404 came from the scope and not from missing data.
TEST_F(Plataforma, OrganizacaoExigidaEConferida) {
  EXPECT_EQ(registro<Problem>(api("GET", "/projects", {}, {}, ""), 400).Code,
            "ORGANIZACAO_AUSENTE");
  EXPECT_EQ(registro<Problem>(api("GET", "/projects", {}, {}, "org-outra"), 403).Code,
            "ORGANIZACAO_FORA_DO_ALCANCE");
  // The people routes take it from the path.
  EXPECT_EQ(registro<Problem>(api("GET", "/organizations/org-outra/users", {}, {}, ""), 403).Code,
            "ORGANIZACAO_FORA_DO_ALCANCE");
  // Resources of another organization do not exist from here.
  EXPECT_EQ(registro<Problem>(api("GET", "/projects/prj-painel"), 404).Code,
            "PROJETO_NAO_ENCONTRADO");
  EXPECT_EQ(registro<tarv::Project>(api("GET", "/projects/painel", {}, {}, "org-boreal"), 200).ID,
            "prj-painel");
}

// The escaped slash keeps "a%2Fb" a single path segment, decoded only once the route is chosen, so
// the message speaks of project "a/b". A real slash makes two segments, which match no route. The
// record must hold the target still escaped, or tests could not tell the two apart.
TEST_F(Plataforma, RotasNoCaminhoCruComBarraEscapada) {
  auto r = registro<Problem>(api("GET", "/projects/a%2Fb"), 404);
  EXPECT_EQ(r.Detail, "O projeto \"a/b\" não existe nesta organização.");
  EXPECT_EQ(registro<Problem>(api("GET", "/projects/a/b"), 404).Code, "ROTA_DESCONHECIDA");
  EXPECT_EQ(registro<Problem>(api("PUT", "/projects", "{}"), 405).Code, "METODO_NAO_PERMITIDO");

  auto log = raiz("GET", "/_plataforma/requisicoes");
  EXPECT_NE(log.corpo.find("\"alvo\":\"/api/v1/projects/a%2Fb\""), std::string::npos);
  EXPECT_NE(log.corpo.find("{\"nome\":\"x-tarv-organization\",\"valor\":\"org-acme\"}"),
            std::string::npos);
  raiz("DELETE", "/_plataforma/requisicoes");
  // An exact "[]" also shows that neither the deletion nor this reading enters the record.
  EXPECT_EQ(raiz("GET", "/_plataforma/requisicoes").corpo, "[]");
}

// The key is tied to the body it first came with: "k" with "um" creates the project, and "k" with
// "dois" is refused with 422 instead of repeating the first answer or creating a second project.
TEST_F(Plataforma, MesmaChaveComOutroCorpoEhRecusada) {
  registro<tarv::Project>(api("POST", "/projects", R"({"name":"um"})", {"Idempotency-Key: k"}),
                          201);
  EXPECT_EQ(
      registro<Problem>(api("POST", "/projects", R"({"name":"dois"})", {"Idempotency-Key: k"}), 422)
          .Code,
      "IDEMPOTENCIA_CONFLITANTE");
  // Without a key, a second creation is a conflict of names.
  EXPECT_EQ(registro<Problem>(api("POST", "/projects", R"({"name":"um"})"), 409).Code,
            "PROJETO_JA_EXISTE");
}

// A fault asked for in a header affects only the request that carries it, so these cases need no
// cleanup between them. They cover the ways an answer can go wrong that a client must tell apart:
// a bad status, an unreadable body, a delay, a cut body and no answer at all.
TEST_F(Plataforma, FalhasPorCabecalho) {
  const std::string falha = "X-Plataforma-Falha: ";
  auto status = api("GET", "/projects", {}, {falha + "tipo=status; status=503"});
  EXPECT_EQ(status.status, 503);
  EXPECT_EQ(status.cabecalho("content-type"), "text/html");
  EXPECT_NE(status.corpo.find("Serviço indisponível"), std::string::npos);

  auto malformada = api("GET", "/projects", {}, {falha + "tipo=malformada"});
  EXPECT_EQ(malformada.status, 200);
  // The status is 200 and the transfer ends normally, so only decoding reveals this fault.
  EXPECT_FALSE(tarv::decodificarJSON<tarv::ListProjectsResponse>(malformada.corpo).has_value());

  auto lenta = api("GET", "/projects", {}, {falha + "tipo=lenta; ms=300"});
  EXPECT_EQ(lenta.status, 200);
  EXPECT_GE(lenta.segundos, 0.3);

  auto truncada = api("GET", "/projects", {}, {falha + "tipo=truncada"});
  EXPECT_EQ(truncada.status, 200);
  // The status line did arrive, so the cut shows in the transfer error and in a body shorter than
  // its declared length.
  EXPECT_NE(truncada.erro, "");
  EXPECT_LT(truncada.corpo.size(), std::stoul(truncada.cabecalho("content-length")));

  auto travada = api("GET", "/projects", {}, {falha + "tipo=travada; ms=300"});
  EXPECT_EQ(travada.status, 200);
  EXPECT_GE(travada.segundos, 0.3);
  // Unlike the truncated answer, a stalled one resumes after its pause and arrives complete.
  EXPECT_TRUE(tarv::decodificarJSON<tarv::ListProjectsResponse>(travada.corpo).has_value());

  auto queda = api("GET", "/projects", {}, {falha + "tipo=queda"});
  EXPECT_NE(queda.erro, "");
  EXPECT_EQ(queda.corpo, "");
}

// `caminho` is a prefix, so "/projects" and "/projects/loja" draw on the same count of two and the
// third request gets the real answer. The request to "/organizations" comes first to show that a
// path outside the prefix neither fails nor uses up the count.
TEST_F(Plataforma, FalhasProgramadasValemPelasVezesPedidas) {
  auto r =
      raiz("POST", "/_plataforma/falhas?tipo=status&status=502&caminho=/api/v1/projects&vezes=2");
  EXPECT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(api("GET", "/organizations", {}, {}, "").status, 200);  // another path
  EXPECT_EQ(api("GET", "/projects").status, 502);
  EXPECT_EQ(api("GET", "/projects/loja").status, 502);
  EXPECT_EQ(api("GET", "/projects").status, 200);

  // Zero means no limit: the fault lasts until it is deleted, and with no path given it applies to
  // this route as well.
  raiz("POST", "/_plataforma/falhas?tipo=status&status=500&vezes=0");
  EXPECT_EQ(api("GET", "/projects").status, 500);
  EXPECT_EQ(api("GET", "/projects").status, 500);
  raiz("DELETE", "/_plataforma/falhas");
  EXPECT_EQ(api("GET", "/projects").status, 200);

  EXPECT_EQ(raiz("POST", "/_plataforma/falhas?tipo=outra").status, 400);
}

// The events of an SSE body: "id name" pairs, in order.
std::vector<std::string> eventos(const std::string& corpo) {
  std::vector<std::string> r;
  std::string id, nome;
  std::size_t pos = 0;
  while (pos < corpo.size()) {
    auto fim = corpo.find('\n', pos);
    // A line without its newline was cut by a dropped connection and is not counted as an event.
    if (fim == std::string::npos) break;
    std::string linha = corpo.substr(pos, fim - pos);
    pos = fim + 1;
    if (linha.starts_with("id: ")) id = linha.substr(4);
    if (linha.starts_with("event: ")) nome = linha.substr(7);
    if (linha.starts_with("data: ")) {
      // The name is cleared after each event, falling back to the SSE default "message", while the
      // identifier carries over to later events that bring none, as SSE prescribes.
      r.push_back(id + " " + (nome.empty() ? "message" : nome));
      nome.clear();
    }
  }
  return r;
}

TEST_F(Plataforma, FluxoRetomaDepoisDoUltimoEventoVisto) {
  const std::string caminho = "/deployments/dep-api-3/events/stream";
  auto inteiro = eventos(api("GET", caminho).corpo);
  // Four events are the least that makes `inteiro[3]` and the first two elements valid below.
  ASSERT_GE(inteiro.size(), 4u);
  EXPECT_EQ(inteiro.front(), "1 log");
  // Identifiers run from 1 without gaps, so the last equals the number of events.
  EXPECT_EQ(inteiro.back(), std::to_string(inteiro.size()) + " fim");

  auto retomado = eventos(api("GET", caminho, {}, {"Last-Event-ID: 3"}).corpo);
  // Resuming after event 3 must skip exactly three, so the first one received is the fourth, at
  // index 3.
  ASSERT_EQ(retomado.size(), inteiro.size() - 3);
  EXPECT_EQ(retomado.front(), inteiro[3]);

  // The drop comes after two whole events: both must be readable although the transfer itself
  // reports an error.
  auto caido = api("GET", caminho, {}, {"X-Plataforma-Falha: tipo=queda; eventos=2"});
  EXPECT_EQ(eventos(caido.corpo), std::vector<std::string>(inteiro.begin(), inteiro.begin() + 2));
  EXPECT_NE(caido.erro, "");
}

TEST_F(Plataforma, PublicacaoRegistradaSoDepoisDeUmMomento) {
  // Registration takes half a step, which here no test outlasts.
  opcoesDaPlataforma.passoMs = 600000;
  // The request is accepted at once, but the list must not yet show an operation for it; clients
  // therefore have to look again instead of trusting the first list.
  ASSERT_EQ(api("POST", "/services/worker/deployments", "{}").status, 202);
  EXPECT_EQ(api("GET", "/services/worker/deployments").corpo.find("\"operation_id\":\"op-"),
            std::string::npos);
}

TEST_F(Plataforma, FluxoAoVivoSegueOPassoDaPublicacao) {
  using Relogio = std::chrono::steady_clock;
  const std::chrono::milliseconds passo{200};
  opcoesDaPlataforma.passoMs = static_cast<int>(passo.count());
  // Starts the platform before the clock is read; otherwise its start-up time would count towards
  // the 1200 ms expected below and could hide a stream that closes too early.
  plataforma();
  const auto pedida = Relogio::now();
  auto ref = api("POST", "/services/worker/deployments", "{}");
  ASSERT_EQ(ref.status, 202);
  std::string dep;
  // The operation appears in the list only after half a step, 100 ms here, so the list is polled.
  // The publication is recognised by its operation identifier occurring in the answer to the POST;
  // items still without one are passed over.
  esperarAte(
      [&] {
        auto lista = tarv::decodificarJSON<tarv::ListDeploymentsResponse>(
            api("GET", "/services/worker/deployments").corpo);
        if (lista)
          for (const auto& d : lista->Items)
            if (d.OperationID && ref.corpo.find(*d.OperationID) != std::string::npos) dep = d.ID;
        return !dep.empty();
      },
      "a publicação apareceu na lista", std::chrono::seconds(30), std::chrono::milliseconds(5));
  ASSERT_FALSE(dep.empty());
  auto fluxo = api("GET", "/deployments/" + dep + "/events/stream");
  // The publication ends ("fim") six steps after the platform took the request, itself after
  // `pedida`: a live stream cannot close before that, however slow this test runs.
  EXPECT_GE(Relogio::now(), pedida + 6 * passo);
  auto lista = eventos(fluxo.corpo);
  ASSERT_FALSE(lista.empty());
  // Entries have the form "id name", so this keeps what follows the first space, and the number of
  // events does not matter.
  EXPECT_EQ(lista.back().substr(lista.back().find(' ') + 1), "fim");
  // The stream must also report skipped events, with the count first in the data, so that commands
  // reading it can be tested against a gap.
  EXPECT_NE(fluxo.corpo.find("event: salto\ndata: {\"skipped\":41,"), std::string::npos);
}

TEST_F(Plataforma, PublicacaoQueFalhaNaConstrucao) {
  // With steps of no length the publication is expected to be over by the next request, so the
  // test reads the result without polling.
  opcoesDaPlataforma.passoMs = 0;
  auto ref = api("POST", "/services/relatorios/deployments", "{}");
  ASSERT_EQ(ref.status, 202);
  auto lista = tarv::decodificarJSON<tarv::ListDeploymentsResponse>(
      api("GET", "/services/relatorios/deployments").corpo);
  ASSERT_TRUE(lista.has_value());
  ASSERT_FALSE(lista->Items.empty());
  // Relies on the list putting the publication just made first.
  const auto& d = lista->Items[0];
  EXPECT_EQ(d.Status, "failed");
  ASSERT_TRUE(d.Error.has_value());
  EXPECT_EQ(d.Error->Code, "BUILD_FALHOU");
  // The failure must reach both readers: the record in the list, and the stream, whose closing
  // event carries the final state.
  EXPECT_NE(api("GET", "/deployments/" + d.ID + "/events/stream")
                .corpo.find("event: fim\ndata: {\"state\":\"failed\"}"),
            std::string::npos);
}

// A service created without a source still has its publication accepted; the error appears only on
// the operation. The test therefore follows the operation identifier from the POST instead of
// looking in the list of publications.
TEST_F(Plataforma, PublicacaoSemOrigemFalhaNaOperacao) {
  opcoesDaPlataforma.passoMs = 0;
  registro<tarv::Project>(api("POST", "/projects", R"({"name":"nova"})"), 201);
  auto projeto = tarv::decodificarJSON<tarv::Project>(api("GET", "/projects/nova").corpo);
  ASSERT_TRUE(projeto.has_value());
  auto svc = api("POST", "/services",
                 R"({"environment_id":")" + projeto->Environments[0].ID + R"(","name":"web"})");
  ASSERT_EQ(svc.status, 201);
  auto ref = tarv::decodificarJSON<tarv::OperationRef>(
      api("POST", "/services/web/deployments", "{}").corpo);
  ASSERT_TRUE(ref.has_value());
  auto op =
      tarv::decodificarJSON<tarv::Operation>(api("GET", "/operations/" + ref->OperationID).corpo);
  ASSERT_TRUE(op.has_value());
  EXPECT_EQ(op->Status, "failed");
  ASSERT_TRUE(op->Error.has_value());
  EXPECT_EQ(op->Error->Code, "ORIGEM_AUSENTE");
}

}  // namespace
}  // namespace e2e
