// `tarv projects` end to end: the listing with its lifecycle labels, creation, one project with
// its environments, and deletion: the typed confirmation, the refusal without a terminal, the
// detached request, and the following of the operation to each of its ends.
#include <regex>
#include <set>
#include <thread>

#include "conexoes.h"
#include "plataforma_observada.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/projetos.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The help that a usage error prints, compared as a whole with standard output, so a change of a
// single space or line break in the command's help has to be repeated here. The message that says
// what was wrong goes to standard error and is not part of this text.
const char* const AjudaDoProjects =
    "tarv projects — lista, cria e exclui projetos\n"
    "\n"
    "Uso:\n"
    "  tarv projects <list|create|get|delete> [nome|id] [--json]\n"
    "\n"
    "  list           os projetos da organização em escopo\n"
    "  create <nome>  cria um projeto; o ambiente `production` nasce junto\n"
    "  get <id>       o projeto e os ambientes dele\n"
    "  delete <id>    exclui o projeto e acompanha até o fim\n"
    "\n"
    "Criar um projeto é síncrono: é registro no control plane, não trabalho de\n"
    "worker. O ambiente `production` nasce na MESMA transação e vem embutido na\n"
    "resposta — é o que garante que não existe projeto sem lugar onde publicar.\n"
    "\n"
    "Opções de create:\n"
    "  --display-name TEXTO   nome de exibição\n"
    "  --description TEXTO    descrição\n"
    "  --hostname LABEL       o endereço público escolhido; é intenção, não reserva\n"
    "\n"
    "Opções de delete:\n"
    "  --reason TEXTO         por que o projeto está sendo excluído; vai para a auditoria\n"
    "  --yes                  não pede confirmação — obrigatório quando a entrada não\n"
    "                         é um terminal\n"
    "  --detach               não acompanha; imprime a operação e sai\n"
    "  --timeout DURAÇÃO      acompanha por no máximo esse tempo (90s, 10m, 1h);\n"
    "                         passado ele, sai com 1, e a exclusão continua na\n"
    "                         plataforma\n"
    "\n"
    "Excluir encerra ambientes e serviços, revoga a origem e destrói a credencial\n"
    "dela e remove as cargas. O endereço público deixa de servir o projeto e\n"
    "permanece reservado à sua organização: nenhuma outra organização pode usá-lo,\n"
    "um projeto novo seu pode. Links, callbacks e webhooks que apontam para ele\n"
    "deixam de responder. O HISTÓRICO fica: auditoria, operações e\n"
    "publicações passadas. Sem `--yes`, a CLI pede o NOME do projeto,\n"
    "digitado. A exclusão é assíncrona, e o código de saída reflete o RESULTADO:\n"
    "0 quando ela termina, 1 quando falha — repetir o comando tenta de novo.\n";

// The slash at the end is needed twice: sondagens cuts exactly this many characters to leave the
// bare operation id, and TerminosQueNaoSaoSucesso gives the prefix alone as the path to answer,
// because the id is not known before the deletion is requested.
const std::string Operacoes = "/api/v1/operations/";

// Describes how a run gets its input: the kind of standard input and what is written to it. The
// other fields of the run keep their defaults, and without a text nothing is typed.
Rodada entrada(ModoDeEntrada modo, std::string texto = "") {
  Rodada r;
  r.entrada = modo;
  r.texto = std::move(texto);
  return r;
}

// The text is the raw keystrokes, so a line needs its own "\n", and control characters work as
// keys: "\x04" is Ctrl-D.
Rodada terminal(std::string texto) {
  return entrada(ModoDeEntrada::Terminal, std::move(texto));
}

// The warning and the prompt of a deletion confirmation; `antes` is the paragraph about an
// earlier deletion, when there is one.
std::string confirmacao(const std::string& nome, const std::string& id,
                        const std::string& antes = "") {
  // The prompt ends in a space and no newline, so whatever the command writes next to standard
  // error continues on the same line, and callers append it directly. `antes` must bring a newline
  // at its start and at its end: with the one before "Digite" it then stands between two empty
  // lines, and when it is empty a single empty line remains.
  return "Isto exclui o projeto \"" + nome + "\" (" + id +
         ") e tudo que existe dentro dele:\n"
         "ambientes, serviços, a origem e a credencial dela, e o endereço.\n"
         "O histórico — auditoria, operações e publicações — continua registrado.\n" +
         antes + "\nDigite o nome do projeto para confirmar: ";
}

// The heading of the progress on standard error. It ends with an empty line, and the progress
// lines that callers append start right after it.
std::string excluindo(const std::string& nome, const std::string& operacao) {
  return "excluindo \"" + nome + "\" — operação " + operacao + "\n\n";
}

// `motivo` is pasted in unchanged, so a reason of several lines has to carry its own six-space
// indentation and must not end in a newline. `id` is the project's id, which the advice shows even
// when the command was given the name.
std::string falhou(const std::string& nome, const std::string& motivo, const std::string& id) {
  return "erro: a exclusão de \"" + nome + "\" falhou: " + motivo +
         "\n\n      O projeto continua existindo, em `deletion_failed`. Rodar\n"
         "      `tarv projects delete " +
         id + "` de novo tenta outra vez.\n";
}

// Runs `tarv projects` inside the organization org-acme and reads the effects from two sides: the
// project as the platform reports it, and the log of the requests that the platform received. That
// log covers the whole test, not the last run, so a test with several runs has to count before and
// after.
class Projetos : public PlataformaObservada {
 protected:
  void SetUp() override {
    // The base goes first, so that its own setup cannot undo the pace chosen below. Tests that
    // need a slower deletion set the pace again before their first command.
    PlataformaObservada::SetUp();
    // Deletion steps of half a second: the first poll, at once, still sees the operation
    // queued, and the second, two seconds later, sees it ended.
    opcoesDaPlataforma.passoMs = 500;
  }

  // Puts the subcommand in front of the arguments and the organization in front of the variables
  // that the run already has. A test about a missing organization must therefore call
  // tarvNaPlataforma itself.
  Execucao projects(std::vector<std::string> args, Rodada rodada = {}) {
    args.insert(args.begin(), "projects");
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }

  // The project as the platform has it now.
  tarv::Project projeto(const std::string& id) {
    // Asks the API directly rather than through the command under test, and expects a 200, so it
    // cannot be used for a project that is already gone. The API takes a name as well as an id,
    // and most callers pass the name.
    return registro<tarv::Project>(api("GET", "/projects/" + id), 200);
  }

  // The operations polled so far, one entry per poll.
  std::vector<std::string> sondagens() {
    // Keeps the GETs under the operations prefix, in the order in which they came, and cuts the
    // prefix off: "/api/v1/operations/op-1" becomes "op-1". The same id appears once for every
    // time it was polled, so the size is the number of polls.
    std::vector<std::string> r;
    for (const auto& q : requisicoes("GET"))
      if (q.alvo.starts_with(Operacoes)) r.push_back(q.alvo.substr(Operacoes.size()));
    return r;
  }

  // The one operation polled so far.
  std::string operacaoSondada() {
    auto s = sondagens();
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line returns an empty text instead of calling front() on an empty vector.
    EXPECT_FALSE(s.empty());
    return s.empty() ? "" : s.front();
  }
};

TEST_F(Projetos, ListaComRotulosDasExclusoes) {
  // The first ten characters of the timestamp are the date: "2021-06-01T12:00:00Z" gives
  // "2021-06-01". It is read from the platform at run time, so the test depends on no fixed date
  // for these two projects.
  const std::string blog = projeto("blog").CreatedAt.substr(0, 10);
  const std::string legado = projeto("legado").CreatedAt.substr(0, 10);
  // Without a subcommand the command lists, exactly as with `list`. The first element spells out
  // its type because a bare `{}` or `{"list"}` would give the compiler nothing to deduce the
  // list's type from.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"list"}}) {
    auto ex = projects(args);
    // A column is as wide as its longest cell plus two spaces, counted in characters and not in
    // bytes: "legado (a exclusão falhou)" has 26 characters, so the next column starts 28 after
    // the name begins, although the "ã" takes two bytes. A recent project shows its age, and the
    // two others show their date.
    EXPECT_EQ(ex.saida,
              "ID          NOME                        AMBIENTES  CRIADO\n"
              "prj-loja    loja                        2          12d atrás\n"
              "prj-blog    blog                        1          " +
                  blog +
                  "\n"
                  "prj-legado  legado (a exclusão falhou)  1          " +
                  legado + "\n");
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }

  // Every lifecycle state: only the three of a deletion carry a label.
  responderCom("GET", "/api/v1/projects", 200, R"({"items":[
    {"id":"prj-a","organization_id":"org-acme","name":"a","environment_count":0,
     "created_at":"","lifecycle_state":"active"},
    {"id":"prj-b","organization_id":"org-acme","name":"b","environment_count":12,
     "created_at":"ontem","lifecycle_state":"deletion_requested","deletion_operation_id":"op-b"},
    {"id":"prj-c","organization_id":"org-acme","name":"c","environment_count":1,
     "created_at":"2020-02-29T23:30:00-03:00","lifecycle_state":"deleting"},
    {"id":"prj-d","organization_id":"org-acme","name":"d","environment_count":1,
     "created_at":"2021-06-01T12:00:00Z","lifecycle_state":"deletion_failed"},
    {"id":"prj-e","organization_id":"org-acme","name":"e","environment_count":1,
     "created_at":"2021-06-01T12:00:00Z","lifecycle_state":"archived"}]})");
  auto estados = projects({});
  // The date column takes what it gets: an empty text becomes the dash, "ontem" cannot be read as
  // a date and is shown as it came, and a timestamp keeps the day written in it. The 2020-02-29 at
  // 23:30 in -03:00 would already be 2020-03-01 in UTC, so the row shows that no conversion takes
  // place. An unknown state such as "archived" gets no label.
  EXPECT_EQ(estados.saida,
            "ID     NOME                   AMBIENTES  CRIADO\n"
            "prj-a  a                      0          —\n"
            "prj-b  b (exclusão pedida)    12         ontem\n"
            "prj-c  c (excluindo)          1          2020-02-29\n"
            "prj-d  d (a exclusão falhou)  1          2021-06-01\n"
            "prj-e  e                      1          2021-06-01\n");
  EXPECT_EQ(estados.codigo, 0);

  // An empty list is not an error: the hint goes to standard error and the exit code is 0, so a
  // script that reads standard output gets nothing at all, not even the header.
  responderCom("GET", "/api/v1/projects", 200, R"({"items":[]})");
  auto vazia = projects({"list"});
  EXPECT_EQ(vazia.saida, "");
  EXPECT_EQ(vazia.erro, "nenhum projeto ainda. Rode `tarv projects create <nome>`.\n");
  EXPECT_EQ(vazia.codigo, 0);
}

// Over HTTPS too: the trust setup must not change a byte of what the commands print.
using ProjetosNosDoisEsquemas = NosDoisEsquemas<Projetos>;
// Gives the TEST_P cases below their parameter, one run for each scheme; without it they would
// have nothing to run with. The empty first argument leaves the test names without a prefix.
INSTANTIATE_TEST_SUITE_P(, ProjetosNosDoisEsquemas, osDoisEsquemas, nomeDoEsquema);

TEST_P(ProjetosNosDoisEsquemas, ListaEmJSON) {
  auto ex = projects({"--json"});
  // Fields that the platform did not send are left out, not written as null or empty: blog has no
  // display_name or description, and deletion_operation_id appears for legado alone. The dates are
  // replaced by a fixed mark before comparing, and the operation id is read from the platform.
  EXPECT_EQ(semDatas(ex.saida),
            "[\n"
            "  {\n"
            "    \"id\": \"prj-loja\",\n"
            "    \"organization_id\": \"org-acme\",\n"
            "    \"name\": \"loja\",\n"
            "    \"display_name\": \"Loja virtual\",\n"
            "    \"description\": \"A vitrine e a API de pedidos\",\n"
            "    \"environment_count\": 2,\n"
            "    \"created_at\": \"<data>\",\n"
            "    \"lifecycle_state\": \"active\"\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"prj-blog\",\n"
            "    \"organization_id\": \"org-acme\",\n"
            "    \"name\": \"blog\",\n"
            "    \"environment_count\": 1,\n"
            "    \"created_at\": \"<data>\",\n"
            "    \"lifecycle_state\": \"active\"\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"prj-legado\",\n"
            "    \"organization_id\": \"org-acme\",\n"
            "    \"name\": \"legado\",\n"
            "    \"environment_count\": 1,\n"
            "    \"created_at\": \"<data>\",\n"
            "    \"lifecycle_state\": \"deletion_failed\",\n"
            "    \"deletion_operation_id\": \"" +
                *projeto("legado").DeletionOperationID +
                "\"\n"
                "  }\n"
                "]\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);

  // With --json an empty list is still a document, so standard output gets "[]" where the text
  // form leaves it empty.
  responderCom("GET", "/api/v1/projects", 200, R"({"items":[]})");
  EXPECT_EQ(projects({"list", "--json"}).saida, "[]\n");
}

TEST_P(ProjetosNosDoisEsquemas, CriaEImprimeSoOIdentificador) {
  auto ex = projects({"create", "web", "--display-name", "Web da Acme", "--hostname", "primeiro",
                      "--description", "", "--hostname", "web-acme"});
  // Reads the project back to learn the id of its environment, which the message on standard error
  // shows. The size is asserted first because the lines below index the first environment.
  const auto criado = projeto("web");
  ASSERT_EQ(criado.Environments.size(), 1u);
  // Standard output holds the id and nothing else, so that a script can capture it; the sentences
  // meant for a person go to standard error.
  EXPECT_EQ(ex.saida, "prj-web\n");
  EXPECT_EQ(ex.erro, "projeto \"web\" criado.\n  ambiente production (" +
                         criado.Environments[0].ID + ") — provisionando\n");
  EXPECT_EQ(ex.codigo, 0);

  auto posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].alvo, "/api/v1/projects");
  // The last --hostname wins; an empty description is sent as an empty text.
  EXPECT_EQ(
      posts[0].corpo,
      R"({"name":"web","display_name":"Web da Acme","description":"","hostname_label":"web-acme"})");
  // The key is "cli-" and 32 lowercase hexadecimal digits, 36 characters in all. It is random, so
  // the form is checked here, and further down that two runs do not share one.
  EXPECT_TRUE(
      std::regex_match(posts[0].cabecalho("idempotency-key"), std::regex("cli-[0-9a-f]{32}")))
      << posts[0].cabecalho("idempotency-key");
  EXPECT_EQ(posts[0].cabecalho("x-tarv-organization"), "org-acme");

  // --json may stand before the name here, whereas `delete --yes blog` is a usage error in
  // ErrosDeUsoNadaPedemAPlataforma. The whole project is printed with its environment, and nothing
  // goes to standard error.
  auto json = projects({"create", "--json", "api"});
  EXPECT_EQ(semDatas(json.saida),
            "{\n"
            "  \"id\": \"prj-api\",\n"
            "  \"organization_id\": \"org-acme\",\n"
            "  \"name\": \"api\",\n"
            "  \"environment_count\": 1,\n"
            "  \"created_at\": \"<data>\",\n"
            "  \"lifecycle_state\": \"active\",\n"
            "  \"environments\": [\n"
            "    {\n"
            "      \"id\": \"" +
                projeto("api").Environments[0].ID +
                "\",\n"
                "      \"project_id\": \"prj-api\",\n"
                "      \"name\": \"production\",\n"
                "      \"kind\": \"production\",\n"
                "      \"region\": \"br-sudeste-1\",\n"
                "      \"status\": \"provisioning\",\n"
                "      \"display_status\": \"provisionando\",\n"
                "      \"service_count\": 0,\n"
                "      \"created_at\": \"<data>\"\n"
                "    }\n"
                "  ]\n"
                "}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);

  // Two keys, one per run.
  posts = requisicoes("POST");
  // The log still holds the first run's request, so two entries mean that each run sent exactly
  // one POST. The assertion also protects the indexing below.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_NE(posts[0].cabecalho("idempotency-key"), posts[1].cabecalho("idempotency-key"));

  // The platform's refusal is the command's error.
  auto repetido = projects({"create", "web"});
  // The name was taken by the first run of this test. A refusal by the platform ends with 1 and
  // without the help, unlike a usage error, which ends with 2.
  EXPECT_EQ(repetido.saida, "");
  EXPECT_TRUE(repetido.erro.starts_with("erro: Já existe um projeto com este nome\n"))
      << repetido.erro;
  EXPECT_EQ(repetido.codigo, 1);
}

TEST_F(Projetos, ErrosDeUsoNadaPedemAPlataforma) {
  using Caso = std::pair<std::vector<std::string>, std::string>;
  for (const auto& [args, mensagem] : {
           Caso{{"frobnicate"}, "subcomando desconhecido: \"frobnicate\""},
           Caso{{"Get", "loja"}, "subcomando desconhecido: \"Get\""},
           Caso{{"create"}, "diga o nome: `tarv projects create <nome>`"},
           Caso{{"create", "web", "--hostname"}, "--hostname precisa de um valor"},
           Caso{{"create", "web", "--display-name", "Web", "--description"},
                "--description precisa de um valor"},
           Caso{{"create", "web", "--region", "x"}, "argumento desconhecido: \"--region\""},
           Caso{{"create", "web", "--hostname=x"}, "argumento desconhecido: \"--hostname=x\""},
           Caso{{"get"}, "diga qual projeto: `tarv projects get <id>`"},
           Caso{{"delete"}, "diga qual projeto: `tarv projects delete <projeto>`"},
           Caso{{"delete", "--yes", "blog"}, "diga qual projeto: `tarv projects delete <projeto>`"},
           Caso{{"delete", "blog", "--reason"}, "--reason precisa de um texto"},
           Caso{{"delete", "blog", "--yes", "--force"}, "argumento desconhecido: \"--force\""},
       }) {
    auto ex = projects(args);
    EXPECT_EQ(ex.erro, "tarv projects: " + mensagem + "\n\n") << ::testing::PrintToString(args);
    EXPECT_EQ(ex.saida, AjudaDoProjects);
    EXPECT_EQ(ex.codigo, 2);
  }
  EXPECT_TRUE(requisicoes().empty());

  // The words' errors are told before the organization is read: none in scope changes nothing.
  auto desconhecido = tarvNaPlataforma({"projects", "frobnicate"});
  EXPECT_EQ(desconhecido.erro, "tarv projects: subcomando desconhecido: \"frobnicate\"\n\n");
  EXPECT_EQ(desconhecido.codigo, 2);
  auto semEscopo = tarvNaPlataforma({"projects", "create"});
  EXPECT_EQ(semEscopo.erro, "tarv projects: diga o nome: `tarv projects create <nome>`\n\n");
  EXPECT_EQ(semEscopo.saida, AjudaDoProjects);
  EXPECT_EQ(semEscopo.codigo, 2);
  EXPECT_TRUE(requisicoes().empty());
}

TEST_F(Projetos, GetComSituacaoEAmbientes) {
  // The name and the id lead to the same output, which starts with the id the platform returned
  // and not with what was typed.
  for (const char* alvo : {"loja", "prj-loja"}) {
    auto ex = projects({"get", alvo});
    EXPECT_EQ(ex.saida,
              "prj-loja  loja\n"
              "\n"
              "AMBIENTE       NOME        TIPO        ESTADO  SERVIÇOS\n"
              "env-loja-prod  production  production  ativo   2\n"
              "env-loja-stg   staging     staging     ativo   2\n");
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }

  // A failed deletion, and an environment without a display status.
  auto legado = projects({"get", "legado"});
  // The "situação" line belongs to the deletion states: the active project above goes straight
  // from its first line to the table. It names the operation so that a person can find the one
  // that failed.
  EXPECT_EQ(legado.saida,
            "prj-legado  legado\n"
            "situação: a exclusão falhou (operação " +
                *projeto("legado").DeletionOperationID +
                ")\n"
                "\n"
                "AMBIENTE         NOME        TIPO        ESTADO  SERVIÇOS\n"
                "env-legado-prod  production  production  —       0\n");
  EXPECT_EQ(legado.codigo, 0);

  using Caso = std::pair<std::string, std::string>;
  for (const auto& [corpo, esperado] : {
           // Without environments: the first line alone, no empty line after it.
           Caso{R"({"id":"prj-x","organization_id":"org-acme","name":"x","environment_count":0,
                    "created_at":"","lifecycle_state":"active"})",
                "prj-x  x\n"},
           // A blank operation shows as the dash.
           Caso{R"({"id":"prj-x","organization_id":"org-acme","name":"x","environment_count":0,
                    "created_at":"","lifecycle_state":"deletion_requested",
                    "deletion_operation_id":"  "})",
                "prj-x  x\nsituação: exclusão pedida (operação —)\n"},
           // No operation at all; an environment without a count or a display status.
           Caso{R"({"id":"prj-x","organization_id":"org-acme","name":"x","environment_count":1,
                    "created_at":"","lifecycle_state":"deleting","environments":[
                    {"id":"env-1","project_id":"prj-x","name":"produção","kind":"production",
                     "status":"deleting"}]})",
                "prj-x  x\nsituação: excluindo (operação —)\n\n"
                "AMBIENTE  NOME      TIPO        ESTADO  SERVIÇOS\n"
                "env-1     produção  production  —       0\n"},
       }) {
    // All the cases answer the same path, so each turn counts on its answer replacing the one
    // before.
    responderCom("GET", "/api/v1/projects/x", 200, corpo);
    auto ex = projects({"get", "x"});
    EXPECT_EQ(ex.saida, esperado);
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }

  auto json = projects({"get", "blog", "--json"});
  // Unlike the listing, a single project carries its environments. A zero is a value and is
  // written, as in service_count, whereas a missing display_name leaves no key.
  EXPECT_EQ(semDatas(json.saida),
            "{\n"
            "  \"id\": \"prj-blog\",\n"
            "  \"organization_id\": \"org-acme\",\n"
            "  \"name\": \"blog\",\n"
            "  \"environment_count\": 1,\n"
            "  \"created_at\": \"<data>\",\n"
            "  \"lifecycle_state\": \"active\",\n"
            "  \"environments\": [\n"
            "    {\n"
            "      \"id\": \"env-blog-prod\",\n"
            "      \"project_id\": \"prj-blog\",\n"
            "      \"name\": \"production\",\n"
            "      \"kind\": \"production\",\n"
            "      \"region\": \"br-sudeste-1\",\n"
            "      \"status\": \"active\",\n"
            "      \"display_status\": \"ativo\",\n"
            "      \"service_count\": 0,\n"
            "      \"created_at\": \"<data>\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(json.codigo, 0);

  // What the person typed travels as one path segment, escaped.
  for (const auto& [alvo, caminho] :
       {std::pair<std::string, std::string>{"nada", "nada"}, {"a/b c", "a%2Fb%20c"}}) {
    // For "a/b c" the slash becomes %2F and the space %20. Sent as typed, the slash would split
    // the name into two path segments and ask for a different resource.
    auto nada = projects({"get", alvo});
    EXPECT_EQ(nada.saida, "");
    // The request number differs from run to run, so it is replaced before comparing. The message
    // repeats the name as it was typed, not in its escaped form.
    EXPECT_EQ(std::regex_replace(nada.erro, std::regex("req_[0-9]+"), "req_N"),
              "erro: Não encontrado\n"
              "      O projeto \"" +
                  alvo +
                  "\" não existe nesta organização.\n"
                  "\n"
                  "      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n");
    EXPECT_EQ(nada.codigo, 1);
    EXPECT_EQ(requisicoes().back().alvo, "/api/v1/projects/" + caminho);
  }
}

TEST_F(Projetos, ExclusaoSemTerminalESemYesNadaExclui) {
  // This is treated as a usage error: the message is followed by the help on standard output, and
  // the exit code is 2, not the 1 of a confirmation refused at a terminal.
  const std::string mensagem =
      "tarv projects: excluir \"blog\" pede confirmação, e a entrada não é um terminal.\n"
      "      Num script, confirme explicitamente com --yes.\n\n";
  // The name, piped in, is no confirmation.
  for (const Rodada& r : {entrada(ModoDeEntrada::Texto, "blog\n"), entrada(ModoDeEntrada::Nula)}) {
    auto ex = projects({"delete", "blog", "--reason", "teste"}, r);
    EXPECT_EQ(ex.erro, mensagem);
    EXPECT_EQ(ex.saida, AjudaDoProjects);
    EXPECT_EQ(ex.codigo, 2);
  }
  // One lookup for each of the two runs: the project is fetched before the refusal, and nothing
  // follows it. The count is taken before projeto sends a GET of its own below.
  EXPECT_EQ(requisicoes("GET").size(), 2u);
  EXPECT_TRUE(requisicoes("DELETE").empty());
  EXPECT_EQ(projeto("blog").LifecycleState, "active");

  // A project that does not exist fails at the lookup, before any question.
  auto nada = projects({"delete", "nada", "--yes"});
  // With --yes there is no question to ask, so this failure can come only from the lookup, and no
  // DELETE may follow it.
  EXPECT_EQ(nada.saida, "");
  EXPECT_TRUE(nada.erro.starts_with("erro: Não encontrado\n")) << nada.erro;
  EXPECT_EQ(nada.codigo, 1);
  EXPECT_TRUE(requisicoes("DELETE").empty());
}

TEST_F(Projetos, ConfirmacaoRecusadaNoTerminalNadaExclui) {
  // The deletion that failed earlier is part of the platform's initial data, so its operation id
  // has to be read from there. The newlines at both ends are the ones that confirmacao expects.
  const std::string antes = "\nA exclusão anterior falhou (operação " +
                            *projeto("legado").DeletionOperationID +
                            "); confirmar tenta de novo.\n";
  // `digitado` is what reaches the terminal, and `erro` is what must follow the prompt. `antes` is
  // empty for a project that has no earlier deletion.
  struct Caso {
    std::string projeto, id, antes, digitado, erro;
  };
  // The answer is trimmed and then compared exactly with the name: "  Blog " becomes "Blog", which
  // still differs from "blog" in case. The id is refused even though the command line accepts it
  // as a way to pick the project. An answer with nothing but blanks counts as no answer and gets a
  // different message.
  for (const auto& c : {
           Caso{"legado", "prj-legado", antes, "prj-legado\n",
                "erro: \"prj-legado\" não é o nome do projeto (\"legado\") — nada foi excluído\n"},
           Caso{"blog", "prj-blog", "", "  Blog \n",
                "erro: \"Blog\" não é o nome do projeto (\"blog\") — nada foi excluído\n"},
           Caso{"blog", "prj-blog", "", "\n", "erro: nenhuma confirmação — nada foi excluído\n"},
           Caso{"blog", "prj-blog", "", " \t \n",
                "erro: nenhuma confirmação — nada foi excluído\n"},
           // End of input (Ctrl-D) at the prompt.
           Caso{"blog", "prj-blog", "", "\x04", "erro: nenhuma confirmação — nada foi excluído\n"},
       }) {
    auto ex = projects({"delete", c.projeto}, terminal(c.digitado));
    EXPECT_EQ(ex.saida, "");
    EXPECT_EQ(ex.erro, confirmacao(c.projeto, c.id, c.antes) + c.erro)
        << ::testing::PrintToString(c.digitado);
    EXPECT_EQ(ex.codigo, 1);
  }

  // Ctrl-C at the prompt is an interruption, not an empty answer.
  auto noPrompt =
      projects({"delete", "blog"},
               interrompidaQuando(erroContem("Digite o nome do projeto para confirmar: "),
                                  entrada(ModoDeEntrada::Terminal)));
  EXPECT_EQ(noPrompt.saida, "");
  // The newline before "interrompido" leaves the line of the prompt. 130 is the usual shell code
  // for a run ended by Ctrl-C, 128 plus signal 2, and keeps this apart from the 1 of a refused
  // confirmation.
  EXPECT_EQ(noPrompt.erro, confirmacao("blog", "prj-blog") + "\ninterrompido\n");
  EXPECT_EQ(noPrompt.codigo, 130);

  // Covers every case above, including the interruption: until the name is confirmed, no DELETE
  // leaves the command.
  EXPECT_TRUE(requisicoes("DELETE").empty());
  EXPECT_EQ(projeto("blog").LifecycleState, "active");
}

TEST_F(Projetos, DesacoplaSemAcompanhar) {
  // Nothing here follows a deletion, and the last confirmation needs one still under way.
  opcoesDaPlataforma.passoMs = 600000;
  // The name typed and input ended without a newline (Ctrl-D twice): what was read counts.
  auto ex = projects({"delete", "blog", "--reason", "era só um teste", "--detach"},
                     terminal("blog\x04\x04"));
  // The project can still be read because a step now takes ten minutes. At the fixture's half
  // second it might already be gone, and its operation id with it.
  const std::string operacao = *projeto("blog").DeletionOperationID;
  // Standard output carries the bare operation id even after a conversation at the terminal,
  // because the prompt and the advice go to standard error.
  EXPECT_EQ(ex.saida, operacao + "\n");
  EXPECT_EQ(ex.erro, confirmacao("blog", "prj-blog") + "exclusão de \"blog\" pedida (operação " +
                         operacao + "). Acompanhe com `tarv projects get prj-blog`.\n");
  EXPECT_EQ(ex.codigo, 0);

  auto json = projects({"delete", "loja", "--yes", "--json", "--detach"});
  // This is the answer to the request, with the operation still queued, and not the full operation
  // that a followed deletion prints. With --yes and --json together standard error stays empty.
  EXPECT_EQ(json.saida, "{\n  \"operation_id\": \"" + *projeto("loja").DeletionOperationID +
                            "\",\n  \"status\": \"queued\",\n  \"resource_id\": \"prj-loja\"\n}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);

  auto exclusoes = requisicoes("DELETE");
  ASSERT_EQ(exclusoes.size(), 2u);
  // The command was given "blog" but deletes by the id that the lookup returned, so the request
  // names exactly the project shown in the confirmation.
  EXPECT_EQ(exclusoes[0].alvo, "/api/v1/projects/prj-blog");
  EXPECT_EQ(exclusoes[0].corpo, R"({"reason":"era só um teste"})");
  // Without --reason the body is the JSON null.
  EXPECT_EQ(exclusoes[1].alvo, "/api/v1/projects/prj-loja");
  EXPECT_EQ(exclusoes[1].corpo, "null");
  for (const auto& e : exclusoes) {
    EXPECT_EQ(e.cabecalho("content-type"), "application/json");
    EXPECT_EQ(e.cabecalho("x-tarv-organization"), "org-acme");
    EXPECT_TRUE(std::regex_match(e.cabecalho("idempotency-key"), std::regex("cli-[0-9a-f]{32}")));
  }
  // Neither of the two detached runs asked for its operation even once. This is checked before the
  // next run adds its own requests.
  EXPECT_TRUE(sondagens().empty());

  // With a deletion under way, the confirmation says that confirming only follows it.
  auto emCurso = projects({"delete", "blog"}, terminal("\n"));
  // The operation is the one from the first run, still in its first step. The empty answer ends
  // the command with 1, in the same way as for a project that has no deletion under way.
  EXPECT_EQ(emCurso.erro, confirmacao("blog", "prj-blog",
                                      "\nUma exclusão já está em curso (operação " + operacao +
                                          "); confirmar só a acompanha.\n") +
                              "erro: nenhuma confirmação — nada foi excluído\n");
  EXPECT_EQ(emCurso.codigo, 1);
}

// Confirmed at a terminal (the name typed ahead, with spaces around it, in one write before
// the prompt shows: the confirmation reads it from the run's one line reader, so nothing is
// lost) or with --yes, in text or JSON: followed to the end, the project is gone.
TEST_F(Projetos, ExclusaoConfirmadaAcompanhadaAteOFim) {
  // With --json, the operation as it ended.
  auto concluida = [](const std::string& operacao, const std::string& id) {
    // The dates are already the mark that semDatas puts in their place. There is no error key,
    // because an operation that succeeded has no error to report.
    return "{\n"
           "  \"id\": \"" +
           operacao +
           "\",\n"
           "  \"kind\": \"project.delete\",\n"
           "  \"status\": \"succeeded\",\n"
           "  \"display_status\": \"concluída\",\n"
           "  \"progress\": 1,\n"
           "  \"organization_id\": \"org-acme\",\n"
           "  \"resource_type\": \"project\",\n"
           "  \"resource_id\": \"" +
           id +
           "\",\n"
           "  \"attempt\": 1,\n"
           "  \"max_attempts\": 3,\n"
           "  \"created_at\": \"<data>\",\n"
           "  \"started_at\": \"<data>\",\n"
           "  \"finished_at\": \"<data>\"\n"
           "}\n";
  };
  // The number of options tells the cases apart further down: none means a confirmation at the
  // terminal, one is --yes alone, and two are --yes with --json. A case with another combination
  // needs those two conditions changed as well.
  struct Caso {
    std::string projeto, id;
    std::vector<std::string> opcoes;
    Rodada rodada;
  };
  for (const auto& c : {
           Caso{"blog", "prj-blog", {}, terminal("  blog \t\r\n")},
           Caso{"loja", "prj-loja", {"--yes"}, {}},
           Caso{"vitrine", "prj-vitrine", {"--yes", "--json"}, {}},
       }) {
    // The first two cases use up blog and loja, and the deletion of legado is set to fail, so the
    // third needs a project of its own, created here directly through the API.
    if (c.projeto == "vitrine")
      registro<tarv::Project>(api("POST", "/projects", R"({"name":"vitrine"})"), 201);
    // The logs of polls and ports grow across the cases, so both sizes are taken just before the
    // run, and only what comes after them belongs to it.
    const auto antes = sondagens().size();
    const auto portasAntes = portasDasRequisicoes(plataforma()).size();
    std::vector<std::string> args{"delete", c.projeto};
    args.insert(args.end(), c.opcoes.begin(), c.opcoes.end());
    auto ex = projects(args, c.rodada);
    const auto sondadas = sondagens();
    // Two polls are exactly what the pace should give: one at 0 s that finds the operation queued,
    // and one at 2 s that finds it ended after its half-second steps. The assertion also keeps the
    // index `antes` below within range.
    ASSERT_EQ(sondadas.size(), antes + 2) << ex.erro;
    const std::string operacao = sondadas.back();
    EXPECT_EQ(sondadas[antes], operacao);
    // Takes the elapsed times out of the text, leaves "%6s" where each one stood, and returns them
    // as numbers. It has to run before ex.erro is compared, because real times would not match the
    // fixed text.
    auto segundos = tirarSegundos(ex.erro);
    const bool json = c.opcoes.size() == 2;
    const bool terminal = c.opcoes.empty();
    EXPECT_EQ(semDatas(ex.saida), json ? concluida(operacao, c.id) : operacao + "\n");
    // The progress and the closing sentence go to standard error in all three cases, so with
    // --json standard output remains a single document. With --yes the confirmation is missing,
    // and the heading comes first.
    EXPECT_EQ(ex.erro, (terminal ? confirmacao(c.projeto, c.id) : "") +
                           excluindo(c.projeto, operacao) +
                           "  %6s  na fila\n"
                           "  %6s  concluída\n"
                           "\nprojeto \"" +
                           c.projeto +
                           "\" excluído. O histórico — auditoria, operações e publicações — "
                           "continua registrado.\n");
    EXPECT_EQ(ex.codigo, 0);
    // Every request of the run, seconds apart, came over one connection.
    const auto portas = portasDasRequisicoes(plataforma());
    // The set drops repeated ports, so a size of 1 means that the lookup, the DELETE and both
    // polls shared one client port. A connection closed during the pause between polls would add a
    // second one.
    EXPECT_EQ(std::set<int64_t>(portas.begin() + portasAntes, portas.end()).size(), 1u);
    // The first poll at once, the next two seconds later.
    ASSERT_EQ(segundos.size(), 2u);
    EXPECT_EQ(segundos[0], 0);
    EXPECT_GE(segundos[1], 2);
    // The time is shown in whole seconds, and the upper limit leaves one second of room for a slow
    // machine.
    EXPECT_LE(segundos[1], 3);
    EXPECT_EQ(api("GET", "/projects/" + c.projeto).status, 404);
  }
}

TEST_F(Projetos, ExclusaoQueFalhaEmJSONEscreveAOperacaoAntesDoErro) {
  auto ex = projects({"delete", "legado", "--json", "--yes"});
  const std::string operacao = operacaoSondada();
  auto segundos = tirarSegundos(ex.erro);
  // The JSON is printed even though the command fails, so a script can read the cause from it. The
  // progress stays at 0.7, where the work stopped, and `retryable` tells whether another attempt
  // can help.
  EXPECT_EQ(semDatas(ex.saida),
            "{\n"
            "  \"id\": \"" +
                operacao +
                "\",\n"
                "  \"kind\": \"project.delete\",\n"
                "  \"status\": \"failed\",\n"
                "  \"display_status\": \"falhou\",\n"
                "  \"progress\": 0.7,\n"
                "  \"organization_id\": \"org-acme\",\n"
                "  \"resource_type\": \"project\",\n"
                "  \"resource_id\": \"prj-legado\",\n"
                "  \"attempt\": 1,\n"
                "  \"max_attempts\": 3,\n"
                "  \"error\": {\n"
                "    \"code\": \"CARGA_PRESA\",\n"
                "    \"title\": \"Uma carga do projeto não pôde ser removida\",\n"
                "    \"detail\": \"O volume vol-legado-01 continua preso a um nó; a remoção parou "
                "ali.\",\n"
                "    \"action\": \"Tente de novo em alguns minutos.\",\n"
                "    \"retryable\": true\n"
                "  },\n"
                "  \"created_at\": \"<data>\",\n"
                "  \"started_at\": \"<data>\",\n"
                "  \"finished_at\": \"<data>\"\n"
                "}\n");
  // The reason is built from the operation's error: the title, the detail under it, then the
  // action, the line about repeating the call, which is there because `retryable` is true, and the
  // code. This error has no request id, so the last line ends after the code.
  EXPECT_EQ(ex.erro, excluindo("legado", operacao) +
                         "  %6s  na fila\n"
                         "  %6s  falhou\n" +
                         falhou("legado",
                                "Uma carga do projeto não pôde ser removida\n"
                                "      O volume vol-legado-01 continua preso a um nó; a remoção "
                                "parou ali.\n"
                                "\n"
                                "      Tente de novo em alguns minutos.\n"
                                "      (repetir a mesma chamada pode dar certo)\n"
                                "\n"
                                "      código: CARGA_PRESA",
                                "prj-legado"));
  EXPECT_EQ(ex.codigo, 1);
  EXPECT_EQ(segundos.size(), 2u);
  // The project survives its failed deletion and is back in the state in which it started, so the
  // same command can be run again, as the message advises.
  EXPECT_EQ(projeto("legado").LifecycleState, "deletion_failed");
}

// A label that stays while the status under it changes, an unknown status and a blank label are
// followed in-process, without the platform's 2-second pauses (tests/unit/pausas_test.cpp).

// Operations that end at the first poll, in each way that is not a success.
TEST_F(Projetos, TerminosQueNaoSaoSucesso) {
  opcoesDaPlataforma.passoMs = 600000;  // the platform's own deletion never moves
  // The start and the end of every answer below. This piece ends in a comma and the next one
  // closes the object, so what goes between them must also end in a comma to stay valid JSON.
  const std::string op = R"({"id":"op-f","kind":"project.delete",)";
  const std::string criada = R"("created_at":"2024-01-01T00:00:00Z"})";
  struct Caso {
    bool json;
    std::string corpo, rotulo, erro;
  };
  // The label is display_status, or the raw status when that is missing, while the sentence at the
  // end always quotes the raw one: "cancelada" in the progress, "cancelled" in the error. A
  // failure without an error object says that no reason was given. In the first case the old
  // request id is not shown, and with `retryable` false the line about repeating the call is left
  // out.
  for (const auto& c : {
           Caso{false,
                op + R"("status":"failed","display_status":"falhou","error":{
                  "code":"DEPENDENCIAS","title":"O projeto ainda tem dependências",
                  "detail":"Dois serviços de outro projeto usam este banco.",
                  "action":"Desligue-os antes.","request_id":"req_antigo","retryable":false,
                  "fields":[{"field":"services[0]","message":"em uso por web"},
                            {"field":"services[1]","message":"em uso por fila"}]},)" +
                    criada,
                "falhou",
                falhou("blog",
                       "O projeto ainda tem dependências\n"
                       "      Dois serviços de outro projeto usam este banco.\n"
                       "      · services[0]: em uso por web\n"
                       "      · services[1]: em uso por fila\n"
                       "\n"
                       "      Desligue-os antes.\n"
                       "\n"
                       "      código: DEPENDENCIAS",
                       "prj-blog")},
           Caso{true, op + R"("status":"failed",)" + criada, "failed",
                falhou("blog", "a operação não disse por quê", "prj-blog")},
           Caso{false, op + R"("status":"cancelled","display_status":"cancelada",)" + criada,
                "cancelada",
                "erro: a exclusão de \"blog\" terminou em \"cancelled\", e não em `succeeded`\n"},
           Caso{true, op + R"("status":"superseded",)" + criada, "superseded",
                "erro: a exclusão de \"blog\" terminou em \"superseded\", e não em `succeeded`\n"},
       }) {
    // Answers the poll whatever the operation's id is. The platform still handles the DELETE
    // itself, so the operation is a real one, and only what the poll reports about it is replaced.
    responderCom("GET", Operacoes, 200, c.corpo);
    std::vector<std::string> args{"delete", "blog", "--yes"};
    if (c.json) args.push_back("--json");
    auto ex = projects(args);
    // The canned answer calls the operation "op-f", but the heading and the text output must show
    // the id that the platform gave to the deletion. Reading it from the project tells the two
    // apart.
    const std::string operacao = *projeto("blog").DeletionOperationID;
    auto segundos = tirarSegundos(ex.erro);
    EXPECT_EQ(ex.erro, excluindo("blog", operacao) + "  %6s  " + c.rotulo + "\n" + c.erro);
    // A single time, and it is zero: an operation that has already ended at the first poll is
    // reported at once, without the pause of two seconds.
    EXPECT_EQ(segundos, std::vector<int>{0});
    EXPECT_EQ(ex.codigo, 1);
    if (!c.json) {
      EXPECT_EQ(ex.saida, operacao + "\n");
      continue;
    }
    // The operation as it came, before the failure message.
    auto lida = tarv::decodificarJSON<tarv::Operation>(c.corpo);
    // Stops the test before the pointer below is used if the answer cannot be decoded.
    ASSERT_TRUE(lida.has_value());
    // Four keys are enough because the two JSON cases send neither a display_status nor an error.
    // Here the id is "op-f", since the operation is printed as the poll returned it.
    EXPECT_EQ(ex.saida,
              "{\n  \"id\": \"op-f\",\n  \"kind\": \"project.delete\",\n  \"status\": \"" +
                  lida->Status + "\",\n  \"created_at\": \"2024-01-01T00:00:00Z\"\n}\n");
  }
}

TEST_F(Projetos, InterrupcaoDuranteOAcompanhamentoDeixaAExclusaoSeguir) {
  // Ctrl-C is sent once the first progress line has appeared, so it reaches the command after its
  // first poll, while it waits for the next one.
  auto ex = projects({"delete", "blog", "--yes"}, interrompidaQuando(erroContem("na fila\n")));
  // Taken from the polls and not from the project, because with steps of half a second the project
  // may already be gone by the time this line runs.
  const std::string operacao = operacaoSondada();
  auto segundos = tirarSegundos(ex.erro);
  // The id is on standard output even though the run was cut short, so the deletion that goes on
  // can still be found by it.
  EXPECT_EQ(ex.saida, operacao + "\n");
  EXPECT_EQ(ex.erro, excluindo("blog", operacao) + "  %6s  na fila\n\ninterrompido\n");
  EXPECT_EQ(ex.codigo, 130);
  // The time is optional, so its presence is asserted before it is read. It measures how long the
  // command took to end after Ctrl-C, which has to stay below the limit.
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, testes::PrazoAposInterrupcao);
  EXPECT_EQ(segundos, std::vector<int>{0});
  // No poll follows the interruption, not even a last one before leaving.
  EXPECT_EQ(sondagens().size(), 1u);

  // Only the following stopped: the platform finishes the deletion.
  esperarAte([&] { return api("GET", "/projects/blog").status == 404; },
             "GET /projects/blog respondeu 404");
}

}  // namespace
}  // namespace e2e
