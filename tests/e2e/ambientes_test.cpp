// `tarv environments` end to end: the listing of a project's environments, creation inside a
// project, one environment, and its public route with the evidence behind it.
#include <fstream>
#include <regex>

#include "plataforma_observada.h"

namespace e2e {
namespace {

// The exact text expected on standard output after a usage error; a change to the command's help
// must be repeated here, down to spaces and line breaks.
const char* const AjudaDoEnvironments =
    "tarv environments — lista, cria e detalha ambientes\n"
    "\n"
    "Uso:\n"
    "  tarv environments <list|create|get|route> [id] [--json]\n"
    "\n"
    "  list <projeto>   os ambientes do projeto\n"
    "  create <nome>    cria um ambiente no projeto informado\n"
    "  get <id>         o ambiente: tipo, região, provisionamento, serviços\n"
    "  route <id>       o mundo alcança este ambiente? com a evidência\n"
    "\n"
    "O ambiente é a fronteira de isolamento: namespace, quota, limites e políticas\n"
    "de rede próprios. Nada disso é configurável.\n"
    "\n"
    "Opções de create:\n"
    "  --project ID           o projeto que recebe o ambiente (obrigatório)\n"
    "  --kind TIPO            development, staging ou production\n"
    "\n"
    "Criar é síncrono: é registro no control plane, não trabalho de worker. O\n"
    "estado nasce `provisioning` porque ninguém materializou o namespace ainda.\n"
    "\n"
    "O ambiente de PREVIEW não se cria por aqui: ele nasce de um pull request na\n"
    "origem do projeto, e um criado à mão pareceria preview sem estar ligado a\n"
    "nenhum PR.\n"
    "\n"
    "`route` responde três coisas separadas de propósito: o ENDEREÇO, que vem da\n"
    "reserva e nunca é composto pelo cliente; o ESTADO, que é o que a plataforma\n"
    "sabe; e a EVIDÊNCIA, que é até onde ela sabe. O estado só chega a `active`\n"
    "com verificação `public_edge` — tráfego externo medido. Enquanto isso, a\n"
    "rota é `pending_edge`, e anunciá-la como ativa prometeria o que ninguém\n"
    "mediu.\n"
    "\n"
    "Não existe `delete`: o servidor não serve a exclusão de ambiente.\n";
;

// Runs the command against the observed platform with org-acme as the organization in scope. Tests
// about a missing credential or organization bypass this helper and call the runners directly.
class Ambientes : public PlataformaObservada {
 protected:
  // Adds the subcommand's own name in front, so `{"list", "loja"}` runs as `environments list
  // loja`, and sets the organization ahead of the caller's variables.
  Execucao environments(std::vector<std::string> args, Rodada rodada = {}) {
    args.insert(args.begin(), "environments");
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }
};

// Without a subcommand, with an unknown one, or without its argument, nothing is loaded: a
// configuration that cannot be read is not noticed. Complete words read the configuration, the
// credential and the organization, in that order.
TEST_F(Ambientes, SubcomandoFaltandoOuDesconhecidoNadaCarrega) {
  const auto quebrada = home() / "quebrada.json";
  std::ofstream(quebrada) << "{";
  const Rodada configQuebrada = comAmbiente({"TARV_CONFIG=" + quebrada.string()});
  for (const auto& args : {std::vector<std::string>{"environments"}, {"environments", "--json"}}) {
    auto ex = tarv(args, configQuebrada);
    EXPECT_EQ(ex.erro,
              "tarv environments: environments precisa de um subcomando: list, create, get ou "
              "route\n\n");
    EXPECT_EQ(ex.saida, AjudaDoEnvironments);
    EXPECT_EQ(ex.codigo, 2);
  }
  auto desconhecido = tarv({"environments", "delete", "x"}, configQuebrada);
  EXPECT_EQ(desconhecido.erro, "tarv environments: subcomando desconhecido: \"delete\"\n\n");
  EXPECT_EQ(desconhecido.saida, AjudaDoEnvironments);
  EXPECT_EQ(desconhecido.codigo, 2);
  auto semProjeto = tarv({"environments", "list"}, configQuebrada);
  EXPECT_EQ(semProjeto.erro,
            "tarv environments: environments list precisa do identificador do projeto\n\n");
  EXPECT_EQ(semProjeto.saida, AjudaDoEnvironments);
  EXPECT_EQ(semProjeto.codigo, 2);

  auto config = tarv({"environments", "list", "prj-loja"}, configQuebrada);
  EXPECT_EQ(config.erro,
            "erro: " + quebrada.string() + " não é JSON válido: fim inesperado do JSON\n");
  EXPECT_EQ(config.codigo, 1);

  auto semCredencial = tarv({"environments", "list", "prj-loja"});
  EXPECT_EQ(semCredencial.erro,
            "erro: nenhuma credencial configurada.\n"
            "      Rode `tarv auth login`, ou defina TARV_TOKEN.\n");
  EXPECT_EQ(semCredencial.codigo, 1);

  auto semEscopo = tarvNaPlataforma({"environments", "list", "prj-loja"});
  EXPECT_EQ(semEscopo.erro,
            "erro: nenhuma organização em escopo.\n"
            "      Rode `tarv orgs list` para ver as suas e `tarv orgs use <id>` para escolher.\n");
  EXPECT_EQ(semEscopo.codigo, 1);
  EXPECT_TRUE(requisicoes().empty());
}

TEST_F(Ambientes, ErrosDeUsoNadaPedemAPlataforma) {
  using Caso = std::pair<std::vector<std::string>, std::string>;
  // The organization and credential are in place here, so what remains to fail is the words
  // themselves. Each case has to be settled by the client alone, as the empty request log at the
  // end confirms.
  for (const auto& [args, mensagem] : {
           // Subcommands are compared with case. In the rows below, the `--option=value` form is
           // unknown to the command, and a `--project` of only spaces and tabs counts as missing.
           // `preview` is refused here even with a valid project, since such environments come
           // from pull requests.
           Caso{{"Get", "env-loja-prod"}, "subcomando desconhecido: \"Get\""},
           Caso{{"list"}, "environments list precisa do identificador do projeto"},
           Caso{{"get", "--json"}, "environments get precisa do identificador do ambiente"},
           Caso{{"route"}, "environments route precisa do identificador do ambiente"},
           Caso{{"create"}, "environments create precisa do nome do ambiente"},
           Caso{{"create", "qa", "--kind"}, "--kind precisa de um valor"},
           Caso{{"create", "qa", "--kind", "staging", "--project"},
                "--project precisa de um valor"},
           Caso{{"create", "qa", "--region", "br"}, "argumento desconhecido: \"--region\""},
           Caso{{"create", "qa", "--project=prj-loja"},
                "argumento desconhecido: \"--project=prj-loja\""},
           Caso{{"create", "qa", "--project", "prj-loja", "--kind", "preview"},
                "ambiente de preview nasce de um pull request na origem do projeto, não deste "
                "comando"},
           Caso{{"create", "qa", "--kind", "staging"},
                "--project é obrigatório: o ambiente nasce dentro de um projeto"},
           Caso{{"create", "qa", "--project", " \t ", "--kind", "staging"},
                "--project é obrigatório: o ambiente nasce dentro de um projeto"},
       }) {
    auto ex = environments(args);
    // The arguments are printed on failure because the loop would otherwise not tell which row
    // broke.
    EXPECT_EQ(ex.erro, "tarv environments: " + mensagem + "\n\n") << ::testing::PrintToString(args);
    EXPECT_EQ(ex.saida, AjudaDoEnvironments);
    EXPECT_EQ(ex.codigo, 2);
  }
  EXPECT_TRUE(requisicoes().empty());
}

TEST_F(Ambientes, ListaUmaLinhaPorAmbienteSeparadaPorTabulacoes) {
  // The project may be given by name or by identifier with the same result, and words after it are
  // ignored.
  for (const char* projeto : {"loja", "prj-loja"}) {
    auto ex = environments({"list", projeto, "ignorado"});
    // The columns are identifier, name, kind and display status, with no header line, so a script
    // can split them on tabs. Name and kind only happen to be equal in these rows.
    EXPECT_EQ(ex.saida,
              "env-loja-prod\tproduction\tproduction\tativo\n"
              "env-loja-stg\tstaging\tstaging\tativo\n");
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
  // An environment without a display status shows the dash.
  auto legado = environments({"list", "legado"});
  // The dash keeps the fourth column present, so the number of fields per line doesn't change.
  EXPECT_EQ(legado.saida, "env-legado-prod\tproduction\tproduction\t—\n");

  auto json = environments({"--json", "list", "blog"});
  // `semDatas` puts `<data>` in place of the creation time, which changes from run to run; the
  // other fields, their order and the indentation are compared exactly.
  EXPECT_EQ(semDatas(json.saida),
            "[\n"
            "  {\n"
            "    \"id\": \"env-blog-prod\",\n"
            "    \"project_id\": \"prj-blog\",\n"
            "    \"name\": \"production\",\n"
            "    \"kind\": \"production\",\n"
            "    \"region\": \"br-sudeste-1\",\n"
            "    \"status\": \"active\",\n"
            "    \"display_status\": \"ativo\",\n"
            "    \"service_count\": 0,\n"
            "    \"created_at\": \"<data>\"\n"
            "  }\n"
            "]\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);

  // A project without environments: a hint naming the project's identifier, or an empty list.
  const std::string vazio =
      R"({"id":"prj-vazio","organization_id":"org-acme","name":"vazio","environment_count":0,
          "created_at":"","lifecycle_state":"active"})";
  // Both runs below, the plain one and the `--json` one, look this project up. Its name and
  // identifier differ so that the hint shows which of the two it uses.
  responderCom("GET", "/api/v1/projects/vazio", 200, vazio, 2);
  auto nenhum = environments({"list", "vazio"});
  EXPECT_EQ(nenhum.saida, "");
  // The hint goes to standard error with code 0, so a script reading the listing sees no lines,
  // not a line of prose.
  EXPECT_EQ(nenhum.erro,
            "nenhum ambiente. Rode `tarv environments create <nome> --project prj-vazio`.\n");
  EXPECT_EQ(nenhum.codigo, 0);
  // With `--json` the empty list is written out as `[]`, so the output is still valid JSON, and
  // the hint is dropped.
  auto nenhumJSON = environments({"list", "vazio", "--json"});
  EXPECT_EQ(nenhumJSON.saida, "[]\n");
  EXPECT_EQ(nenhumJSON.erro, "");
  EXPECT_EQ(nenhumJSON.codigo, 0);

  // A project that doesn't exist is an error, unlike one that merely has no environments.
  auto nada = environments({"list", "nada"});
  EXPECT_EQ(nada.saida, "");
  EXPECT_EQ(std::regex_replace(nada.erro, std::regex("req_[0-9]+"), "req_N"),
            "erro: Não encontrado\n"
            "      O projeto \"nada\" não existe nesta organização.\n"
            "\n"
            "      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n");
  EXPECT_EQ(nada.codigo, 1);

  // Covers every run of this test, since the log was not cleared between them: the organization
  // goes along with each request, project lookups included.
  for (const auto& q : requisicoes()) EXPECT_EQ(q.cabecalho("x-tarv-organization"), "org-acme");
}

TEST_F(Ambientes, DetalheComLinhasOpcionais) {
  auto ex = environments({"get", "env-loja-stg", "ignorado"});
  // Standard output gets the identifier alone and the readable details go to standard error, so
  // the command can feed another one without any filtering.
  EXPECT_EQ(ex.saida, "env-loja-stg\n");
  EXPECT_EQ(ex.erro,
            "  nome            staging\n"
            "  tipo            staging\n"
            "  projeto         prj-loja\n"
            "  região          br-sudeste-1\n"
            "  provisionamento ativo\n"
            "  serviços        2\n");
  EXPECT_EQ(ex.codigo, 0);

  using Caso = std::pair<std::string, std::string>;
  // Left open on purpose, with a trailing comma: each case appends its remaining members and the
  // closing brace.
  const std::string base = R"({"id":"env-x","project_id":"prj-x","name":"qa","kind":"staging",)";
  // Separates absent from empty. A missing region or count removes its line, while an empty region
  // or a zero count still prints one; for the display status, missing and empty both give the
  // dash. The raw `status` is never shown in its place.
  for (const auto& [corpo, esperado] : {
           // Neither region nor count: neither line; no display status: the dash.
           Caso{base + R"("status":"provisioning"})",
                "  nome            qa\n"
                "  tipo            staging\n"
                "  projeto         prj-x\n"
                "  provisionamento —\n"},
           // An empty region is still a region; an empty display status is the dash; a count
           // of 0 is shown.
           Caso{base + R"("region":"","status":"active","display_status":"","service_count":0})",
                "  nome            qa\n"
                "  tipo            staging\n"
                "  projeto         prj-x\n"
                "  região          \n"
                "  provisionamento —\n"
                "  serviços        0\n"},
       }) {
    // Set again in each round, so the same path answers with that round's body.
    responderCom("GET", "/api/v1/environments/env-x", 200, corpo);
    auto x = environments({"get", "env-x"});
    EXPECT_EQ(x.saida, "env-x\n");
    EXPECT_EQ(x.erro, esperado);
    EXPECT_EQ(x.codigo, 0);
  }

  auto json = environments({"get", "env-loja-prod", "--json"});
  // With `--json` the whole record moves to standard output and standard error stays empty. The
  // raw `status` appears beside the display text, which the plain form doesn't show.
  EXPECT_EQ(semDatas(json.saida),
            "{\n"
            "  \"id\": \"env-loja-prod\",\n"
            "  \"project_id\": \"prj-loja\",\n"
            "  \"name\": \"production\",\n"
            "  \"kind\": \"production\",\n"
            "  \"region\": \"br-sudeste-1\",\n"
            "  \"status\": \"active\",\n"
            "  \"display_status\": \"ativo\",\n"
            "  \"service_count\": 2,\n"
            "  \"created_at\": \"<data>\"\n"
            "}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);

  auto nada = environments({"get", "env-nada"});
  EXPECT_EQ(nada.saida, "");
  EXPECT_TRUE(nada.erro.starts_with("erro: Não encontrado\n")) << nada.erro;
  EXPECT_EQ(nada.codigo, 1);
}

// Standard output holds the address alone, or nothing; state, evidence and the rest go to
// standard error.
TEST_F(Ambientes, RotaComCadaNivelDeVerificacao) {
  // The two output streams are kept apart in each case, because the test is about what goes to
  // which.
  struct Caso {
    std::string ambiente, saida, erro;
  };
  // The first two cases both have an address; they differ in the measure behind it, and only
  // `public_edge` comes with an active state. The third has none, so standard output is empty and
  // a line saying so takes the place of the URL. None of the three is a failure: all exit with 0.
  for (const auto& c : {
           Caso{"env-loja-prod", "api-loja.tarv.app\n",
                "  estado      ativa — tráfego externo medido\n"
                "  url         https://api-loja.tarv.app\n"
                "  verificação public_edge\n"
                "  expostos    1\n"
                "  saudáveis   1\n"
                "  observado   <data>\n"},
           Caso{"env-loja-stg", "site-loja-staging.tarv.app\n",
                "  estado      aguardando a borda\n"
                "  url         https://site-loja-staging.tarv.app\n"
                "  verificação none\n"
                "  expostos    1\n"
                "  saudáveis   0\n"
                "  observado   <data>\n"},
           Caso{"env-blog-prod", "",
                "  estado      sem rota: nenhum serviço web\n"
                "  endereço    nenhum: este ambiente não expõe serviço `web`\n"
                "  verificação none\n"
                "  expostos    0\n"
                "  saudáveis   0\n"
                "  observado   <data>\n"},
       }) {
    auto ex = environments({"route", c.ambiente, "ignorado"});
    EXPECT_EQ(ex.saida, c.saida) << c.ambiente;
    // Only standard error needs its dates replaced, as the observation time is printed there and
    // never on standard output.
    EXPECT_EQ(semDatas(ex.erro), c.erro) << c.ambiente;
    EXPECT_EQ(ex.codigo, 0);
  }

  // Replicas ready but no external measure; an address without a URL; the observation time
  // printed as it came, never made relative.
  responderCom("GET", "/api/v1/environments/env-x/route", 200,
               R"({"environment_id":"env-x","hostname":"web-x.tarv.app","state":"pending_edge",
                   "display_state":"aguardando a borda","evidence":{
                   "verification_level":"replicas_ready","exposed_services":2,
                   "healthy_services":2,"observed_at":"2020-01-01T00:00:00Z"}})");
  auto prontas = environments({"route", "env-x"});
  EXPECT_EQ(prontas.saida, "web-x.tarv.app\n");
  // Two of two services are healthy, yet the state stays `aguardando a borda`: ready replicas are
  // not external traffic. The response has no URL, and the command leaves that line out instead of
  // building one from the host name. The fixed date is compared without `semDatas`, which proves
  // it is passed on unchanged.
  EXPECT_EQ(prontas.erro,
            "  estado      aguardando a borda\n"
            "  verificação replicas_ready\n"
            "  expostos    2\n"
            "  saudáveis   2\n"
            "  observado   2020-01-01T00:00:00Z\n");
  EXPECT_EQ(prontas.codigo, 0);

  // A route whose evidence came without any of its members.
  responderCom("GET", "/api/v1/environments/env-x/route", 200,
               R"({"environment_id":"env-x","hostname":"","url":"https://x","state":"",
                   "display_state":"","evidence":{}})");
  auto vazia = environments({"route", "env-x"});
  EXPECT_EQ(vazia.saida, "");
  // The address and URL lines are decided separately: an empty host name gives the "nenhum" line
  // even though a URL is present. Missing evidence reads as empty text and zero counts, and the
  // empty state stays blank, without the dash that `get` uses for a display status.
  EXPECT_EQ(vazia.erro,
            "  estado      \n"
            "  endereço    nenhum: este ambiente não expõe serviço `web`\n"
            "  url         https://x\n"
            "  verificação \n"
            "  expostos    0\n"
            "  saudáveis   0\n"
            "  observado   \n");
  EXPECT_EQ(vazia.codigo, 0);

  auto json = environments({"route", "--json", "env-blog-prod"});
  // Host name and URL are absent from the record, not written as empty or null. The plain form
  // needs a sentence to say the same thing.
  EXPECT_EQ(semDatas(json.saida),
            "{\n"
            "  \"environment_id\": \"env-blog-prod\",\n"
            "  \"state\": \"no_route\",\n"
            "  \"display_state\": \"sem rota: nenhum serviço web\",\n"
            "  \"evidence\": {\n"
            "    \"verification_level\": \"none\",\n"
            "    \"exposed_services\": 0,\n"
            "    \"healthy_services\": 0,\n"
            "    \"observed_at\": \"<data>\"\n"
            "  }\n"
            "}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);

  // A missing environment is an error with code 1, unlike an existing one without a route.
  auto nada = environments({"route", "env-nada"});
  EXPECT_EQ(nada.saida, "");
  EXPECT_TRUE(nada.erro.starts_with("erro: Não encontrado\n")) << nada.erro;
  EXPECT_EQ(nada.codigo, 1);
}

TEST_F(Ambientes, CriaNoProjetoEImprimeSoOIdentificador) {
  // Options may come in any order after the name. `--kind` is given twice to show that the later
  // value replaces the earlier one.
  auto ex = environments(
      {"create", "qa", "--kind", "development", "--project", "loja", "--kind", "staging"});
  // Asserted before the identifier is cut out: the pattern guarantees a single line ending in a
  // line break, so dropping the last character leaves just the identifier, as `env-7k2` from
  // `env-7k2\n`.
  ASSERT_TRUE(std::regex_match(ex.saida, std::regex("env-[0-9a-z]+\n"))) << ex.saida;
  const std::string id = ex.saida.substr(0, ex.saida.size() - 1);
  // The confirmation and the suggested next command are on standard error, so capturing standard
  // output yields the new identifier and nothing else.
  EXPECT_EQ(ex.erro,
            "ambiente \"qa\" criado — provisionando.\n"
            "publique um serviço nele com `tarv services create <nome> --env " +
                id + "`.\n");
  EXPECT_EQ(ex.codigo, 0);

  auto posts = requisicoes("POST");
  // Stops the test here if no request was recorded, since the lines below index the list.
  ASSERT_EQ(posts.size(), 1u);
  // The project goes into the path as typed, `loja`, and is not first turned into `prj-loja`.
  EXPECT_EQ(posts[0].alvo, "/api/v1/projects/loja/environments");
  // The last --kind wins; region and organization are never sent.
  EXPECT_EQ(posts[0].corpo, R"({"name":"qa","kind":"staging"})");
  EXPECT_EQ(posts[0].cabecalho("x-tarv-organization"), "org-acme");
  // The key is `cli-` and 32 hexadecimal digits, which is 128 bits. It lets the platform recognise
  // a repeated creation, so it must accompany the POST.
  EXPECT_TRUE(
      std::regex_match(posts[0].cabecalho("idempotency-key"), std::regex("cli-[0-9a-f]{32}")))
      << posts[0].cabecalho("idempotency-key");

  // It is there, provisioning, in the project.
  auto lista = environments({"list", "prj-loja"});
  // Created under the name `loja` and listed under `prj-loja`: both lead to the same project. The
  // display text is now `provisionando`, because creation only registers the environment.
  EXPECT_EQ(lista.saida,
            "env-loja-prod\tproduction\tproduction\tativo\n"
            "env-loja-stg\tstaging\tstaging\tativo\n" +
                id + "\tqa\tstaging\tprovisionando\n");

  // Without --kind the platform decides; with --json the created record.
  auto json = environments({"create", "--json", "dev", "--project", "prj-blog"});
  // The identifier is new in every run, so it is replaced before comparing, as the date is.
  // `development` was never typed: it is the kind the platform chose.
  EXPECT_EQ(semDatas(std::regex_replace(json.saida, std::regex("env-[0-9a-z]+"), "env-N")),
            "{\n"
            "  \"id\": \"env-N\",\n"
            "  \"project_id\": \"prj-blog\",\n"
            "  \"name\": \"dev\",\n"
            "  \"kind\": \"development\",\n"
            "  \"region\": \"br-sudeste-1\",\n"
            "  \"status\": \"provisioning\",\n"
            "  \"display_status\": \"provisionando\",\n"
            "  \"service_count\": 0,\n"
            "  \"created_at\": \"<data>\"\n"
            "}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);
  // The log still holds the first creation, so the list now has two entries and index 1 is the one
  // just made.
  posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 2u);
  // With no `--kind` the key is left out of the body, not sent empty, which is what leaves the
  // choice to the platform.
  EXPECT_EQ(posts[1].corpo, R"({"name":"dev"})");
  // Each run draws its own key; a shared one could make the second creation look like a repeat of
  // the first.
  EXPECT_NE(posts[0].cabecalho("idempotency-key"), posts[1].cabecalho("idempotency-key"));

  // Kinds other than preview are the platform's to judge, spelled as typed.
  auto recusado = environments({"create", "qa2", "--project", "loja", "--kind", "Preview"});
  // The client's own refusal matches only the lower-case `preview`, so `Preview` is sent on and
  // comes back as a platform error: code 1 and no help, where `preview` gives code 2.
  EXPECT_EQ(recusado.saida, "");
  EXPECT_TRUE(recusado.erro.starts_with("erro: ")) << recusado.erro;
  // Only this fragment of the message is matched, so the rest of the platform's wording may change
  // without breaking the test.
  EXPECT_NE(recusado.erro.find("kind: use development, staging ou production"), std::string::npos)
      << recusado.erro;
  EXPECT_EQ(recusado.codigo, 1);
}

}  // namespace
}  // namespace e2e
