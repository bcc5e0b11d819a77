// Every way of using a command wrongly, and some near misses that do run, as one table: the
// exact standard error, exit code and standard output of each argument list. A usage error
// (exit 2) prints the command's help on standard output. Checks that only happen after a
// request (an identifier the platform refuses, a confirmation) run against the local platform.
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cenario.h"

namespace e2e {
namespace {

// What standard output must hold.
struct Saida {
  // Each kind is a different way to obtain the expected text, resolved by saidaEsperada: Exata
  // takes it from the row, Ajuda and AjudaGeral from a help run, and ComoDe from a run of other
  // arguments. A new kind needs its own case in that switch, or it would fall through to an empty
  // expectation.
  enum class Tipo { Exata, Ajuda, AjudaGeral, ComoDe };
  // The kind decides which of the other two members counts: texto is read for Exata alone and
  // outros for ComoDe alone. With the two help kinds neither is read, because the command comes
  // from the row's own arguments or is not needed.
  Tipo tipo = Tipo::Ajuda;
  // The complete standard output, compared byte for byte with its line ends and column padding. An
  // empty text is a real expectation, that nothing was printed, and not a sign that the check is
  // skipped.
  std::string texto;
  // For `ComoDe`: the arguments whose output this one equals (e.g. the version, which changes
  // with every commit).
  std::vector<std::string> outros;

  // Declaring the constructors below takes away the implicit default one, so it is asked for
  // again. It yields the kind Ajuda with no text and no arguments, following the member
  // initializers above.
  Saida() = default;
  // Left implicit on purpose of the table's syntax: a row writes a bare literal such as "[]\n" in
  // its fourth place and it becomes an exact expectation. The parameter has to be a character
  // pointer, since going through std::string would need two user-defined conversions in a row,
  // which C++ does not do implicitly. The pointer must not be null, because a std::string is built
  // from it.
  Saida(const char* exata) : tipo(Tipo::Exata), texto(exata) {}
  // Serves the kinds that carry no literal. Being explicit, it keeps a bare enumerator from
  // turning into an expectation unnoticed; the constants and the function below name the type when
  // they call it. The list is taken by value and moved, so a temporary from a row is not copied
  // again.
  explicit Saida(Tipo t, std::vector<std::string> o = {}) : tipo(t), outros(std::move(o)) {}
};

// The help of the command named first (`tarv <comando> --help`).
const Saida Ajuda{Saida::Tipo::Ajuda};
// The help of `tarv --help`.
const Saida AjudaGeral{Saida::Tipo::AjudaGeral};
// Lets a row say that its output equals that of another command line, as in ComoDe({"version",
// "--json"}) for `tarv --version --json`. The function may share its name with the enumerator
// because Tipo is a scoped enum. The arguments are written without the program's name, exactly as
// in a row's first place.
Saida ComoDe(std::vector<std::string> outros) {
  // Nothing runs at this point: the arguments are only stored while the table is built, and the
  // reference command runs when a test reaches the row.
  return Saida{Saida::Tipo::ComoDe, std::move(outros)};
}

// One command line and everything it must produce. Rows fill the members by position, so their
// order is part of the table's format: arguments, exit code, standard error, standard output,
// environment. The last two may be left out, but a row that sets an environment has to write its
// output as well. For example, {"logs", "-f"} with 2 and a message leaves the output to its
// default, the help of `logs`.
struct Linha {
  // The words after the program's name, one entry per argument, so an entry may be empty or hold
  // spaces. The first one also selects the help for an expectation of kind Ajuda; the row without
  // arguments therefore has to use another kind.
  std::vector<std::string> args;
  // In this table 0 is a run that did its work, 2 a command line refused as wrong, and 1 a failure
  // reported with "erro:", mostly an answer of the platform. The single 3 belongs to `security
  // svc-site`, where no analysis was concluded and so nothing can be said about the image.
  int codigo;
  // After replacing the platform's address with "<raiz>" and request ids with "req_N".
  std::string erro;
  // The default fits the commonest row, a usage error inside a known command, which then ends
  // right after its message. Rows for an unknown command name a fourth value, since their first
  // word is not a command whose help could be fetched. The constant is defined above the table in
  // the same source file, so it is already built when the rows copy it; it has to stay above.
  Saida saida = Ajuda;
  // Added to the run's environment; "<home>" stands for the test's home directory.
  std::vector<std::string> ambiente = {};
};

// The rows of one command, run against one platform.
struct Grupo {
  // Used as the last part of the test's name, not to build the command line: each row spells out
  // its command again. GoogleTest demands that these names be unique and made of letters, digits
  // and underscores, so a label such as "auth-login" would be refused.
  std::string nome;
  // Run from top to bottom in one test, with one fixture object. A new row must therefore leave
  // the platform's data as it found it. The one row that saves a configuration, `auth login
  // --email --token`, points TARV_CONFIG to a file of its own for that reason, so that no other
  // row reads what it wrote.
  std::vector<Linha> linhas;
};

// No credential: neither the platform's token nor a stored session (the configuration named
// does not exist).
const std::vector<std::string> SemCredencial = {"TARV_TOKEN", "TARV_CONFIG=<home>/vazia.json"};
// A credential, but no organization in scope: none in the environment nor in a configuration.
const std::vector<std::string> SemOrganizacao = {"TARV_ORGANIZATION",
                                                 "TARV_CONFIG=<home>/vazia.json"};

// Every run has an organization in scope, so the checks made after the client is built are
// reached.
// clang-format off
const std::vector<Grupo> Tabela = {
    // The command line as a whole: help, unknown commands and their suggestion, help anywhere
    // (even where a flag's value goes), and "-H", which is not help. Habits from other command
    // lines: `help X` is `X --help`, "--version" is `version`, and "login"/"logout" (exactly)
    // point to `auth`.
    {"geral", {
        {{}, 0, "", AjudaGeral},
        {{"help"}, 0, "", AjudaGeral},
        {{"-h"}, 0, "", AjudaGeral},
        {{"--help"}, 0, "", AjudaGeral},
        {{"help", "help"}, 0, "", AjudaGeral},
        {{"help", "-h"}, 0, "", AjudaGeral},
        {{"help", "deploy"}, 0, "", ComoDe({"deploy", "--help"})},
        {{"help", "auth", "login"}, 0, "", ComoDe({"auth", "login", "--help"})},
        {{"help", "version"}, 0, "", ComoDe({"version", "--help"})},
        {{"help", "deplyo"}, 2, "tarv: comando desconhecido: \"deplyo\"\n      você quis dizer \"deploy\"?\n\nRode `tarv --help` para a lista.\n", ""},
        {{"help", "--json"}, 2, "tarv: comando desconhecido: \"--json\"\n\nRode `tarv --help` para a lista.\n", ""},
        {{"help", "login"}, 2, "tarv: comando desconhecido: \"login\"\n      você quis dizer \"auth login\"?\n\nRode `tarv --help` para a lista.\n", ""},
        {{"deplyo"}, 2, "tarv: comando desconhecido: \"deplyo\"\n      você quis dizer \"deploy\"?\n\nRode `tarv --help` para a lista.\n", ""},
        {{"Deploy"}, 2, "tarv: comando desconhecido: \"Deploy\"\n      você quis dizer \"deploy\"?\n\nRode `tarv --help` para a lista.\n", ""},
        {{"xyzzyqq"}, 2, "tarv: comando desconhecido: \"xyzzyqq\"\n\nRode `tarv --help` para a lista.\n", ""},
        {{"--json"}, 2, "tarv: comando desconhecido: \"--json\"\n\nRode `tarv --help` para a lista.\n", ""},
        {{"--version"}, 0, "", ComoDe({"version"})},
        {{"--version", "--json"}, 0, "", ComoDe({"version", "--json"})},
        {{"--version", "--help"}, 0, "", ComoDe({"version", "--help"})},
        {{"-version"}, 2, "tarv: comando desconhecido: \"-version\"\n      você quis dizer \"version\"?\n\nRode `tarv --help` para a lista.\n", ""},
        {{"login"}, 2, "tarv: comando desconhecido: \"login\"\n      você quis dizer \"auth login\"?\n\nRode `tarv --help` para a lista.\n", ""},
        {{"logout", "--email", "x"}, 2, "tarv: comando desconhecido: \"logout\"\n      você quis dizer \"auth logout\"?\n\nRode `tarv --help` para a lista.\n", ""},
        {{"logins"}, 2, "tarv: comando desconhecido: \"logins\"\n      você quis dizer \"logs\"?\n\nRode `tarv --help` para a lista.\n", ""},
        {{"lgos"}, 2, "tarv: comando desconhecido: \"lgos\"\n      você quis dizer \"logs\"?\n\nRode `tarv --help` para a lista.\n", ""},
        {{"deploy", "svc-api", "--ref", "-h"}, 0, "", Ajuda},
        {{"auth", "login", "--token", "--help"}, 0, "", Ajuda},
        {{"logs", "--since", "-h"}, 0, "", Ajuda},
        {{"projects", "delete", "prj-loja", "--help"}, 0, "", Ajuda},
        {{"users", "create", "-h", "--email"}, 0, "", Ajuda},
        {{"version", "--help=1"}, 0, "", ComoDe({"version"})},
        {{"status", "-H"}, 1, "erro: Não encontrado\n      O projeto \"-H\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
    }},
    // version: reads nothing from its arguments.
    {"version", {
        {{"version"}, 0, "", ComoDe({"version"})},
        {{"version", "extra", "--bogus"}, 0, "", ComoDe({"version"})},
        {{"version", "--json"}, 0, "", ComoDe({"version", "--json"})},
        {{"version", "x", "--json"}, 0, "", ComoDe({"version", "--json"})},
    }},
    // access: "revoke" refuses to ask without a terminal; roles are checked by the platform.
    {"access", {
        {{"access"}, 2, "tarv access: diga o que fazer e com quem: `tarv access <get|grant|update|revoke> <id>`\n\n"},
        {{"access", "get"}, 2, "tarv access: diga o que fazer e com quem: `tarv access <get|grant|update|revoke> <id>`\n\n"},
        {{"access", "--json", "get"}, 2, "tarv access: diga o que fazer e com quem: `tarv access <get|grant|update|revoke> <id>`\n\n"},
        {{"access", "frob", "usr-ana"}, 2, "tarv access: subcomando desconhecido: \"frob\"\n\n"},
        {{"access", "grant", "usr-ana"}, 2, "tarv access: grant precisa de --role\n\n"},
        {{"access", "update", "usr-ana"}, 2, "tarv access: update precisa de --role\n\n"},
        {{"access", "grant", "usr-ana", "--role"}, 2, "tarv access: --role precisa de um valor\n\n"},
        {{"access", "grant", "usr-ana", "--role", "viewer", "--project"}, 2, "tarv access: --project precisa de um valor\n\n"},
        {{"access", "update", "usr-ana", "--project"}, 2, "tarv access: --project precisa de um valor\n\n"},
        {{"access", "grant", "usr-ana", "--bogus", "--role", "viewer"}, 2, "tarv access: argumento desconhecido: \"--bogus\"\n\n"},
        {{"access", "grant", "usr-ana", "--role=viewer"}, 2, "tarv access: argumento desconhecido: \"--role=viewer\"\n\n"},
        {{"access", "grant", "usr-ana", "extra", "--role", "viewer"}, 2, "tarv access: argumento desconhecido: \"extra\"\n\n"},
        {{"access", "grant", "usr-ana", "--project", "prj-loja"}, 2, "tarv access: grant precisa de --role\n\n"},
        {{"access", "grant", "usr-ninguem", "--role", "rei"}, 1, "erro: Não encontrado\n      A pessoa \"usr-ninguem\" não existe nesta organização.\n\n      código: USUARIO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"access", "update", "usr-ana", "--role", "rei"}, 1, "erro: A entrada tem campos inválidos\n      · role: use admin, operator ou member\n\n      código: ENTRADA_INVALIDA · requisição: req_N\n", ""},
        {{"access", "grant", "usr-ninguem", "--role", "viewer", "--json"}, 1, "erro: Não encontrado\n      A pessoa \"usr-ninguem\" não existe nesta organização.\n\n      código: USUARIO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"access", "revoke", "usr-ana"}, 2, "tarv access: revogar sem terminal exige --yes\n\n"},
        {{"access", "revoke", "usr-ana", "--force"}, 2, "tarv access: argumento desconhecido: \"--force\"\n\n"},
        {{"access", "revoke", "usr-ana", "--yes", "--json", "--yes", "x"}, 2, "tarv access: argumento desconhecido: \"x\"\n\n"},
        {{"access", "revoke", "usr-ninguem", "--yes"}, 1, "erro: Não encontrado\n      A pessoa \"usr-ninguem\" não existe nesta organização.\n\n      código: USUARIO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"access", "get", "usr-ana", "extra"}, 0, "", "usr-ana  admin\naviso:  aceito pelo servidor de e-mail\n"},
        {{"access", "resend-notification", "usr-ninguem"}, 1, "erro: Não encontrado\n      A pessoa \"usr-ninguem\" não existe nesta organização.\n\n      código: USUARIO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"access", "get", "."}, 2, "tarv access: identificador inválido: \".\"\n\n"},
        {{"access", "get", "usr-ninguem", "--json"}, 1, "erro: Não encontrado\n      A pessoa \"usr-ninguem\" não existe nesta organização.\n\n      código: USUARIO_NAO_ENCONTRADO · requisição: req_N\n", ""},
    }},
    // api: the words are checked before anything is sent; the credential's header and another
    // origin are refused as usage errors too.
    {"api", {
        {{"api"}, 2, "tarv api: diga o caminho: `tarv api <caminho>`\n\n"},
        {{"api", "--silent"}, 2, "tarv api: diga o caminho: `tarv api <caminho>`\n\n"},
        {{"api", "/a", "/b"}, 2, "tarv api: argumento desconhecido: \"/b\"\n\n"},
        {{"api", "/a", "--bogus"}, 2, "tarv api: argumento desconhecido: \"--bogus\"\n\n"},
        {{"api", "/a", "--json"}, 2, "tarv api: argumento desconhecido: \"--json\"\n\n"},
        {{"api", "/a", "-X"}, 2, "tarv api: -X precisa de um valor\n\n"},
        {{"api", "/a", "-X", "GE T"}, 2, "tarv api: -X: método inválido: \"GE T\"\n\n"},
        {{"api", "/a", "-X", ""}, 2, "tarv api: -X: método inválido: \"\"\n\n"},
        {{"api", "/a", "-f", "chave"}, 2, "tarv api: -f precisa de chave=valor, e veio \"chave\"\n\n"},
        {{"api", "/a", "-F", "=valor"}, 2, "tarv api: -F precisa de chave=valor, e veio \"=valor\"\n\n"},
        {{"api", "/a", "-H", "Sem dois pontos"}, 2, "tarv api: -H precisa de 'Nome: valor', e veio \"Sem dois pontos\"\n\n"},
        {{"api", "/a", "-H", ": x"}, 2, "tarv api: -H precisa de 'Nome: valor', e veio \": x\"\n\n"},
        {{"api", "/a", "-H", " \t: x"}, 2, "tarv api: -H precisa de 'Nome: valor', e veio \" \\t: x\"\n\n"},
        {{"api", "/a", "-H", "X\x01Y: v"}, 2, "tarv api: -H: nome de cabeçalho inválido \"X\\x01Y\"\n\n"},
        {{"api", "/a", "-H", "X Y: v"}, 2, "tarv api: -H: nome de cabeçalho inválido \"X Y\"\n\n"},
        {{"api", "/a", "-H", "Cabeça: v"}, 2, "tarv api: -H: nome de cabeçalho inválido \"Cabeça\"\n\n"},
        {{"api", "/organizations", "-H", "X-Y_Z.~!#$%&'*+^`|: v"}, 0, "", ComoDe({"api", "/organizations"})},
        {{"api", "/organizations", "-H", "authorization: Bearer outro"}, 2, "tarv api: -H: o cabeçalho Authorization é o da credencial em uso e não se troca\n\n"},
        {{"api", "http://127.0.0.1:1/x"}, 2, "tarv api: http://127.0.0.1:1 não é a origem da API: a credencial não sai para outra origem, e nada foi enviado\n\n"},
        {{"api", "/a", "--paginate", "-X", "POST"}, 2, "tarv api: --paginate só segue listas lidas com GET, e o método é POST\n\n"},
        {{"api", "/a", "--paginate", "-f", "k=v"}, 2, "tarv api: --paginate só segue listas lidas com GET, e o método é POST\n\n"},
        {{"api", "/a", "--input", "-", "-f", "k=v"}, 2, "tarv api: --input não vai junto com -f ou -F\n\n"},
        {{"api", "/a", "-i", "--jq", "."}, 2, "tarv api: -i não vai junto com --jq: o filtro lê só o corpo\n\n"},
        {{"api", "/a", "--paginate", "-i"}, 2, "tarv api: -i não vai junto com --paginate: as páginas saem como um objeto só\n\n"},
        {{"api", "/a", "--jq"}, 2, "tarv api: --jq precisa de um valor\n\n"},
        {{"api", "/organizations", "--jq", ".items[].id"}, 0, "", "org-acme\norg-boreal\n"},
        {{"api", "/organizations", "--jq=.items | length", "-f", "k=1", "-X", "get"}, 0, "", "2\n"},
        {{"api", "/organizations", "-H", "X-Livre:"}, 0, "", ComoDe({"api", "/organizations"})},
    }},
    // artifacts: the first word is the service, whatever it looks like.
    {"artifacts", {
        {{"artifacts"}, 2, "tarv artifacts: diga qual serviço: `tarv artifacts <serviço>`\n\n"},
        {{"artifacts", "--json"}, 2, "tarv artifacts: diga qual serviço: `tarv artifacts <serviço>`\n\n"},
        {{"artifacts", "svc-ninguem", "extra"}, 1, "erro: Não encontrado\n      O serviço \"svc-ninguem\" não existe nesta organização.\n\n      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"artifacts", "--bogus"}, 1, "erro: Não encontrado\n      O serviço \"--bogus\" não existe nesta organização.\n\n      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"artifacts", "svc-site", "--json"}, 0, "", "[]\n"},
    }},
    // auth: `--json` is not one of its words; a word after `--token` is taken for the token.
    {"auth", {
        {{"auth"}, 2, "tarv auth: diga o que fazer: login, status, logout ou profiles\n\n"},
        {{"auth", "frob"}, 2, "tarv auth: subcomando desconhecido: \"frob\"\n\n"},
        // A profile is named among any command's words; its name is checked before anything is read.
        {{"auth", "status", "--profile"}, 2, "tarv auth: --profile precisa do nome de um perfil\n\n"},
        {{"auth", "--profile", "Prod", "status"}, 2, "tarv auth: perfil inválido \"Prod\" (de --profile): o nome de um perfil tem de 1 a 32 caracteres entre a-z, 0-9, - e _,\n      e começa por letra ou dígito\n\n"},
        {{"auth", "login", "--token", "--profile=../x"}, 2, "tarv auth: perfil inválido \"../x\" (de --profile): o nome de um perfil tem de 1 a 32 caracteres entre a-z, 0-9, - e _,\n      e começa por letra ou dígito\n\n"},
        {{"auth", "status", "--profile", "nenhum"}, 1, "erro: o perfil \"nenhum\" não existe (de --profile).\n      Crie-o entrando nele: `tarv auth login --profile nenhum`.\n", ""},
        {{"auth", "logout", "--profile", "nenhum"}, 1, "erro: o perfil \"nenhum\" não existe (de --profile).\n      Crie-o entrando nele: `tarv auth login --profile nenhum`.\n", ""},
        {{"auth", "--json"}, 2, "tarv auth: subcomando desconhecido: \"--json\"\n\n"},
        {{"auth", "login", "--api"}, 2, "tarv auth: --api precisa do endereço\n\n"},
        {{"auth", "login", "--email"}, 2, "tarv auth: --email precisa do seu e-mail\n\n"},
        {{"auth", "login", "--token=abc"}, 2, "tarv auth: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `echo \"$TOKEN\" | tarv auth login --token`.\n\n"},
        {{"auth", "login", "--api", "--token", "s3cr3t"}, 2, "tarv auth: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `echo \"$TOKEN\" | tarv auth login --token`.\n\n"},
        {{"auth", "login", "--token", "abc"}, 2, "tarv auth: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `echo \"$TOKEN\" | tarv auth login --token`.\n\n"},
        {{"auth", "login", "--issuer", "x"}, 2, "tarv auth: `--issuer` não existe mais, e você não precisa dele.\n      Rode `tarv auth login` e informe só o seu e-mail: o Tarv descobre\n      o provedor de identidade por dentro, como o console sempre fez.\n\n"},
        {{"auth", "login", "--issuer=x"}, 2, "tarv auth: `--issuer` não existe mais, e você não precisa dele.\n      Rode `tarv auth login` e informe só o seu e-mail: o Tarv descobre\n      o provedor de identidade por dentro, como o console sempre fez.\n\n"},
        {{"auth", "login", "--bogus"}, 2, "tarv auth: argumento desconhecido: \"--bogus\"\n\n"},
        {{"auth", "login", "--api", "ftp://x"}, 2, "tarv auth: --api: \"ftp://x\" não é um endereço http ou https\n\n"},
        {{"auth", "login", "--api=http://x"}, 2, "tarv auth: argumento desconhecido: \"--api=http://x\"\n\n"},
        {{"auth", "login", "--token", "--json"}, 2, "tarv auth: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `echo \"$TOKEN\" | tarv auth login --token`.\n\n"},
        {{"auth", "login", "--email", "--token"}, 0, "TARV_TOKEN está definida: ela tem precedência e não é gravada.\nGravando apenas o endereço da API.\n", "API:          <raiz>/api/v1\ncredencial:   válida (variável TARV_TOKEN)\norganizações: 2\nem escopo:    Acme Comércio (org-acme, papel owner)\n", {"TARV_CONFIG=<home>/gravada.json"}},
        {{"auth", "login", "--api", "ftp://x", "--bogus"}, 2, "tarv auth: argumento desconhecido: \"--bogus\"\n\n"},
        {{"auth", "login", "--api", "notaurl"}, 2, "tarv auth: --api: \"notaurl\" não é um endereço http ou https\n\n"},
        {{"auth", "status", "extra"}, 0, "", "API:          <raiz>/api/v1\ncredencial:   válida (variável TARV_TOKEN)\norganizações: 2\nem escopo:    Acme Comércio (org-acme, papel owner)\n"},
        {{"auth", "status", "--bogus"}, 1, "erro: nenhuma credencial configurada.\n      Rode `tarv auth login`, ou defina TARV_TOKEN.\n", "", {"TARV_TOKEN", "TARV_CONFIG=<home>/vazia.json"}},
    }},
    // deploy: a stray last word is a flag lacking its value, before its name is checked.
    {"deploy", {
        {{"deploy"}, 2, "tarv deploy: diga qual serviço: `tarv deploy <serviço>`\n\n"},
        {{"deploy", "--json"}, 2, "tarv deploy: diga qual serviço: `tarv deploy <serviço>`\n\n"},
        {{"deploy", "svc-api", "--ref"}, 2, "tarv deploy: --ref precisa de um valor\n\n"},
        {{"deploy", "svc-api", "--branch"}, 2, "tarv deploy: --branch precisa de um valor\n\n"},
        {{"deploy", "svc-api", "--subdir"}, 2, "tarv deploy: --subdir precisa de um valor\n\n"},
        {{"deploy", "svc-api", "--reason"}, 2, "tarv deploy: --reason precisa de um valor\n\n"},
        {{"deploy", "svc-api", "--timeout"}, 2, "tarv deploy: --timeout precisa de um valor\n\n"},
        {{"deploy", "svc-api", "extra"}, 2, "tarv deploy: extra precisa de um valor\n\n"},
        {{"deploy", "svc-api", "--bogus", "x"}, 2, "tarv deploy: argumento desconhecido: \"--bogus\"\n\n"},
        {{"deploy", "svc-api", "--ref=main"}, 2, "tarv deploy: --ref=main precisa de um valor\n\n"},
        {{"deploy", "svc-api", "--repo", "dono/repo"}, 2, "tarv deploy: --repo não existe na publicação: o repositório é da origem do projeto.\n      Para trocá-lo, use `tarv source set <projeto> --repo dono/repo`;\n      para publicar de outro repositório, crie outro projeto.\n      A publicação só ajusta a referência (--ref) e a pasta (--subdir).\n\n"},
        {{"deploy", "svc-api", "--repo"}, 2, "tarv deploy: --repo não existe na publicação: o repositório é da origem do projeto.\n      Para trocá-lo, use `tarv source set <projeto> --repo …`;\n      para publicar de outro repositório, crie outro projeto.\n      A publicação só ajusta a referência (--ref) e a pasta (--subdir).\n\n"},
        {{"deploy", "svc-api", "--image", "x"}, 2, "tarv deploy: --image não existe na publicação: o repositório é da origem do projeto.\n      Para trocá-lo, use `tarv source set <projeto> --repo …`;\n      para publicar de outro repositório, crie outro projeto.\n      A publicação só ajusta a referência (--ref) e a pasta (--subdir).\n\n"},
        {{"deploy", "svc-api", "--repo", "-x"}, 2, "tarv deploy: --repo não existe na publicação: o repositório é da origem do projeto.\n      Para trocá-lo, use `tarv source set <projeto> --repo …`;\n      para publicar de outro repositório, crie outro projeto.\n      A publicação só ajusta a referência (--ref) e a pasta (--subdir).\n\n"},
        {{"deploy", "svc-api", "--repo", " "}, 2, "tarv deploy: --repo não existe na publicação: o repositório é da origem do projeto.\n      Para trocá-lo, use `tarv source set <projeto> --repo …`;\n      para publicar de outro repositório, crie outro projeto.\n      A publicação só ajusta a referência (--ref) e a pasta (--subdir).\n\n"},
        {{"deploy", "svc-api", "--timeout", "soon"}, 2, "tarv deploy: --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"soon\"\n\n"},
        {{"deploy", "svc-api", "--timeout", "90"}, 2, "tarv deploy: --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"90\"\n\n"},
        {{"deploy", "svc-api", "--timeout", "-5s"}, 2, "tarv deploy: --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"-5s\"\n\n"},
        {{"deploy", "svc-api", "--detach", "--ref"}, 2, "tarv deploy: --ref precisa de um valor\n\n"},
        {{"deploy", "svc-api", "--ref", "x", "--repo", "y"}, 2, "tarv deploy: --repo não existe na publicação: o repositório é da origem do projeto.\n      Para trocá-lo, use `tarv source set <projeto> --repo y`;\n      para publicar de outro repositório, crie outro projeto.\n      A publicação só ajusta a referência (--ref) e a pasta (--subdir).\n\n"},
        {{"deploy", "svc-api", "--ref", "--json"}, 2, "tarv deploy: --ref precisa de um valor\n\n"},
        {{"deploy", "--ref", "main"}, 2, "tarv deploy: main precisa de um valor\n\n"},
        {{"deploy", "svc-api", "--detach", "--detach", "--bogus", "x"}, 2, "tarv deploy: argumento desconhecido: \"--bogus\"\n\n"},
        {{"deploy", "svc-ninguem", "--detach", "--timeout", "1h", "--ref", "main"}, 1, "erro: Não encontrado\n      O serviço \"svc-ninguem\" não existe nesta organização.\n\n      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"deploy", "svc-ninguem", "--json"}, 1, "erro: Não encontrado\n      O serviço \"svc-ninguem\" não existe nesta organização.\n\n      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"deploy", "svc-api", "--ref", "main", "--timeout", "0"}, 2, "tarv deploy: --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"0\"\n\n"},
    }},
    // environments: the name is checked before the value; preview before the project.
    {"environments", {
        {{"environments"}, 2, "tarv environments: environments precisa de um subcomando: list, create, get ou route\n\n"},
        {{"environments", "--json"}, 2, "tarv environments: environments precisa de um subcomando: list, create, get ou route\n\n"},
        {{"environments", "frob"}, 2, "tarv environments: subcomando desconhecido: \"frob\"\n\n"},
        {{"environments", "list"}, 2, "tarv environments: environments list precisa do identificador do projeto\n\n"},
        {{"environments", "get"}, 2, "tarv environments: environments get precisa do identificador do ambiente\n\n"},
        {{"environments", "route"}, 2, "tarv environments: environments route precisa do identificador do ambiente\n\n"},
        {{"environments", "create"}, 2, "tarv environments: environments create precisa do nome do ambiente\n\n"},
        {{"environments", "create", "qa"}, 2, "tarv environments: --project é obrigatório: o ambiente nasce dentro de um projeto\n\n"},
        {{"environments", "create", "qa", "--kind"}, 2, "tarv environments: --kind precisa de um valor\n\n"},
        {{"environments", "create", "qa", "--project"}, 2, "tarv environments: --project precisa de um valor\n\n"},
        {{"environments", "create", "qa", "--bogus", "x"}, 2, "tarv environments: argumento desconhecido: \"--bogus\"\n\n"},
        {{"environments", "create", "qa", "--project=prj-loja"}, 2, "tarv environments: argumento desconhecido: \"--project=prj-loja\"\n\n"},
        {{"environments", "create", "qa", "--kind", "preview", "--project", "prj-loja"}, 2, "tarv environments: ambiente de preview nasce de um pull request na origem do projeto, não deste comando\n\n"},
        {{"environments", "create", "qa", "--kind", "preview"}, 2, "tarv environments: ambiente de preview nasce de um pull request na origem do projeto, não deste comando\n\n"},
        {{"environments", "create", "qa", "--project", " "}, 2, "tarv environments: --project é obrigatório: o ambiente nasce dentro de um projeto\n\n"},
        {{"environments", "create", "qa", "--kind", "galaxy", "--project", "prj-ninguem"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"environments", "create", "qa", "--kind", "galaxy", "--project", "prj-loja"}, 1, "erro: A entrada tem campos inválidos\n      · kind: use development, staging ou production\n\n      código: ENTRADA_INVALIDA · requisição: req_N\n", ""},
        {{"environments", "create", "--project", "prj-loja"}, 2, "tarv environments: argumento desconhecido: \"prj-loja\"\n\n"},
        {{"environments", "create", "qa", "--project", "prj-loja", "--kind"}, 2, "tarv environments: --kind precisa de um valor\n\n"},
        {{"environments", "list", "prj-loja", "extra"}, 0, "", "env-loja-prod\tproduction\tproduction\tativo\nenv-loja-stg\tstaging\tstaging\tativo\n"},
        {{"environments", "get", "env-ninguem"}, 1, "erro: Não encontrado\n      O ambiente \"env-ninguem\" não existe nesta organização.\n\n      código: AMBIENTE_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"environments", "route", "env-ninguem", "--json"}, 1, "erro: Não encontrado\n      O ambiente \"env-ninguem\" não existe nesta organização.\n\n      código: AMBIENTE_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"environments", "list", "prj-ninguem", "--bogus"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
    }},
    // logs: the last positional wins; `--follow` is refused for the application's output.
    {"logs", {
        {{"logs"}, 2, "tarv logs: diga de onde: `tarv logs <deployment>` ou `tarv logs --project <id>`\n\n"},
        {{"logs", "--json"}, 2, "tarv logs: diga de onde: `tarv logs <deployment>` ou `tarv logs --project <id>`\n\n"},
        {{"logs", "--since"}, 2, "tarv logs: --since precisa do identificador do evento\n\n"},
        {{"logs", "dep-api-3", "--since"}, 2, "tarv logs: --since precisa do identificador do evento\n\n"},
        {{"logs", "--project"}, 2, "tarv logs: --project precisa do identificador\n\n"},
        {{"logs", "--bogus"}, 2, "tarv logs: argumento desconhecido: \"--bogus\"\n\n"},
        {{"logs", "-f"}, 2, "tarv logs: argumento desconhecido: \"-f\"\n\n"},
        {{"logs", "--follow"}, 2, "tarv logs: diga de onde: `tarv logs <deployment>` ou `tarv logs --project <id>`\n\n"},
        {{"logs", "--build", "--json"}, 2, "tarv logs: diga de onde: `tarv logs <deployment>` ou `tarv logs --project <id>`\n\n"},
        {{"logs", "--project", "prj-loja", "--follow"}, 2, "tarv logs: a saída da aplicação não tem fluxo ao vivo; `--follow` só vale para a publicação\n\n"},
        {{"logs", "--since=x", "dep-api-3"}, 2, "tarv logs: argumento desconhecido: \"--since=x\"\n\n"},
        {{"logs", "--project", "prj-ninguem"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"logs", "dep-ninguem", "dep-outro"}, 1, "erro: Não encontrado\n      A publicação \"dep-outro\" não existe nesta organização.\n\n      código: PUBLICACAO_NAO_ENCONTRADA · requisição: req_N\n", ""},
        {{"logs", "--project", "prj-ninguem", "dep-api-3", "--follow"}, 2, "tarv logs: a saída da aplicação não tem fluxo ao vivo; `--follow` só vale para a publicação\n\n"},
        {{"logs", "dep-api-3", "--project"}, 2, "tarv logs: --project precisa do identificador\n\n"},
        {{"logs", "dep-ninguem", "--since", "c1", "--build"}, 1, "erro: Não encontrado\n      A publicação \"dep-ninguem\" não existe nesta organização.\n\n      código: PUBLICACAO_NAO_ENCONTRADA · requisição: req_N\n", ""},
    }},
    // orgs: extra words are ignored.
    {"orgs", {
        {{"orgs", "frob"}, 2, "tarv orgs: subcomando desconhecido: \"frob\"\n\n"},
        {{"orgs", "use"}, 2, "tarv orgs: diga qual organização: `tarv orgs use <id>`\n\n"},
        {{"orgs", "--json", "use"}, 2, "tarv orgs: diga qual organização: `tarv orgs use <id>`\n\n"},
        {{"orgs", "use", "org-ninguem"}, 1, "erro: você não participa de \"org-ninguem\".\n      Rode `tarv orgs list` para ver as suas.\n", ""},
        {{"orgs", "current", "extra"}, 0, "", "org-acme\n"},
        {{"orgs", "current", "--json"}, 0, "", "{\n  \"id\": \"org-acme\",\n  \"name\": \"\"\n}\n"},
        {{"orgs", "list", "--bogus"}, 0, "", "   ID          NOME           PAPEL      ESTADO\n*  org-acme    Acme Comércio  owner      active\n   org-boreal  Boreal Dados   developer  active\n"},
    }},
    // projects: create checks the name before the value; delete confirms after reading the
    // project.
    {"projects", {
        {{"projects", "frob"}, 2, "tarv projects: subcomando desconhecido: \"frob\"\n\n"},
        // --jq is taken out wherever it is, like --json, and needs its program.
        {{"projects", "list", "--jq"}, 2, "tarv projects: --jq precisa de um valor\n\n"},
        {{"projects", "--jq", "length"}, 0, "", "3\n"},
        {{"projects", "get", "--jq", ".name", "prj-loja"}, 0, "", "loja\n"},
        {{"projects", "create"}, 2, "tarv projects: diga o nome: `tarv projects create <nome>`\n\n"},
        {{"projects", "get"}, 2, "tarv projects: diga qual projeto: `tarv projects get <id>`\n\n"},
        {{"projects", "delete"}, 2, "tarv projects: diga qual projeto: `tarv projects delete <projeto>`\n\n"},
        {{"projects", "delete", "--yes"}, 2, "tarv projects: diga qual projeto: `tarv projects delete <projeto>`\n\n"},
        {{"projects", "--json", "delete"}, 2, "tarv projects: diga qual projeto: `tarv projects delete <projeto>`\n\n"},
        {{"projects", "create", "x", "--display-name"}, 2, "tarv projects: --display-name precisa de um valor\n\n"},
        {{"projects", "create", "x", "--description"}, 2, "tarv projects: --description precisa de um valor\n\n"},
        {{"projects", "create", "x", "--hostname"}, 2, "tarv projects: --hostname precisa de um valor\n\n"},
        {{"projects", "create", "x", "--bogus"}, 2, "tarv projects: argumento desconhecido: \"--bogus\"\n\n"},
        {{"projects", "create", "x", "--display-name=X"}, 2, "tarv projects: argumento desconhecido: \"--display-name=X\"\n\n"},
        {{"projects", "create", "x", "--bogus", "--display-name"}, 2, "tarv projects: argumento desconhecido: \"--bogus\"\n\n"},
        {{"projects", "create", "x", "--description", "d", "extra"}, 2, "tarv projects: argumento desconhecido: \"extra\"\n\n"},
        {{"projects", "delete", "prj-loja", "--reason"}, 2, "tarv projects: --reason precisa de um texto\n\n"},
        {{"projects", "delete", "prj-loja", "--timeout"}, 2, "tarv projects: --timeout precisa de um valor\n\n"},
        {{"projects", "delete", "prj-loja", "--timeout", "1x"}, 2, "tarv projects: --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"1x\"\n\n"},
        {{"projects", "delete", "prj-loja", "--bogus"}, 2, "tarv projects: argumento desconhecido: \"--bogus\"\n\n"},
        {{"projects", "delete", "prj-loja", "--reason", "--yes"}, 2, "tarv projects: excluir \"loja\" pede confirmação, e a entrada não é um terminal.\n      Num script, confirme explicitamente com --yes.\n\n"},
        {{"projects", "delete", "prj-loja"}, 2, "tarv projects: excluir \"loja\" pede confirmação, e a entrada não é um terminal.\n      Num script, confirme explicitamente com --yes.\n\n"},
        {{"projects", "delete", "prj-ninguem", "--yes"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"projects", "delete", "prj-loja", "--detach", "--reason", "r", "--timeout", "10m", "--bogus"}, 2, "tarv projects: argumento desconhecido: \"--bogus\"\n\n"},
        {{"projects", "get", "prj-ninguem", "extra"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"projects", "get", "."}, 2, "tarv projects: identificador inválido: \".\"\n\n"},
        {{"projects", "get", "..", "--json"}, 2, "tarv projects: identificador inválido: \"..\"\n\n"},
        {{"projects", "get", "prj-loja", "extra"}, 0, "", "prj-loja  loja\n\nAMBIENTE       NOME        TIPO        ESTADO  SERVIÇOS\nenv-loja-prod  production  production  ativo   2\nenv-loja-stg   staging     staging     ativo   2\n"},
    }},
    // promote: like deploy, a stray last word lacks its value.
    {"promote", {
        {{"promote"}, 2, "tarv promote: diga o serviço de destino: `tarv promote <serviço> --from <serviço>`\n\n"},
        {{"promote", "--json"}, 2, "tarv promote: diga o serviço de destino: `tarv promote <serviço> --from <serviço>`\n\n"},
        {{"promote", "svc-api"}, 2, "tarv promote: diga de onde vem a versão: `--from <serviço>`, `--release <id>` ou `--artifact <id>`\n\n"},
        {{"promote", "svc-api", "--from"}, 2, "tarv promote: --from precisa de um valor\n\n"},
        {{"promote", "svc-api", "--release"}, 2, "tarv promote: --release precisa de um valor\n\n"},
        {{"promote", "svc-api", "--artifact"}, 2, "tarv promote: --artifact precisa de um valor\n\n"},
        {{"promote", "svc-api", "--timeout"}, 2, "tarv promote: --timeout precisa de um valor\n\n"},
        {{"promote", "svc-api", "--bogus", "x"}, 2, "tarv promote: argumento desconhecido: \"--bogus\"\n\n"},
        {{"promote", "svc-api", "extra"}, 2, "tarv promote: extra precisa de um valor\n\n"},
        {{"promote", "svc-api", "--detach"}, 2, "tarv promote: diga de onde vem a versão: `--from <serviço>`, `--release <id>` ou `--artifact <id>`\n\n"},
        {{"promote", "svc-api", "--from", "svc-site", "--timeout", "never"}, 2, "tarv promote: --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"never\"\n\n"},
        {{"promote", "svc-api", "--from=svc-site"}, 2, "tarv promote: --from=svc-site precisa de um valor\n\n"},
        {{"promote", "svc-api", "--repo", "x"}, 2, "tarv promote: argumento desconhecido: \"--repo\"\n\n"},
        {{"promote", "svc-api", "--release", "rel-ninguem"}, 1, "erro: Não encontrado\n      A release \"rel-ninguem\" não existe nesta organização.\n\n      código: RELEASE_NAO_ENCONTRADA · requisição: req_N\n", ""},
        {{"promote", "svc-api", "--from", "svc-api", "--json", "--detach", "--artifact"}, 2, "tarv promote: --artifact precisa de um valor\n\n"},
        {{"promote", "svc-api", "--artifact", "art-ninguem", "--detach"}, 1, "promovendo art-ninguem → svc-api\n  nada será reconstruído: sobe exatamente a versão já verificada\nerro: Não encontrado\n      O artefato \"art-ninguem\" não existe nesta organização.\n\n      código: ARTEFATO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"promote", "svc-api", "--from", "svc-ninguem"}, 1, "erro: Não encontrado\n      O serviço \"svc-ninguem\" não existe nesta organização.\n\n      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n", ""},
    }},
    // releases: `--get` counts only in first place, and is checked after the client is built.
    {"releases", {
        {{"releases"}, 2, "tarv releases: diga qual serviço: `tarv releases <serviço>`\n\n"},
        {{"releases", "--json"}, 2, "tarv releases: diga qual serviço: `tarv releases <serviço>`\n\n"},
        {{"releases", "--get"}, 2, "tarv releases: --get precisa do identificador da release\n\n"},
        {{"releases", "--json", "--get"}, 2, "tarv releases: --get precisa do identificador da release\n\n"},
        {{"releases", "--get", "--json"}, 2, "tarv releases: --get precisa do identificador da release\n\n"},
        {{"releases", "--get", "rel-ninguem"}, 1, "erro: Não encontrado\n      A release \"rel-ninguem\" não existe nesta organização.\n\n      código: RELEASE_NAO_ENCONTRADA · requisição: req_N\n", ""},
        {{"releases", "--get=rel-api-1"}, 1, "erro: Não encontrado\n      O serviço \"--get=rel-api-1\" não existe nesta organização.\n\n      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"releases", "svc-ninguem", "--get"}, 1, "erro: Não encontrado\n      O serviço \"svc-ninguem\" não existe nesta organização.\n\n      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"releases", "svc-site", "extra"}, 0, "nenhuma release: este serviço ainda não publicou nada.\n", ""},
    }},
    // security: its unknown option is named without quotes; the last positional wins.
    {"security", {
        {{"security"}, 2, "tarv security: diga qual serviço: `tarv security <serviço>`\n\n"},
        {{"security", "--findings"}, 2, "tarv security: diga qual serviço: `tarv security <serviço>`\n\n"},
        {{"security", "svc-api", "--severity"}, 2, "tarv security: --severity precisa de um valor\n\n"},
        {{"security", "svc-api", "--limit"}, 2, "tarv security: --limit precisa de um valor\n\n"},
        {{"security", "svc-api", "--cursor"}, 2, "tarv security: --cursor precisa de um valor\n\n"},
        {{"security", "svc-api", "--bogus"}, 2, "tarv security: opção desconhecida: --bogus\n\n"},
        {{"security", "svc-api", "-x"}, 2, "tarv security: opção desconhecida: -x\n\n"},
        {{"security", "--severity", "critical"}, 2, "tarv security: diga qual serviço: `tarv security <serviço>`\n\n"},
        {{"security", "svc-api", "--findings", "--severity", "catastrophic"}, 1, "erro: A entrada tem campos inválidos\n      · severity: use critical, high, medium, low ou unknown\n\n      código: ENTRADA_INVALIDA · requisição: req_N\n", ""},
        {{"security", "svc-api", "--findings", "--limit", "abc"}, 1, "erro: A entrada tem campos inválidos\n      · limit: use um número de 1 a 200\n\n      código: ENTRADA_INVALIDA · requisição: req_N\n", ""},
        {{"security", "svc-api", "--severity=high"}, 2, "tarv security: opção desconhecida: --severity=high\n\n"},
        {{"security", "svc-ninguem", "svc-outro"}, 1, "erro: Não encontrado\n      O serviço \"svc-outro\" não existe nesta organização.\n\n      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"security", "--json"}, 2, "tarv security: diga qual serviço: `tarv security <serviço>`\n\n"},
        {{"security", "svc-site"}, 3, "nenhuma análise deste artefato.\neste serviço não tem publicação ativa.\na análise de vulnerabilidades não concluiu; não há o que afirmar sobre esta imagem\n", ""},
        {{"security", "svc-api", "--findings", "--severity", "critical", "--limit", "1"}, 0, "", "VULNERABILIDADE  SEVERIDADE  PACOTE   INSTALADA         CORREÇÃO          ONDE\nCVE-2024-2511    critical    openssl  3.0.11-1~deb12u2  3.0.13-1~deb12u1  node:20-slim (debian 12.5)\n"},
    }},
    // services: create reads flags in pairs, so a value is missing before a name is unknown.
    {"services", {
        {{"services", "frob"}, 2, "tarv services: subcomando desconhecido: \"frob\"\n\n"},
        {{"services", "create"}, 2, "tarv services: diga o nome: `tarv services create <nome> --env <id>`\n\n"},
        {{"services", "get"}, 2, "tarv services: diga qual serviço: `tarv services get <id>`\n\n"},
        {{"services", "list", "--env"}, 2, "tarv services: --env precisa do identificador do ambiente\n\n"},
        {{"services", "list", "--bogus"}, 2, "tarv services: argumento desconhecido: \"--bogus\"\n\n"},
        {{"services", "list", "--bogus", "x"}, 2, "tarv services: argumento desconhecido: \"--bogus\"\n\n"},
        {{"services", "list", "--env", "env-loja-prod", "--env"}, 2, "tarv services: --env precisa do identificador do ambiente\n\n"},
        {{"services", "create", "web"}, 2, "tarv services: --env é obrigatório: o serviço nasce dentro de um ambiente\n\n"},
        {{"services", "create", "web", "--env"}, 2, "tarv services: --env precisa de um valor\n\n"},
        {{"services", "create", "web", "--type"}, 2, "tarv services: --type precisa de um valor\n\n"},
        {{"services", "create", "web", "--subdir"}, 2, "tarv services: --subdir precisa de um valor\n\n"},
        {{"services", "create", "web", "--repo", "x"}, 2, "tarv services: --repo saiu: o repositório é do PROJETO, não do serviço.\n      Configure com `tarv source set <projeto> --repo …`.\n      Para publicar de outro repositório, crie outro projeto.\n\n"},
        {{"services", "create", "web", "--image", "x"}, 2, "tarv services: --image saiu: o repositório é do PROJETO, não do serviço.\n      Configure com `tarv source set <projeto> --repo …`.\n      Para publicar de outro repositório, crie outro projeto.\n\n"},
        {{"services", "create", "web", "--branch", "x"}, 2, "tarv services: --branch saiu: o repositório é do PROJETO, não do serviço.\n      Configure com `tarv source set <projeto> --repo …`.\n      Para publicar de outro repositório, crie outro projeto.\n\n"},
        {{"services", "create", "web", "--repo"}, 2, "tarv services: --repo precisa de um valor\n\n"},
        {{"services", "create", "web", "--bogus", "x"}, 2, "tarv services: argumento desconhecido: \"--bogus\"\n\n"},
        {{"services", "create", "web", "--bogus"}, 2, "tarv services: --bogus precisa de um valor\n\n"},
        {{"services", "create", "web", "--env", " "}, 2, "tarv services: --env é obrigatório: o serviço nasce dentro de um ambiente\n\n"},
        {{"services", "create", "web", "--env=env-loja-prod"}, 2, "tarv services: --env=env-loja-prod precisa de um valor\n\n"},
        {{"services", "create", "web", "--type", "lambda", "--env", "env-ninguem"}, 1, "erro: Não encontrado\n      O ambiente \"env-ninguem\" não existe nesta organização.\n\n      código: AMBIENTE_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"services", "create", "web", "--type", "lambda", "--env", "env-loja-prod"}, 1, "erro: A entrada tem campos inválidos\n      · type: use web, private_service, worker ou scheduled_job\n\n      código: ENTRADA_INVALIDA · requisição: req_N\n", ""},
        {{"services", "list", "--env", "env-loja-stg", "extra"}, 2, "tarv services: argumento desconhecido: \"extra\"\n\n"},
        {{"services", "list", "--env", "env-ninguem"}, 0, "nenhum serviço ainda. Rode `tarv services create <nome> --env <id>`.\n", ""},
        {{"services", "get", "svc-ninguem", "extra"}, 1, "erro: Não encontrado\n      O serviço \"svc-ninguem\" não existe nesta organização.\n\n      código: SERVICO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"services", "--json", "frob"}, 2, "tarv services: subcomando desconhecido: \"frob\"\n\n"},
        {{"services", "list", "--env=x"}, 2, "tarv services: argumento desconhecido: \"--env=x\"\n\n"},
    }},
    // source: a word after `--token` is taken for the token; the token itself comes on stdin.
    {"source", {
        {{"source"}, 2, "tarv source: informe a ação e o projeto: source <get|set|disconnect> <projeto>\n\n"},
        {{"source", "get"}, 2, "tarv source: informe a ação e o projeto: source <get|set|disconnect> <projeto>\n\n"},
        {{"source", "--json", "get"}, 2, "tarv source: informe a ação e o projeto: source <get|set|disconnect> <projeto>\n\n"},
        {{"source", "frob", "prj-loja"}, 2, "tarv source: ação desconhecida: \"frob\" — use get, set ou disconnect\n\n"},
        {{"source", "set", "prj-loja"}, 2, "tarv source: --repo é obrigatório: é ele que diz de onde o projeto publica\n\n"},
        {{"source", "set", "prj-loja", "--repo"}, 2, "tarv source: --repo precisa de um valor\n\n"},
        {{"source", "set", "prj-loja", "--provider"}, 2, "tarv source: --provider precisa de um valor\n\n"},
        {{"source", "set", "prj-loja", "--ref"}, 2, "tarv source: --ref precisa de um valor\n\n"},
        {{"source", "set", "prj-loja", "--account"}, 2, "tarv source: --account precisa de um valor\n\n"},
        {{"source", "set", "prj-loja", "--kind"}, 2, "tarv source: --kind precisa de um valor\n\n"},
        {{"source", "set", "prj-loja", "--token=abc"}, 2, "tarv source: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `--token` e mande o token pela entrada padrão.\n\n"},
        {{"source", "set", "prj-loja", "--token", "abc"}, 2, "tarv source: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `--token` e mande o token pela entrada padrão.\n\n"},
        // Whatever the word before it was taken for, the value after `--token` is never quoted.
        {{"source", "set", "--token", "s3cr3t"}, 2, "tarv source: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `--token` e mande o token pela entrada padrão.\n\n"},
        {{"source", "set", "--token=s3cr3t"}, 2, "tarv source: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `--token` e mande o token pela entrada padrão.\n\n"},
        {{"source", "set", "--token", "s3cr3t", "--repo", "x/y"}, 2, "tarv source: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `--token` e mande o token pela entrada padrão.\n\n"},
        {{"source", "set", "prj-loja", "--repo", "--token", "s3cr3t"}, 2, "tarv source: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `--token` e mande o token pela entrada padrão.\n\n"},
        {{"source", "set", "prj-loja", "--ref", "--token=s3cr3t"}, 2, "tarv source: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `--token` e mande o token pela entrada padrão.\n\n"},
        {{"source", "set", "prj-loja", "--token", "--repo", "x/y"}, 1, "cole o token e pressione Enter:\nerro: nenhum token na entrada: fim da entrada\n", ""},
        {{"source", "set", "prj-loja", "--bogus", "x"}, 2, "tarv source: argumento desconhecido: \"--bogus\"\n\n"},
        {{"source", "set", "prj-loja", "--repo=x/y"}, 2, "tarv source: argumento desconhecido: \"--repo=x/y\"\n\n"},
        {{"source", "set", "prj-loja", "--repo", " "}, 2, "tarv source: --repo é obrigatório: é ele que diz de onde o projeto publica\n\n"},
        {{"source", "set", "prj-ninguem", "--repo", "x/y", "--provider", "svn"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"source", "set", "prj-loja", "--repo", "x/y", "--provider", "svn"}, 1, "erro: Este provedor não é aceito\n      O provedor svn não é GitHub, GitLab nem Bitbucket.\n      · repository: O provedor svn não é GitHub, GitLab nem Bitbucket.\n\n      código: SOURCE_PROVIDER_NOT_ALLOWED · requisição: req_N\n", ""},
        {{"source", "set", "prj-loja", "--repo", "x/y", "--kind", "zip"}, 1, "erro: A entrada tem campos inválidos\n      · kind: use git ou image\n\n      código: ENTRADA_INVALIDA · requisição: req_N\n", ""},
        {{"source", "get", "prj-ninguem", "extra"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"source", "disconnect"}, 2, "tarv source: informe a ação e o projeto: source <get|set|disconnect> <projeto>\n\n"},
        {{"source", "disconnect", "prj-ninguem"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"source", "set", "prj-loja", "--token", "--bogus"}, 2, "tarv source: o token não entra por argumento: ele ficaria no histórico do shell e na lista de processos.\n      Use `--token` e mande o token pela entrada padrão.\n\n"},
        {{"source", "set", "prj-loja", "--bogus", "--token"}, 2, "tarv source: argumento desconhecido: \"--bogus\"\n\n"},
        {{"source", "set", "prj-loja", "--repo", "x/y", "--token", "--json"}, 1, "cole o token e pressione Enter:\nerro: nenhum token na entrada: fim da entrada\n", ""},
    }},
    // status: extra words are ignored.
    {"status", {
        {{"status"}, 2, "tarv status: diga qual projeto: `tarv status <projeto>`\n\n"},
        {{"status", "--json"}, 2, "tarv status: diga qual projeto: `tarv status <projeto>`\n\n"},
        {{"status", "prj-ninguem"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"status", "prj-ninguem", "extra", "--json"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        // Its flags are read wherever they are; --watch needs a terminal, --timeout needs --until.
        {{"status", "--until", "ready"}, 2, "tarv status: diga qual projeto: `tarv status <projeto>`\n\n"},
        {{"status", "prj-loja", "--until"}, 2, "tarv status: --until precisa de um valor\n\n"},
        {{"status", "prj-loja", "--until", " "}, 2, "tarv status: --until precisa de um estado, como ready\n\n"},
        {{"status", "prj-loja", "--until="}, 2, "tarv status: --until precisa de um estado, como ready\n\n"},
        {{"status", "prj-loja", "--until", "ready", "--timeout"}, 2, "tarv status: --timeout precisa de um valor\n\n"},
        {{"status", "prj-loja", "--until", "ready", "--timeout", "depressa"}, 2, "tarv status: --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"depressa\"\n\n"},
        {{"status", "prj-loja", "--until", "ready", "--timeout=0s"}, 2, "tarv status: --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"0s\"\n\n"},
        {{"status", "prj-loja", "--timeout", "1m"}, 2, "tarv status: --timeout só vale com --until <estado>\n\n"},
        {{"status", "prj-loja", "--watch"}, 2, "tarv status: --watch redesenha o resumo num terminal; fora dele, use --until <estado>\n\n"},
        {{"status", "--watch", "prj-loja", "--json"}, 2, "tarv status: --watch redesenha o resumo, não o JSON; para esperar, use --until <estado>\n\n"},
        {{"status", "prj-ninguem", "--until", "ready"}, 1, "erro: Não encontrado\n      O projeto \"prj-ninguem\" não existe nesta organização.\n\n      código: PROJETO_NAO_ENCONTRADO · requisição: req_N\n", ""},
    }},
    // users: numbers are digits only; create lacks a value before it knows the name.
    {"users", {
        {{"users", "frob"}, 2, "tarv users: subcomando desconhecido: \"frob\"\n\n"},
        {{"users", "search"}, 2, "tarv users: diga o que procurar: `tarv users search <termo>`\n\n"},
        {{"users", "get"}, 2, "tarv users: diga quem: `tarv users get <id>`\n\n"},
        {{"users", "resend-password-setup"}, 2, "tarv users: diga quem: `tarv users resend-password-setup <id>`\n\n"},
        {{"users", "list", "--first"}, 2, "tarv users: --first precisa de um número\n\n"},
        {{"users", "list", "--max"}, 2, "tarv users: --max precisa de um número\n\n"},
        {{"users", "list", "--first", "-1"}, 2, "tarv users: --first precisa de um número\n\n"},
        {{"users", "list", "--first", "abc"}, 2, "tarv users: --first precisa de um número\n\n"},
        {{"users", "list", "--max", "1.5"}, 2, "tarv users: --max precisa de um número\n\n"},
        {{"users", "list", "--first", "99999999999999999999"}, 2, "tarv users: --first precisa de um número\n\n"},
        {{"users", "list", "--bogus"}, 2, "tarv users: argumento desconhecido: \"--bogus\"\n\n"},
        {{"users", "search", "ana", "--bogus"}, 2, "tarv users: argumento desconhecido: \"--bogus\"\n\n"},
        {{"users", "list", "--first=1"}, 2, "tarv users: argumento desconhecido: \"--first=1\"\n\n"},
        {{"users", "search", "--json"}, 2, "tarv users: diga o que procurar: `tarv users search <termo>`\n\n"},
        {{"users", "create"}, 2, "tarv users: create precisa de --email, --first-name, --last-name e --role\n\n"},
        {{"users", "create", "--email"}, 2, "tarv users: --email precisa de um valor\n\n"},
        {{"users", "create", "--role"}, 2, "tarv users: --role precisa de um valor\n\n"},
        {{"users", "create", "--project"}, 2, "tarv users: --project precisa de um valor\n\n"},
        {{"users", "create", "--bogus", "x"}, 2, "tarv users: argumento desconhecido: \"--bogus\"\n\n"},
        {{"users", "create", "--bogus"}, 2, "tarv users: --bogus precisa de um valor\n\n"},
        {{"users", "create", "--email", "a@b.c", "--first-name", "A", "--last-name", "B"}, 2, "tarv users: create precisa de --email, --first-name, --last-name e --role\n\n"},
        {{"users", "create", "--email", "a@b.c", "--first-name", "A", "--last-name", "B", "--role", "rei"}, 1, "erro: A entrada tem campos inválidos\n      · role: use admin, operator ou member\n\n      código: ENTRADA_INVALIDA · requisição: req_N\n", ""},
        {{"users", "create", "--email", "a@b.c", "--role", "viewer", "--first-name", "A", "--last-name", "B", "--username"}, 2, "tarv users: --username precisa de um valor\n\n"},
        {{"users", "get", "usr-ninguem", "extra"}, 1, "erro: Não encontrado\n      A pessoa \"usr-ninguem\" não existe nesta organização.\n\n      código: USUARIO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"users", "resend-password-setup", "usr-ninguem"}, 1, "erro: Não encontrado\n      A pessoa \"usr-ninguem\" não existe nesta organização.\n\n      código: USUARIO_NAO_ENCONTRADO · requisição: req_N\n", ""},
        {{"users", "list", "--first", "0", "--max", "0"}, 0, "ninguém encontrado.\n\nhá mais: use --first 0\n", ""},
        {{"users", "list", "--first", "0", "--max", "1"}, 0, "\nhá mais: use --first 1\n", "ID       NOME       E-MAIL                  USUÁRIO    REALM       ACESSO AO TARV\nusr-ana  Ana Souza  ana.souza@acme.example  ana.souza  habilitado  admin\n"},
        {{"users", "create", "--email", "a@b.c", "--first-name", "A", "--last-name", "B", "--role", "member", "--project", "prj-ninguem"}, 1, "erro: A entrada tem campos inválidos\n      · project_ids: o Space prj-ninguem não existe\n\n      código: ENTRADA_INVALIDA · requisição: req_N\n", ""},
        {{"users", "list", "--max", "+1"}, 2, "tarv users: --max precisa de um número\n\n"},
    }},
    // The words are read, and their usage errors told, before the configuration, the
    // credential and the organization are: the same errors with no credential anywhere, and
    // with no organization in scope. (What only the platform can answer is checked after those.)
    {"antesDaConfiguracao", {
        {{"projects", "create", "x", "--bogus"}, 2, "tarv projects: argumento desconhecido: \"--bogus\"\n\n", Ajuda, SemCredencial},
        {{"projects", "delete"}, 2, "tarv projects: diga qual projeto: `tarv projects delete <projeto>`\n\n", Ajuda, SemOrganizacao},
        {{"access", "grant", "usr-ana", "--role"}, 2, "tarv access: --role precisa de um valor\n\n", Ajuda, SemCredencial},
        {{"access", "frob", "usr-ana"}, 2, "tarv access: subcomando desconhecido: \"frob\"\n\n", Ajuda, SemOrganizacao},
        {{"users", "list", "--max", "+1"}, 2, "tarv users: --max precisa de um número\n\n", Ajuda, SemCredencial},
        {{"environments", "create", "x", "--project"}, 2, "tarv environments: --project precisa de um valor\n\n", Ajuda, SemOrganizacao},
        {{"services", "frob"}, 2, "tarv services: subcomando desconhecido: \"frob\"\n\n", Ajuda, SemCredencial},
        {{"source", "set"}, 2, "tarv source: informe a ação e o projeto: source <get|set|disconnect> <projeto>\n\n", Ajuda, SemOrganizacao},
        {{"deploy", "svc", "--ref"}, 2, "tarv deploy: --ref precisa de um valor\n\n", Ajuda, SemCredencial},
        {{"logs", "--since"}, 2, "tarv logs: --since precisa do identificador do evento\n\n", Ajuda, SemOrganizacao},
        {{"api", "-X"}, 2, "tarv api: -X precisa de um valor\n\n", Ajuda, SemCredencial},
        {{"promote", "svc", "--from"}, 2, "tarv promote: --from precisa de um valor\n\n", Ajuda, SemOrganizacao},
        {{"security", "svc", "--limit"}, 2, "tarv security: --limit precisa de um valor\n\n", Ajuda, SemCredencial},
        {{"artifacts"}, 2, "tarv artifacts: diga qual serviço: `tarv artifacts <serviço>`\n\n", Ajuda, SemOrganizacao},
        {{"auth", "login", "--bogus"}, 2, "tarv auth: argumento desconhecido: \"--bogus\"\n\n", Ajuda, SemCredencial},
        // What the words lack as a whole: a positional, a flag the subcommand needs.
        {{"projects", "create"}, 2, "tarv projects: diga o nome: `tarv projects create <nome>`\n\n", Ajuda, SemCredencial},
        {{"users", "search"}, 2, "tarv users: diga o que procurar: `tarv users search <termo>`\n\n", Ajuda, SemOrganizacao},
        {{"users", "create", "--role", "admin"}, 2, "tarv users: create precisa de --email, --first-name, --last-name e --role\n\n", Ajuda, SemCredencial},
        {{"projects", "get"}, 2, "tarv projects: diga qual projeto: `tarv projects get <id>`\n\n", Ajuda, SemOrganizacao},
        {{"access", "grant", "usr-ana"}, 2, "tarv access: grant precisa de --role\n\n", Ajuda, SemOrganizacao},
        {{"access", "revoke", "usr-ana"}, 2, "tarv access: revogar sem terminal exige --yes\n\n", Ajuda, SemCredencial},
        {{"environments", "create", "x"}, 2, "tarv environments: --project é obrigatório: o ambiente nasce dentro de um projeto\n\n", Ajuda, SemCredencial},
        {{"environments", "create", "x", "--kind", "preview"}, 2, "tarv environments: ambiente de preview nasce de um pull request na origem do projeto, não deste comando\n\n", Ajuda, SemOrganizacao},
        {{"environments", "route"}, 2, "tarv environments: environments route precisa do identificador do ambiente\n\n", Ajuda, SemCredencial},
        {{"services", "create", "web"}, 2, "tarv services: --env é obrigatório: o serviço nasce dentro de um ambiente\n\n", Ajuda, SemOrganizacao},
        {{"services", "get"}, 2, "tarv services: diga qual serviço: `tarv services get <id>`\n\n", Ajuda, SemCredencial},
        {{"source", "set", "prj-1"}, 2, "tarv source: --repo é obrigatório: é ele que diz de onde o projeto publica\n\n", Ajuda, SemCredencial},
        {{"orgs", "use"}, 2, "tarv orgs: diga qual organização: `tarv orgs use <id>`\n\n", Ajuda, SemCredencial},
        {{"deploy"}, 2, "tarv deploy: diga qual serviço: `tarv deploy <serviço>`\n\n", Ajuda, SemCredencial},
        {{"logs"}, 2, "tarv logs: diga de onde: `tarv logs <deployment>` ou `tarv logs --project <id>`\n\n", Ajuda, SemOrganizacao},
        {{"logs", "--project", "prj-1", "--follow"}, 2, "tarv logs: a saída da aplicação não tem fluxo ao vivo; `--follow` só vale para a publicação\n\n", Ajuda, SemCredencial},
        {{"promote", "api"}, 2, "tarv promote: diga de onde vem a versão: `--from <serviço>`, `--release <id>` ou `--artifact <id>`\n\n", Ajuda, SemOrganizacao},
        {{"releases", "--get"}, 2, "tarv releases: --get precisa do identificador da release\n\n", Ajuda, SemCredencial},
        {{"releases"}, 2, "tarv releases: diga qual serviço: `tarv releases <serviço>`\n\n", Ajuda, SemOrganizacao},
        {{"status"}, 2, "tarv status: diga qual projeto: `tarv status <projeto>`\n\n", Ajuda, SemCredencial},
        {{"status", "prj-1", "--watch"}, 2, "tarv status: --watch redesenha o resumo num terminal; fora dele, use --until <estado>\n\n", Ajuda, SemCredencial},
        {{"status", "prj-1", "--until", "ready", "--timeout", "x"}, 2, "tarv status: --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"x\"\n\n", Ajuda, SemOrganizacao},
        {{"security", "--findings"}, 2, "tarv security: diga qual serviço: `tarv security <serviço>`\n\n", Ajuda, SemOrganizacao},
        {{"api"}, 2, "tarv api: diga o caminho: `tarv api <caminho>`\n\n", Ajuda, SemCredencial},
        {{"auth", "login", "--api", "ftp://x"}, 2, "tarv auth: --api: \"ftp://x\" não é um endereço http ou https\n\n", Ajuda, SemCredencial},
    }},
};
// clang-format on

class ErrosDeUso : public Cenario, public ::testing::WithParamInterface<std::size_t> {
 protected:
  // Replaces what differs from run to run with fixed placeholders, so that the table can hold
  // complete texts. Outputs of rows, of helps and of reference commands all pass through here,
  // which keeps both sides of a comparison in the same form. The parameter is a copy that is
  // edited in place, and callers move their text into it.
  std::string normalizado(std::string texto) {
    // Each pass removes one occurrence and searches again from the start. The loop ends because
    // the placeholder does not contain the address; an empty address would match forever, so
    // raiz() must return some text. Only the complete address matches, which leaves another origin
    // quoted in a message, such as the one refused by `api`, as the program wrote it.
    for (std::size_t p; (p = texto.find(plataforma().raiz())) != std::string::npos;)
      texto.replace(p, plataforma().raiz().size(), "<raiz>");
    // Takes one or more digits, so req_7 and req_12 both become req_N and a row does not depend on
    // how many requests were made before it. The placeholder has no digit after the underscore, so
    // a text that was already normalized passes through unchanged.
    return std::regex_replace(texto, std::regex("req_[0-9]+"), "req_N");
  }

  // The single way these tests start the program. A row passes its own environment; the helps and
  // the reference commands pass none and run with the organization alone. The list is taken by
  // value because it is extended and rewritten below, while the row it comes from is constant and
  // must stay intact.
  Execucao rodar(const std::vector<std::string>& args, std::vector<std::string> ambiente = {}) {
    // The identifier is tied to the expected texts: `orgs current` is to print org-acme, and `auth
    // status` shows that organization as the one in scope. Choosing another one here means
    // changing those rows. It goes in front, so the entries of the row come after it in the list.
    ambiente.insert(ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    // The table is built before any test starts, when the home directory is not known yet, so its
    // rows carry a placeholder that is filled in here. The loop takes references, or the change
    // would be lost. The 6 is the length of the placeholder, and one occurrence per entry is
    // replaced. With the home /tmp/x, the login row gets TARV_CONFIG=/tmp/x/gravada.json; entries
    // without the placeholder are left alone.
    for (auto& e : ambiente)
      if (auto p = e.find("<home>"); p != std::string::npos) e.replace(p, 6, home().string());
    // Has to come after the loop, since the program would otherwise receive the placeholder as a
    // path. The list is given away with a move because nothing below reads it.
    auto ex = tarvNaPlataforma(args, comAmbiente(std::move(ambiente)));
    // Refused requests are what makes this necessary: their message ends with the identifier of
    // the request, which the table writes as req_N. The exit code and the other results of the run
    // are passed on untouched.
    ex.erro = normalizado(std::move(ex.erro));
    // Standard output needs the same treatment, as `auth status` and `auth login` print the
    // address of the API there. A row writes that line with the placeholder followed by /api/v1,
    // whatever address the platform got for this run.
    ex.saida = normalizado(std::move(ex.saida));
    return ex;
  }

  // Each help once, checked to be the one asked for.
  const std::string& ajudaDe(const std::string& comando) {
    // Looks up and reserves the entry in one step: a command seen for the first time gets an empty
    // text, which is filled in below, and a known one is left as it is. The iterator stays good
    // during the run that follows, since rodar does not touch this map and a std::map keeps its
    // iterators valid on insertion anyway.
    auto [it, nova] = ajudas_.try_emplace(comando);
    // A group such as `deploy` has many rows that expect the same help, and this return spares a
    // program run for each of them. It also means that the checks below are made once per command:
    // if they fail, the first row reports it and later rows compare with the text that was stored.
    if (!nova) return it->second;
    // An empty name stands for the general help. Otherwise only the first word of a row arrives
    // here, so the rows of `auth login` are compared with the help of `auth`. A row that wants the
    // help of a longer command spells it out with ComoDe, as `help auth login` does.
    auto ex = comando.empty() ? rodar({"--help"}) : rodar({comando, "--help"});
    // A help that fails would be a worthless reference: a row that failed in the same way would
    // print the same thing and pass. The check does not abort, so the text is stored even then.
    EXPECT_EQ(ex.codigo, 0) << comando;
    // The row's output and its reference come from the same program, so comparing them cannot show
    // that the wrong help was printed in both. The title settles it: for `deploy` the text has to
    // begin with "tarv deploy — ", and the general help with "tarv — ". If each command answered
    // with the general help, this is the check that would notice.
    const std::string inicio = comando.empty() ? "tarv — " : "tarv " + comando + " — ";
    // Only the beginning is fixed. The rest of a help may be reworded without touching this table,
    // because the rows compare with whatever the program prints now.
    EXPECT_TRUE(ex.saida.starts_with(inicio)) << ex.saida;
    // Fills the entry reserved above. The move is fine because this run is not looked at again,
    // and it has to follow the checks, which still read the text.
    it->second = std::move(ex.saida);
    // The reference points into the map and not to a local. It stays valid when other helps are
    // added later, because a std::map does not move its elements, and it lasts as long as the
    // fixture object.
    return it->second;
  }

  // Turns a row's expectation into the text to compare with. This can start the program itself:
  // once per command for a help, and each time for ComoDe. Those runs use the same platform as the
  // rows, so the commands named in ComoDe must be ones that change nothing, such as `version` or a
  // plain read.
  std::string saidaEsperada(const Linha& l) {
    // There is no default label, which lets a compiler with the usual warnings point out a kind
    // that was added to the enum and forgotten here.
    switch (l.saida.tipo) {
      case Saida::Tipo::Exata:
        // Returned as written in the table, while the text it is compared with has been
        // normalized. A literal must therefore carry the placeholders and never a real address or
        // request number.
        return l.saida.texto;
      case Saida::Tipo::Ajuda:
        // The first word alone selects the help: {"services", "list", "--bogus"} is compared with
        // `tarv services --help`. With at(), a row without arguments that kept the default kind
        // throws and fails visibly, where indexing would read outside the vector.
        return ajudaDe(l.args.at(0));
      case Saida::Tipo::AjudaGeral:
        // The empty name is the key under which the general help is kept, in the same map as the
        // others. No command can collide with it, as a command's name is a non-empty word.
        return ajudaDe("");
      // The braces give this case its own scope for the result of the run. Without them, a case
      // added after this one would jump over the initialization of that variable, which C++
      // rejects.
      case Saida::Tipo::ComoDe: {
        // Runs the reference command anew for each row, without a cache. It gets the organization
        // but not the row's own environment, so a row that sets variables cannot expect them to
        // act on its reference. For `tarv version x --json` the reference is `tarv version
        // --json`, and equal outputs show that the stray word is ignored.
        auto ex = rodar(l.saida.outros);
        // The reference has to succeed whatever code the row expects. If both commands broke in
        // the same way, their equal outputs would otherwise pass for agreement. Standard error is
        // not compared with the reference: the row states its own.
        EXPECT_EQ(ex.codigo, 0);
        // Two commands that print nothing are equal too, so an empty reference would make the
        // comparison meaningless. This catches it at the reference, before the row is judged.
        EXPECT_FALSE(ex.saida.empty());
        // Already normalized by rodar, so an answer that contains the address or a request number,
        // such as the one read through `api`, can be compared directly with the row's output.
        return ex.saida;
      }
    }
    // Each of the four kinds returns inside the switch, so this is reached only with a value
    // outside the enumerators. It keeps the function from ending without a return value, which
    // would be undefined behaviour.
    return {};
  }

 private:
  // Helps already fetched, by command name, with the empty name for the general one. GoogleTest
  // builds a new fixture object for each test, so the map starts empty for each group and a help
  // is never carried over from one platform to another.
  std::map<std::string, std::string> ajudas_;
};

// Writes a row's arguments as a command line, for the trace that accompanies a failure. Each
// argument stands in single quotes, so its limits are visible: {"api", "/a", "-X", "GE T"} gives
// tarv 'api' '/a' '-X' 'GE T'. The text is meant to be read, and nothing runs it.
std::string descrever(const std::vector<std::string>& args) {
  // For the row without arguments this is already the whole result, since the loop adds nothing.
  std::string d = "tarv";
  // The quotes matter most for an empty argument, which shows as '' and would otherwise vanish
  // between two spaces, and for a blank one such as the value of --env in one row of `services`.
  for (const auto& a : args) d += " '" + a + "'";
  return d;
}

// One platform per command: no row changes what another reads.
TEST_P(ErrosDeUso, CadaListaDeArgumentosTemSuaSaidaExata) {
  // The parameter is a position in the table, not a group, and at() turns a position past the end
  // into a visible failure. All rows of the group run in this one test, in the order written, so
  // they share its platform, its home directory and its stored helps.
  for (const Linha& l : Tabela.at(GetParam()).linhas) {
    // All rows fail on the same few source lines, so a failure would not say which row it belongs
    // to. The trace adds the command line to each message and is dropped at the end of the loop's
    // body. It also covers the checks made inside saidaEsperada, which are then reported together
    // with the row that caused them.
    SCOPED_TRACE(descrever(l.args));
    // The row is run before its expectation is worked out, so neither a help nor a reference
    // command can come between the start of the row and its result. The environment is copied on
    // the way in, which leaves the table as it was.
    auto ex = rodar(l.args, l.ambiente);
    // This check and the two below report and go on, so one wrong row shows all its differences at
    // once and does not hide the rows after it. An ASSERT here would end the test for the whole
    // group.
    EXPECT_EQ(ex.codigo, l.codigo);
    // The comparison includes the line ends, and they carry meaning: a usage message that starts
    // with the command's name ends with a blank line, which separates it from the help, while an
    // "erro:" message ends with a single newline.
    EXPECT_EQ(ex.erro, l.erro);
    // Called for each row, even when the checks above failed. The expected text may come from
    // another run of the program, but the row's own result was taken before that and is no longer
    // affected.
    EXPECT_EQ(ex.saida, saidaEsperada(l));
  }
}

// The range leaves out its upper bound, so the positions go from 0 to the last group: with the 18
// groups of this table, 0 to 17. A group added to the table becomes a test of its own without a
// change here. Passing a position rather than the group means that GoogleTest copies and prints a
// plain number.
INSTANTIATE_TEST_SUITE_P(PorComando, ErrosDeUso, ::testing::Range<std::size_t>(0, Tabela.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& p) {
                           // Gives each test the name of its group in place of its position:
                           // position 6 is shown as "deploy". One command can then be run alone
                           // with a filter that ends in "/deploy", and the filter goes on working
                           // when groups are added or reordered.
                           return Tabela.at(p.param).nome;
                         });

}  // namespace
}  // namespace e2e
