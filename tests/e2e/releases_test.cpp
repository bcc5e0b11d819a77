// `tarv releases` end to end: a service's history as a table, one release with its rollback
// eligibility, the labels of every reason, and where --get counts.
#include "plataforma_observada.h"

namespace e2e {
namespace {

// Runs `tarv releases` with the organization already in scope and compares tables, details, JSON
// and errors with their exact text. The helper puts the command's name in front, so the tests list
// just what follows it; the order there matters, since `--get` counts before a service and is
// ignored after one. Histories come from the platform's own data or, for states it lacks, from
// answers queued with responderCom before the run. Requests add up over a test, so checks on the
// log depend on the runs before them.
class Releases : public PlataformaObservada {
 protected:
  Execucao releases(std::vector<std::string> args) {
    args.insert(args.begin(), "releases");
    return tarvNaPlataforma(std::move(args), comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  }
};

// Shared by the runs that must all list the same service. The rollback column states the reason
// whenever a release is not eligible, and its width follows the longest text in it.
const char* const HistoricoDoApi =
    "ID         REVISÃO  ESTADO      ROLLBACK                           ATIVADA\n"
    "rel-api-3  3        active      não: é a que está no ar            2h atrás\n"
    "rel-api-2  2        superseded  elegível                           3d atrás\n"
    "rel-api-1  1        superseded  não: pacote aprovado indisponível  12d atrás\n";

// A release in the platform's form, with the rollback members given as raw JSON.
std::string release(const std::string& id, const std::string& rollback) {
  // `rollback` is pasted in as the last members of the object: it needs at least one member and no
  // trailing comma, or the JSON is invalid. It may bring other members along, as the test of a
  // single release does with `artifact_digest`. The remaining values are fixed, which is why the
  // expected rows all show revision 7 and the same date.
  return R"({"id":")" + id +
         R"(","service_id":"svc-x","revision":7,"status":"superseded","generation":7,)"
         R"("activated_at":"2021-06-01T12:00:00Z",)" +
         rollback + "}";
}

TEST_F(Releases, HistoricoEmTabelaEGetSoNoInicio) {
  // After a service, --get is one more ignored argument.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"api"}, {"api", "--get", "rel-api-1"}, {"svc-api", "extra"}}) {
    auto ex = releases(args);
    EXPECT_EQ(ex.saida, HistoricoDoApi) << ::testing::PrintToString(args);
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
  auto pedidos = requisicoes("GET");
  // Exactly one request per run. The size is asserted before the log is indexed below.
  ASSERT_EQ(pedidos.size(), 3u);
  // Index 1 is the run with `--get` after the service: it still asked for the list, not for the
  // single release.
  EXPECT_EQ(pedidos[1].alvo, "/api/v1/services/api/releases");
  EXPECT_EQ(pedidos[1].cabecalho("x-tarv-organization"), "org-acme");

  auto json = releases({"worker", "--json"});
  // Dates change with each run, so `semDatas` replaces them before the comparison. Members without
  // a value are left out, not printed as null: neither release here shows a `deactivated_at`. The
  // reason appears as the raw code, not as the label the table uses.
  EXPECT_EQ(semDatas(json.saida),
            "[\n"
            "  {\n"
            "    \"id\": \"rel-worker-2\",\n"
            "    \"service_id\": \"svc-worker\",\n"
            "    \"revision\": 2,\n"
            "    \"status\": \"active\",\n"
            "    \"artifact_id\": \"art-worker-2\",\n"
            "    \"artifact_digest\": \"sha256:" +
                std::string(64, 'c') +
                "\",\n"
                "    \"revision_ref\": \"9c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c92\",\n"
                "    \"generation\": 2,\n"
                "    \"activated_at\": \"<data>\",\n"
                "    \"rollback_eligible\": false,\n"
                "    \"rollback_ineligible_reason\": \"active\"\n"
                "  },\n"
                "  {\n"
                "    \"id\": \"rel-worker-1\",\n"
                "    \"service_id\": \"svc-worker\",\n"
                "    \"revision\": 1,\n"
                "    \"status\": \"superseded\",\n"
                "    \"artifact_id\": \"art-worker-1\",\n"
                "    \"artifact_digest\": \"sha256:" +
                std::string(64, 'd') +
                "\",\n"
                "    \"revision_ref\": \"9c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c91\",\n"
                "    \"generation\": 1,\n"
                "    \"activated_at\": \"<data>\",\n"
                "    \"rollback_eligible\": false,\n"
                "    \"rollback_ineligible_reason\": \"availability_unconfirmed\"\n"
                "  }\n"
                "]\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);
}

TEST_F(Releases, RotulosDoRollback) {
  // One release for each way a reason can arrive. The four known codes have labels of their own
  // and an unknown one is shown as it came, so a reason added on the server still reaches the
  // user. Null, absent and blank reasons all fall back to the plain "não elegível".
  responderCom(
      "GET", "/api/v1/services/x/releases", 200,
      "{\"items\":[" +
          release("r-ativa", R"("rollback_eligible":false,"rollback_ineligible_reason":"active")") +
          "," +
          release("r-mesma", R"("rollback_eligible":false,)"
                             R"("rollback_ineligible_reason":"same_revision_active")") +
          "," +
          release("r-nunca", R"("rollback_eligible":false,)"
                             R"("rollback_ineligible_reason":"availability_unconfirmed")") +
          "," +
          release("r-pacote", R"("rollback_eligible":false,)"
                              R"("rollback_ineligible_reason":"bundle_unavailable")") +
          "," +
          release("r-outro", R"("rollback_eligible":false,)"
                             R"("rollback_ineligible_reason":"region_retired")") +
          "," +
          release("r-nulo", R"("rollback_eligible":false,"rollback_ineligible_reason":null)") +
          "," + release("r-ausente", R"("rollback_eligible":false)") + "," +
          release("r-branco", R"("rollback_eligible":false,"rollback_ineligible_reason":"  ")") +
          "," +
          // Eligibility wins over a reason that came along anyway.
          release("r-sim", R"("rollback_eligible":true,"rollback_ineligible_reason":"active")") +
          "]}");
  auto ex = releases({"x"});
  // The label follows the reason, not the status: "r-ativa" is superseded and still reads as the
  // one on air. The longest label has 37 characters, so the last column starts 39 characters after
  // the rollback column does. Activations this old are shown as a date, while recent ones read
  // like "3d atrás".
  EXPECT_EQ(ex.saida,
            "ID         REVISÃO  ESTADO      ROLLBACK                               ATIVADA\n"
            "r-ativa    7        superseded  não: é a que está no ar                2021-06-01\n"
            "r-mesma    7        superseded  não: a mesma versão já está no ar      2021-06-01\n"
            "r-nunca    7        superseded  não: nunca confirmou réplicas prontas  2021-06-01\n"
            "r-pacote   7        superseded  não: pacote aprovado indisponível      2021-06-01\n"
            "r-outro    7        superseded  não: region_retired                    2021-06-01\n"
            "r-nulo     7        superseded  não elegível                           2021-06-01\n"
            "r-ausente  7        superseded  não elegível                           2021-06-01\n"
            "r-branco   7        superseded  não elegível                           2021-06-01\n"
            "r-sim      7        superseded  elegível                               2021-06-01\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
}

TEST_F(Releases, UmaRelease) {
  // With `--get` first, the next word is the release and anything after it is ignored.
  auto ativa = releases({"--get", "rel-api-3", "ignorado"});
  // The digest is printed whole here, with its 64 hex digits.
  EXPECT_EQ(ativa.saida,
            "rel-api-3  revisão 3  active\n"
            "rollback:  não: é a que está no ar\n"
            "artefato:  sha256:" +
                std::string(64, 'a') +
                "\n"
                "ativada:   2h atrás\n");
  EXPECT_EQ(ativa.erro, "");
  EXPECT_EQ(ativa.codigo, 0);
  // Read from the release's own address, without going through the service's list; `back()` is the
  // request of the run just made.
  EXPECT_EQ(requisicoes("GET").back().alvo, "/api/v1/releases/rel-api-3");

  using Caso = std::pair<std::string, std::string>;
  for (const auto& [rollback, esperado] : {
           // The first case has no digest member and the second an empty one; both must give the
           // dash.
           Caso{R"("rollback_eligible":false,"rollback_ineligible_reason":null)",
                "r  revisão 7  superseded\n"
                "rollback:  não elegível\n"
                "artefato:  —\n"
                "ativada:   2021-06-01\n"},
           Caso{R"("rollback_eligible":false,"rollback_ineligible_reason":"region_retired",)"
                R"("artifact_digest":"")",
                "r  revisão 7  superseded\n"
                "rollback:  não: region_retired\n"
                "artefato:  —\n"
                "ativada:   2021-06-01\n"},
       }) {
    // Queued anew for each pass, because the same address has to answer with a different release.
    responderCom("GET", "/api/v1/releases/r", 200, release("r", rollback));
    auto ex = releases({"--get", "r"});
    EXPECT_EQ(ex.saida, esperado);
    EXPECT_EQ(ex.codigo, 0);
  }

  // `--json` in front is not taken for a service, so `--get` still counts.
  auto json = releases({"--json", "--get", "rel-api-1"});
  // This release has no artifact, so both artifact members are missing from the output, while
  // `deactivated_at` appears because it has a value.
  EXPECT_EQ(semDatas(json.saida),
            "{\n"
            "  \"id\": \"rel-api-1\",\n"
            "  \"service_id\": \"svc-api\",\n"
            "  \"revision\": 1,\n"
            "  \"status\": \"superseded\",\n"
            "  \"revision_ref\": \"9c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c91\",\n"
            "  \"generation\": 1,\n"
            "  \"activated_at\": \"<data>\",\n"
            "  \"deactivated_at\": \"<data>\",\n"
            "  \"rollback_eligible\": false,\n"
            "  \"rollback_ineligible_reason\": \"bundle_unavailable\"\n"
            "}\n");
  EXPECT_EQ(json.codigo, 0);
}

TEST_F(Releases, HistoricoVazio) {
  // The last argument makes the answer serve twice, once for each run below.
  responderCom("GET", "/api/v1/services/novo/releases", 200, R"({"items":[]})", 2);
  auto ex = releases({"novo"});
  EXPECT_EQ(ex.saida, "");
  // A service with no releases is a normal result: the notice goes to standard error, the code is
  // 0, and with `--json` an empty list takes its place.
  EXPECT_EQ(ex.erro, "nenhuma release: este serviço ainda não publicou nada.\n");
  EXPECT_EQ(ex.codigo, 0);
  auto json = releases({"novo", "--json"});
  EXPECT_EQ(json.saida, "[]\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);
}

TEST_F(Releases, ErrosDeUsoEDaPlataforma) {
  const std::string ajuda = tarv({"releases", "--help"}).saida;
  auto nada = releases({"--json"});
  EXPECT_EQ(nada.saida, ajuda);
  EXPECT_EQ(nada.erro, "tarv releases: diga qual serviço: `tarv releases <serviço>`\n\n");
  EXPECT_EQ(nada.codigo, 2);

  auto semId = releases({"--get", "--json"});
  EXPECT_EQ(semId.saida, ajuda);
  EXPECT_EQ(semId.erro, "tarv releases: --get precisa do identificador da release\n\n");
  EXPECT_EQ(semId.codigo, 2);

  // The missing identifier is told before the organization in scope is looked for.
  auto semEscopo = tarvNaPlataforma({"releases", "--get"});
  EXPECT_EQ(semEscopo.erro, "tarv releases: --get precisa do identificador da release\n\n");
  EXPECT_EQ(semEscopo.saida, ajuda);
  EXPECT_EQ(semEscopo.codigo, 2);
  EXPECT_TRUE(requisicoes().empty());

  auto desconhecido = releases({"nada"});
  EXPECT_EQ(desconhecido.saida, "");
  EXPECT_TRUE(desconhecido.erro.starts_with(
      "erro: Não encontrado\n      O serviço \"nada\" não existe nesta organização.\n"))
      << desconhecido.erro;
  EXPECT_EQ(desconhecido.codigo, 1);
}

}  // namespace
}  // namespace e2e
