// `tarv services` end to end: the organization's services in a table, filtered by environment,
// creation as intent only (repository flags refused), and one service with what is live.
#include <regex>

#include "plataforma_observada.h"
#include "servicos_da_acme.h"

namespace e2e {
namespace {

// The help is written out in full, so the usage errors below also pin its exact wording. A change
// to the text of the command has to be repeated here.
const char* const AjudaDoServices =
    "tarv services — lista e cria serviços\n"
    "\n"
    "Uso:\n"
    "  tarv services <list|create|get> [nome|id] [--json]\n"
    "\n"
    "  list           os serviços da organização, ou de um ambiente\n"
    "  create <nome>  cria um serviço no ambiente informado\n"
    "  get <id>       o serviço, com a configuração declarada e o que está no ar\n"
    "\n"
    "Criar um serviço grava INTENÇÃO, não publica nada. A publicação é\n"
    "`tarv deploy`, e é ela que devolve uma operação para acompanhar.\n"
    "\n"
    "Opções de list:\n"
    "  --env ID               recorta por ambiente\n"
    "\n"
    "Opções de create:\n"
    "  --env ID               ambiente que recebe o serviço (obrigatório)\n"
    "  --type TIPO            web, private_service, worker ou scheduled_job\n"
    "  --subdir CAMINHO       a pasta que ESTE serviço constrói dentro do\n"
    "                         repositório do projeto (`source_path`)\n"
    "\n"
    "O repositório é do PROJETO, e todos os serviços dele publicam do mesmo.\n"
    "Configure em `tarv source set <projeto>`. Para publicar de outro\n"
    "repositório, crie outro projeto.\n";
;

// Runs `tarv services` against the observed platform with the organization already chosen. Tests
// that need the command without a credential or an organization call `tarv` or `tarvNaPlataforma`
// directly.
class Servicos : public PlataformaObservada {
 protected:
  Execucao services(std::vector<std::string> args, Rodada rodada = {}) {
    args.insert(args.begin(), "services");
    // The organization goes to the front of the environment, so entries the caller brings come
    // after it.
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }
};

TEST_F(Servicos, ListaSemSubcomandoEPorAmbiente) {
  for (const auto& args : {std::vector<std::string>{}, {"list"}}) {
    auto ex = services(args);
    EXPECT_EQ(ex.saida, TabelaDeServicosDaAcme);
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }

  // The second --env replaces the first.
  auto producao = services({"list", "--env", "env-loja-stg", "--env", "env-loja-prod"});
  EXPECT_EQ(producao.saida,
            "ID          NOME    TIPO    ESTADO       ENDEREÇO                   MUDANÇA PENDENTE\n"
            "svc-api     api     web     em execução  https://api-loja.tarv.app\n"
            "svc-worker  worker  worker  em execução  —\n");
  EXPECT_EQ(producao.codigo, 0);

  auto vazio = services({"list", "--env", "env-blog-prod"});
  EXPECT_EQ(vazio.saida, "");
  EXPECT_EQ(vazio.erro, "nenhum serviço ainda. Rode `tarv services create <nome> --env <id>`.\n");
  EXPECT_EQ(vazio.codigo, 0);
  auto vazioJSON = services({"list", "--json", "--env", "env-blog-prod"});
  EXPECT_EQ(vazioJSON.saida, "[]\n");
  EXPECT_EQ(vazioJSON.erro, "");
  EXPECT_EQ(vazioJSON.codigo, 0);

  std::vector<std::string> alvos;
  for (const auto& q : requisicoes("GET")) {
    alvos.push_back(q.alvo);
    EXPECT_EQ(q.cabecalho("x-tarv-organization"), "org-acme");
  }
  EXPECT_EQ(alvos, (std::vector<std::string>{"/api/v1/services", "/api/v1/services",
                                             "/api/v1/services?environment_id=env-loja-prod",
                                             "/api/v1/services?environment_id=env-blog-prod",
                                             "/api/v1/services?environment_id=env-blog-prod"}));

  // Blank state and address both show the dash; the record as it came with --json.
  const std::string item =
      R"({"items":[{"id":"svc-x","environment_id":"env-x","name":"x","type":"worker",
          "status":"","display_status":"","url":"","unpublished_changes":false,
          "desired_generation":0,"verification_level":"none","created_at":""}]})";
  responderCom("GET", "/api/v1/services", 200, item, 2);
  auto brancos = services({});
  EXPECT_EQ(brancos.saida,
            "ID     NOME  TIPO    ESTADO  ENDEREÇO  MUDANÇA PENDENTE\n"
            "svc-x  x     worker  —       —\n");
  auto json = services({"--json"});
  EXPECT_EQ(json.saida,
            "[\n"
            "  {\n"
            "    \"id\": \"svc-x\",\n"
            "    \"environment_id\": \"env-x\",\n"
            "    \"name\": \"x\",\n"
            "    \"type\": \"worker\",\n"
            "    \"status\": \"\",\n"
            "    \"display_status\": \"\",\n"
            "    \"url\": \"\",\n"
            "    \"unpublished_changes\": false,\n"
            "    \"desired_generation\": 0,\n"
            "    \"verification_level\": \"none\",\n"
            "    \"created_at\": \"\"\n"
            "  }\n"
            "]\n");
  EXPECT_EQ(json.codigo, 0);
}

TEST_F(Servicos, ErrosDeUsoNadaPedemAPlataforma) {
  const std::string refusal =
      " saiu: o repositório é do PROJETO, não do serviço.\n"
      "      Configure com `tarv source set <projeto> --repo …`.\n"
      "      Para publicar de outro repositório, crie outro projeto.";
  using Caso = std::pair<std::vector<std::string>, std::string>;
  for (const auto& [args, mensagem] : {
           Caso{{"delete", "svc-api"}, "subcomando desconhecido: \"delete\""},
           Caso{{"list", "--environment", "x"}, "argumento desconhecido: \"--environment\""},
           Caso{{"list", "env-loja-prod"}, "argumento desconhecido: \"env-loja-prod\""},
           Caso{{"list", "--env", "x", "--env"}, "--env precisa do identificador do ambiente"},
           Caso{{"create"}, "diga o nome: `tarv services create <nome> --env <id>`"},
           // As the last argument a refused flag is first a flag without its value.
           Caso{{"create", "api", "--env", "env-loja-prod", "--repo"},
                "--repo precisa de um valor"},
           Caso{{"create", "api", "--repo", "acme/api", "--env", "env-loja-prod"},
                "--repo" + refusal},
           Caso{{"create", "api", "--image", "nginx"}, "--image" + refusal},
           Caso{{"create", "api", "--branch", "main"}, "--branch" + refusal},
           Caso{{"create", "api", "--port"}, "--port precisa de um valor"},
           Caso{{"create", "api", "--port", "80"}, "argumento desconhecido: \"--port\""},
           Caso{{"create", "api", "--sub", "api"}, "argumento desconhecido: \"--sub\""},
           Caso{{"create", "api", "--type", "web"},
                "--env é obrigatório: o serviço nasce dentro de um ambiente"},
           Caso{{"create", "api", "--env", " \t"},
                "--env é obrigatório: o serviço nasce dentro de um ambiente"},
           Caso{{"create", "api", "--env", "env-loja-prod", "--env", ""},
                "--env é obrigatório: o serviço nasce dentro de um ambiente"},
           Caso{{"get", "--json"}, "diga qual serviço: `tarv services get <id>`"},
       }) {
    auto ex = services(args);
    EXPECT_EQ(ex.erro, "tarv services: " + mensagem + "\n\n") << ::testing::PrintToString(args);
    EXPECT_EQ(ex.saida, AjudaDoServices);
    EXPECT_EQ(ex.codigo, 2);
  }
  EXPECT_TRUE(requisicoes().empty());

  // The words, and what they lack, are told before the credential is looked for; complete ones
  // go on to the organization.
  auto desconhecido = tarv({"services", "frobnicate"});
  EXPECT_EQ(desconhecido.erro, "tarv services: subcomando desconhecido: \"frobnicate\"\n\n");
  EXPECT_EQ(desconhecido.codigo, 2);
  auto semCredencial = tarv({"services", "create", "api"});
  EXPECT_EQ(semCredencial.erro,
            "tarv services: --env é obrigatório: o serviço nasce dentro de um ambiente\n\n");
  EXPECT_EQ(semCredencial.saida, AjudaDoServices);
  EXPECT_EQ(semCredencial.codigo, 2);
  auto semEscopo = tarvNaPlataforma({"services"});
  EXPECT_EQ(semEscopo.erro,
            "erro: nenhuma organização em escopo.\n"
            "      Rode `tarv orgs list` para ver as suas e `tarv orgs use <id>` para escolher.\n");
  EXPECT_EQ(semEscopo.codigo, 1);
}

// Creating a service only records it. The test follows two creations from their output to the
// requests sent, and then to how the list shows the first one.
TEST_F(Servicos, CriaComoIntencaoSemPublicar) {
  auto web = services({"create", "vitrine", "--env", "env-loja-stg", "--subdir", "web"});
  // Standard output holds the id alone, so a script can capture it. This must be an ASSERT,
  // because on empty output the `size() - 1` below would wrap around.
  ASSERT_TRUE(std::regex_match(web.saida, std::regex("svc-[0-9a-z]+\n"))) << web.saida;
  const std::string id = web.saida.substr(0, web.saida.size() - 1);
  EXPECT_EQ(web.erro,
            "serviço \"vitrine\" criado — nada foi publicado ainda.\n"
            "  endereço reservado: vitrine-loja-staging.tarv.app\n"
            "  para publicar: tarv deploy " +
                id + "\n");
  EXPECT_EQ(web.codigo, 0);

  // A worker reserves no address.
  auto fila = services(
      {"create", "fila", "--type", "web", "--env", "env-loja-prod", "--type", "worker", "--json"});
  // The id and the dates change on each run, so they are replaced before the exact comparison. The
  // type is "worker" because the second --type wins over "web".
  EXPECT_EQ(semDatas(std::regex_replace(fila.saida, std::regex("svc-[0-9a-z]+"), "svc-N")),
            "{\n"
            "  \"id\": \"svc-N\",\n"
            "  \"environment_id\": \"env-loja-prod\",\n"
            "  \"name\": \"fila\",\n"
            "  \"type\": \"worker\",\n"
            "  \"status\": \"not_deployed\",\n"
            "  \"display_status\": \"nunca publicado\",\n"
            "  \"scale\": {\n"
            "    \"size\": \"small\",\n"
            "    \"mode\": \"fixed\",\n"
            "    \"min_instances\": 1,\n"
            "    \"max_instances\": 1,\n"
            "    \"max_allowed_instances\": 4\n"
            "  },\n"
            "  \"unpublished_changes\": true,\n"
            "  \"desired_generation\": 1,\n"
            "  \"verification_level\": \"none\",\n"
            "  \"created_at\": \"<data>\"\n"
            "}\n");
  EXPECT_EQ(fila.erro, "");
  EXPECT_EQ(fila.codigo, 0);

  // The requests are in the order of the two creations, and the indexing below relies on there
  // being exactly two.
  auto posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 2u);
  for (const auto& p : posts) {
    EXPECT_EQ(p.alvo, "/api/v1/services");
    EXPECT_EQ(p.cabecalho("x-tarv-organization"), "org-acme");
    EXPECT_TRUE(std::regex_match(p.cabecalho("idempotency-key"), std::regex("cli-[0-9a-f]{32}")))
        << p.cabecalho("idempotency-key");
  }
  // Only what was typed is sent. Without --type the body has no "type", and it is the platform
  // that makes the service a web one, as the list below shows. --subdir travels as "source_path".
  EXPECT_EQ(posts[0].corpo,
            R"({"environment_id":"env-loja-stg","name":"vitrine","source_path":"web"})");
  EXPECT_EQ(posts[1].corpo, R"({"environment_id":"env-loja-prod","name":"fila","type":"worker"})");
  // Each creation needs its own key. A shared one would let the second be taken for a repeat of
  // the first.
  EXPECT_NE(posts[0].cabecalho("idempotency-key"), posts[1].cabecalho("idempotency-key"));

  // Not published: listed with the pending change.
  auto lista = services({"list", "--env", "env-loja-stg"});
  // The generated id is followed by 8 spaces, which lines up only if it has 8 characters: the
  // column is 16 wide, 14 for "svc-relatorios" plus 2. "fila" is absent because it was created in
  // production.
  EXPECT_EQ(
      lista.saida,
      "ID              NOME        TIPO           ESTADO           ENDEREÇO  MUDANÇA PENDENTE\n"
      "svc-site        site        web            nunca publicado  —         sim\n"
      "svc-relatorios  relatorios  scheduled_job  em execução      —\n" +
          id + "        vitrine     web            nunca publicado  —         sim\n");

  // The platform judges the rest.
  auto repetido = services({"create", "vitrine", "--env", "env-loja-stg"});
  EXPECT_EQ(repetido.saida, "");
  EXPECT_TRUE(repetido.erro.starts_with("erro: Já existe um serviço com este nome\n"))
      << repetido.erro;
  EXPECT_EQ(repetido.codigo, 1);
}

// The detail of one service, where some lines appear only when there is something to say, followed
// by how missing values are shown and an unknown id.
TEST_F(Servicos, DetalheComOQueEstaNoAr) {
  using Caso = std::pair<std::string, std::string>;
  // The instances line needs an observation and the pending line needs unpublished changes, so
  // each of these two services shows one of them and not the other. "site" is a name and not an
  // id, and the answer still carries "svc-site".
  for (const auto& [id, esperado] : {
           Caso{"svc-api",
                "svc-api  api (web)\n"
                "estado:      em execução\n"
                "endereço:    https://api-loja.tarv.app\n"
                "evidência:   public_edge\n"
                "instâncias:  2 de 2 prontas, 1 reinícios (2h atrás)\n"},
           Caso{"site",
                "svc-site  site (web)\n"
                "estado:      nunca publicado\n"
                "endereço:    —\n"
                "evidência:   none\n"
                "pendente:    há configuração declarada que ainda não foi publicada\n"},
       }) {
    // The extra word after the id is accepted and has no effect on the answer.
    auto ex = services({"get", id, "ignorado"});
    EXPECT_EQ(ex.saida, esperado);
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }

  // An unfinished object that ends in a comma. Each use adds its own members and the closing
  // brace.
  const std::string base =
      R"({"id":"svc-x","environment_id":"env-x","name":"x","type":"worker","status":"",
          "unpublished_changes":false,"desired_generation":0,"created_at":"",)";
  // Counts that are missing read as 0 and a missing time as a dash. A blank state or address
  // becomes a dash, and so does an address left out, but a blank evidence level is printed blank,
  // which leaves spaces at the end of that line.
  for (const auto& [corpo, esperado] : {
           // Observed without counts or time; blank state and address.
           Caso{base + R"("display_status":"","url":"","verification_level":"","observed":{}})",
                "svc-x  x (worker)\n"
                "estado:      —\n"
                "endereço:    —\n"
                "evidência:   \n"
                "instâncias:  0 de 0 prontas, 0 reinícios (—)\n"},
           // Some counts, and a time that is not a time stamp, shown as it came.
           Caso{base + R"("display_status":"subindo","verification_level":"replicas_ready",
                "observed":{"replicas_ready":1,"replicas_desired":3,"observed_at":"ontem"}})",
                "svc-x  x (worker)\n"
                "estado:      subindo\n"
                "endereço:    —\n"
                "evidência:   replicas_ready\n"
                "instâncias:  1 de 3 prontas, 0 reinícios (ontem)\n"},
       }) {
    // The answer is set up again on each turn, just before the command that reads it.
    responderCom("GET", "/api/v1/services/svc-x", 200, corpo);
    auto ex = services({"get", "svc-x"});
    EXPECT_EQ(ex.saida, esperado);
    EXPECT_EQ(ex.codigo, 0);
  }

  // A service without source, and one whose source came as null: no "source" key.
  const std::string semOrigem =
      "{\n"
      "  \"id\": \"svc-x\",\n"
      "  \"environment_id\": \"env-x\",\n"
      "  \"name\": \"x\",\n"
      "  \"type\": \"worker\",\n"
      "  \"status\": \"\",\n"
      "  \"display_status\": \"\",\n"
      "  \"unpublished_changes\": false,\n"
      "  \"desired_generation\": 0,\n"
      "  \"verification_level\": \"\",\n"
      "  \"created_at\": \"\"\n"
      "}\n";
  for (const char* origem : {"", R"("source":null,)"}) {
    // "url" is left out of the record and must stay out of the JSON, unlike an empty one, which
    // the list test expects to be kept. A null source is dropped in the same way as a missing one.
    responderCom("GET", "/api/v1/services/svc-x", 200,
                 base + origem + R"("display_status":"","verification_level":""})");
    auto json = services({"get", "svc-x", "--json"});
    EXPECT_EQ(json.saida, semOrigem) << origem;
    EXPECT_EQ(json.codigo, 0);
  }

  auto nada = services({"get", "svc-nada"});
  EXPECT_EQ(nada.saida, "");
  // The request number changes from run to run, so it is replaced before the text is compared.
  EXPECT_EQ(std::regex_replace(nada.erro, std::regex("req_[0-9]+"), "req_N"),
            "erro: Não encontrado\n"
            "      O serviço \"svc-nada\" não existe nesta organização.\n"
            "\n"
            "      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n");
  EXPECT_EQ(nada.codigo, 1);
}

}  // namespace
}  // namespace e2e
