// Every operation of the API, walked against the platform with the client's own records: the
// path, the method, the status and the shape of each answer.
#include "api_direta.h"
#include "processo.h"
#include "tarv/http/problema.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/logs.h"
#include "tarv/registros/projetos.h"
#include "tarv/registros/seguranca.h"
#include "tarv/registros/servicos.h"
#include "tarv/registros/usuarios.h"

namespace e2e {
namespace {

using namespace tarv;

class Operacoes : public ApiDireta {
 protected:
  // Polls an operation until it ends.
  Operation esperarOperacao(const std::string& id) {
    Operation op;
    esperarAte(
        [&] {
          op = registro<Operation>(api("GET", "/operations/" + id), 200);
          return op.Status == "succeeded" || op.Status == "failed";
        },
        "a operação " + id + " terminou");
    return op;
  }
};

// The steps build on each other: vitrine is created, given a source and a second environment, and
// deleted at the end. The seeded loja project serves the readings that need existing deployments,
// logs and routes.
TEST_F(Operacoes, OrganizacoesProjetosAmbientesEOrigem) {
  auto orgs = registro<ListOrganizationsResponse>(api("GET", "/organizations", {}, {}, ""), 200);
  // ASSERT leaves the test here on a wrong size, before Items[0] is indexed.
  ASSERT_EQ(orgs.Items.size(), 2u);
  EXPECT_EQ(orgs.Items[0].Slug, "acme");

  auto lista = registro<ListProjectsResponse>(api("GET", "/projects"), 200);
  // Counted before the POST below adds a project.
  EXPECT_EQ(lista.Items.size(), 3u);

  const std::string novo = R"({"name":"vitrine","display_name":"Vitrine"})";
  auto criado = registro<Project>(api("POST", "/projects", novo, {"Idempotency-Key: cli-1"}), 201);
  // The identifier is the name with a prefix: vitrine becomes prj-vitrine. Later paths use either
  // form, such as /projects/vitrine and /projects/prj-loja.
  EXPECT_EQ(criado.ID, "prj-vitrine");
  ASSERT_EQ(criado.Environments.size(), 1u);
  EXPECT_EQ(criado.Environments[0].Name, "production");
  // The project arrives with its production environment already listed, but the 201 does not mean
  // that environment is ready.
  EXPECT_EQ(criado.Environments[0].Status, "provisioning");
  // The same key replays the first answer.
  auto repetido = api("POST", "/projects", novo, {"Idempotency-Key: cli-1"});
  // The raw answer is kept because the replay shows only in a header. The record and the 201 are
  // the same as the first time.
  EXPECT_EQ(repetido.cabecalho("idempotent-replayed"), "true");
  EXPECT_EQ(registro<Project>(repetido, 201).ID, criado.ID);

  auto obtido = registro<Project>(api("GET", "/projects/vitrine"), 200);
  // Still one environment: qa is added further down.
  EXPECT_EQ(obtido.EnvironmentCount, 1);

  auto panorama = registro<ProjectOverview>(api("GET", "/projects/prj-loja/overview"), 200);
  EXPECT_EQ(panorama.State, "live");
  EXPECT_FALSE(panorama.RecentDeployments.empty());
  // Nothing has been deployed in vitrine, so the field holds a JSON null, compared here through
  // its text.
  EXPECT_EQ(
      registro<ProjectOverview>(api("GET", "/projects/vitrine/overview"), 200).Production.texto(),
      "null");

  auto origem = registro<ProjectSource>(api("GET", "/projects/prj-loja/source"), 200);
  EXPECT_TRUE(origem.Configured);
  auto definida =
      registro<ProjectSource>(api("PUT", "/projects/vitrine/source",
                                  R"({"repository":"https://github.com/Acme/Vitrine.git"})"),
                              200);
  EXPECT_EQ(definida.Repository, "acme/vitrine");
  EXPECT_EQ(definida.Provider, "github");
  auto recusada = registro<Problem>(
      api("PUT", "/projects/vitrine/source", R"({"repository":"https://example.com/a/b"})"), 422);
  EXPECT_EQ(recusada.Code, "SOURCE_PROVIDER_NOT_ALLOWED");
  // Removing the source answers 200 with the record, now not configured, instead of an empty 204.
  auto desligada = registro<ProjectSource>(api("DELETE", "/projects/vitrine/source"), 200);
  EXPECT_FALSE(desligada.Configured);

  auto saida = registro<RuntimeLogPage>(api("GET", "/projects/prj-loja/runtime-logs"), 200);
  EXPECT_FALSE(saida.Items.empty());

  auto amb =
      registro<Environment>(api("POST", "/projects/vitrine/environments",
                                R"({"name":"qa","kind":"staging"})", {"Idempotency-Key: cli-2"}),
                            201);
  EXPECT_EQ(amb.Kind, "staging");
  // The kind is what gets refused: the first field error points to "kind", not to the name pr-1.
  EXPECT_EQ(
      registro<Problem>(
          api("POST", "/projects/vitrine/environments", R"({"name":"pr-1","kind":"preview"})"), 422)
          .Fields[0]
          .Field,
      "kind");
  auto prod = registro<Environment>(api("GET", "/environments/env-loja-prod"), 200);
  EXPECT_EQ(prod.ServiceCount, 2);
  auto rota = registro<EnvironmentRoute>(api("GET", "/environments/env-loja-prod/route"), 200);
  EXPECT_EQ(rota.State, "active");
  EXPECT_EQ(rota.Hostname, "api-loja.tarv.app");
  // An environment without a route is not a 404: the record comes with 200 and no hostname. It
  // needs amb.ID, so it has to run before the project is deleted.
  auto semRota = registro<EnvironmentRoute>(api("GET", "/environments/" + amb.ID + "/route"), 200);
  EXPECT_FALSE(semRota.Hostname.has_value());

  // Deletion is asynchronous: the 202 carries the operation to follow and the full identifier,
  // although the path used the short name.
  auto ref = registro<OperationRef>(api("DELETE", "/projects/vitrine", "null"), 202);
  EXPECT_EQ(ref.ResourceID, "prj-vitrine");
  // The wait has to come before the 404 check below, since the project may still be readable while
  // the operation runs.
  EXPECT_EQ(esperarOperacao(ref.OperationID).Status, "succeeded");
  EXPECT_EQ(registro<Problem>(api("GET", "/projects/vitrine"), 404).Code, "PROJETO_NAO_ENCONTRADO");
}

TEST_F(Operacoes, ServicosPublicacoesReleasesESeguranca) {
  auto servicos =
      registro<ListServicesResponse>(api("GET", "/services?environment_id=env-loja-prod"), 200);
  EXPECT_EQ(servicos.Items.size(), 2u);
  auto svc = registro<Service>(
      api("POST", "/services", R"({"environment_id":"env-loja-stg","name":"admin","type":"web"})",
          {"Idempotency-Key: cli-3"}),
      201);
  EXPECT_EQ(svc.Hostname, "admin-loja-staging.tarv.app");
  EXPECT_TRUE(svc.UnpublishedChanges);
  auto api_ = registro<Service>(api("GET", "/services/api"), 200);
  EXPECT_EQ(api_.ID, "svc-api");
  EXPECT_EQ(api_.CurrentRelease->Revision, 3);

  auto ref = registro<OperationRef>(
      api("POST", "/services/api/deployments", R"({"reason":"teste"})", {"Idempotency-Key: cli-4"}),
      202);
  auto op = esperarOperacao(ref.OperationID);
  EXPECT_EQ(op.Status, "succeeded");
  ASSERT_TRUE(op.ResourceID.has_value());
  auto lista = registro<ListDeploymentsResponse>(api("GET", "/services/api/deployments"), 200);
  ASSERT_FALSE(lista.Items.empty());
  EXPECT_EQ(lista.Items[0].OperationID, ref.OperationID);
  const std::string dep = lista.Items[0].ID;

  auto d = registro<Deployment>(api("GET", "/deployments/" + dep), 200);
  EXPECT_EQ(d.ServiceID, "svc-api");
  // The narrative begins as the publication is registered; the build output comes later.
  auto narrativa = registro<DeploymentLogPage>(api("GET", "/deployments/" + dep + "/logs"), 200);
  EXPECT_FALSE(narrativa.Items.empty());

  // Each stream ends only with the publication: after them, every line has been written.
  auto eventos =
      api("GET", "/deployments/" + dep + "/events/stream", {}, {"Accept: text/event-stream"});
  EXPECT_EQ(eventos.status, 200);
  EXPECT_EQ(eventos.cabecalho("content-type"), "text/event-stream");
  EXPECT_NE(eventos.corpo.find("event: salto\n"), std::string::npos);
  EXPECT_NE(eventos.corpo.find("event: fim\ndata: {\"state\":\"ready\"}\n\n"), std::string::npos);
  auto linhas = api("GET", "/deployments/" + dep + "/build-logs/stream");
  EXPECT_EQ(linhas.status, 200);
  EXPECT_NE(linhas.corpo.find("event: fim\n"), std::string::npos);
  auto build = registro<BuildLogPage>(api("GET", "/deployments/" + dep + "/build-logs"), 200);
  EXPECT_FALSE(build.Items.empty());

  auto final_ = registro<Deployment>(api("GET", "/deployments/" + dep), 200);
  EXPECT_EQ(final_.Status, "ready");
  ASSERT_TRUE(final_.ReleaseID.has_value());
  auto releases = registro<ListReleasesResponse>(api("GET", "/services/api/releases"), 200);
  EXPECT_EQ(releases.Items[0].ID, *final_.ReleaseID);
  EXPECT_EQ(releases.Items[0].Revision, 4);
  auto antiga = registro<Release>(api("GET", "/releases/rel-api-1"), 200);
  EXPECT_FALSE(antiga.ArtifactID.has_value());
  EXPECT_EQ(antiga.RollbackIneligibleReason.value_or(""), "bundle_unavailable");

  // Promotion of a built artifact: the operation names the deployment at once.
  auto promo = registro<OperationRef>(
      api("POST", "/services/site/deployments", R"({"artifact_id":"art-api-3"})"), 202);
  ASSERT_TRUE(promo.ResourceID.has_value());
  EXPECT_EQ(registro<Deployment>(api("GET", "/deployments/" + *promo.ResourceID), 200).ArtifactID,
            "art-api-3");

  auto scan = registro<SecurityScan>(api("GET", "/services/api/security/scan"), 200);
  EXPECT_TRUE(scan.Scanned);
  EXPECT_EQ(scan.FindingsTotal, 8);
  auto pagina = registro<ListServiceFindingsResponse>(
      api("GET", "/services/api/security/findings?limit=3"), 200);
  EXPECT_EQ(pagina.Items.size(), 3u);
  EXPECT_EQ(pagina.NextCursor, "3");
  auto criticas = registro<ListServiceFindingsResponse>(
      api("GET", "/services/api/security/findings?severity=critical"), 200);
  ASSERT_EQ(criticas.Items.size(), 1u);
  EXPECT_FALSE(criticas.NextCursor.has_value());
  EXPECT_EQ(registro<Problem>(api("GET", "/services/api/security/findings?limit=0"), 400).Code,
            "ENTRADA_INVALIDA");
  EXPECT_EQ(registro<SecurityScan>(api("GET", "/services/worker/security/scan"), 200).Status,
            "timed_out");
  EXPECT_FALSE(registro<SecurityScan>(api("GET", "/services/site/security/scan"), 200).Scanned);
}

// Creates one person and then takes usr-carla through the whole life of an access: none, operator,
// member of one project, revoked. Each step starts from the state the previous one left.
TEST_F(Operacoes, PessoasEAcesso) {
  const std::string base = "/organizations/org-acme/users";
  auto pagina = registro<RealmUserPage>(api("GET", base + "?max=2", {}, {}, ""), 200);
  EXPECT_EQ(pagina.Items.size(), 2u);
  EXPECT_TRUE(pagina.HasMore);
  // The search ignores case: BRUNO finds the one matching user.
  auto busca = registro<RealmUserPage>(api("GET", base + "?q=BRUNO", {}, {}, ""), 200);
  ASSERT_EQ(busca.Items.size(), 1u);
  EXPECT_EQ(busca.Items[0].Access.State, "granted");

  const std::string nova =
      R"({"email":"eva@acme.example","first_name":"Eva","last_name":"Reis","role":"admin"})";
  auto prov =
      registro<RealmUserProvisioning>(api("POST", base, nova, {"Idempotency-Key: cli-5"}, ""), 201);
  EXPECT_FALSE(prov.Replayed);
  EXPECT_EQ(prov.Steps.PasswordSetupEmail.State, "requested");
  // Same key and same body: no second user. Unlike the project replay, this one answers 200
  // instead of 201 and says so in the record.
  auto repetida =
      registro<RealmUserProvisioning>(api("POST", base, nova, {"Idempotency-Key: cli-5"}, ""), 200);
  EXPECT_TRUE(repetida.Replayed);
  // The two fallbacks differ on purpose, so that two missing identifiers do not compare as equal.
  EXPECT_EQ(repetida.UserID.value_or(""), prov.UserID.value_or("-"));
  // With a new key the request is no longer a replay, so the email already in use becomes a
  // conflict that names the existing user.
  auto existente = registro<Problem>(api("POST", base, nova, {"Idempotency-Key: cli-6"}, ""), 409);
  ASSERT_TRUE(existente.ExistingUser.has_value());
  EXPECT_EQ(existente.ExistingUser->ID, *prov.UserID);

  auto ana = registro<RealmUser>(api("GET", base + "/usr-ana", {}, {}, ""), 200);
  EXPECT_EQ(ana.Access.Role, "admin");
  auto senha = registro<PasswordSetupRequest>(
      api("POST", base + "/usr-bruno/password-setup", {}, {}, ""), 200);
  EXPECT_EQ(senha.State, "requested");

  const std::string carla = base + "/usr-carla/access";
  // Someone without access is a normal answer with state none, not a 404.
  EXPECT_EQ(registro<UserAccess>(api("GET", carla, {}, {}, ""), 200).State, "none");
  EXPECT_EQ(registro<UserAccess>(api("POST", carla, R"({"role":"operator"})", {}, ""), 201).Role,
            "operator");
  // The member role needs its projects: without them the change is refused and the error names the
  // missing field. The next call sends one project and passes.
  EXPECT_EQ(
      registro<Problem>(api("PATCH", carla, R"({"role":"member"})", {}, ""), 422).Fields[0].Field,
      "project_ids");
  auto mudado = registro<UserAccess>(
      api("PATCH", carla, R"({"role":"member","project_ids":["prj-loja"]})", {}, ""), 200);
  ASSERT_EQ(mudado.ProjectIds.size(), 1u);
  auto aviso = registro<AccessNotification>(api("POST", carla + "/notification", {}, {}, ""), 200);
  EXPECT_EQ(aviso.State, "queued");
  // Kept as a raw answer because a 204 has no record to decode.
  auto revogado = api("DELETE", carla, {}, {}, "");
  EXPECT_EQ(revogado.status, 204);
  EXPECT_EQ(revogado.corpo, "");

  // The other organization's realm cannot be read by the platform.
  auto boreal =
      registro<RealmUserPage>(api("GET", "/organizations/org-boreal/users", {}, {}, ""), 200);
  // A directory that cannot be read still answers 200: the record says it is unavailable and lists
  // the permissions it lacks.
  EXPECT_FALSE(boreal.Directory.Available);
  EXPECT_EQ(boreal.Directory.MissingPermissions.size(), 2u);
}

}  // namespace
}  // namespace e2e
