// `tarv orgs` end to end: the listing with its scope marker, choosing the organization in
// scope (and what lands in the configuration file), and what is in scope now.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "plataforma_observada.h"

namespace e2e {
namespace {

// The whole help text, byte for byte. Usage errors print it on stdout while the error line goes to
// stderr.
const char* const AjudaDoOrgs =
    "tarv orgs — lista as organizações e escolhe a que fica em escopo\n"
    "\n"
    "Uso:\n"
    "  tarv orgs <list|use|current> [id] [--json]\n"
    "\n"
    "  list      as organizações de que você participa, com o seu papel\n"
    "  use <id>  fixa a organização em escopo para os próximos comandos\n"
    "  current   qual está em escopo agora\n"
    "\n"
    "Toda chamada da API carrega o escopo de tenant. A única que não carrega é a\n"
    "listagem — ela responde justamente \"de quais organizações eu faço parte?\", e\n"
    "exigir escopo nela seria exigir a resposta como pergunta.\n";

// The seeded organizations, with the marker column left for each test to fill.
std::string tabelaDeOrgs(const char* acme, const char* boreal) {
  // Each marker must be one character, a blank or an asterisk, or its row no longer lines up with
  // the header.
  return std::string("   ID          NOME           PAPEL      ESTADO\n") + acme +
         "  org-acme    Acme Comércio  owner      active\n" + boreal +
         "  org-boreal  Boreal Dados   developer  active\n";
}

// Runs the `orgs` command on the observed platform and adds access to the configuration file, so
// that a test can check both what was printed and what was stored.
class Orgs : public PlataformaObservada {
 protected:
  // Puts the command name in front, so that tests list only what follows it: orgs({}) is a plain
  // `tarv orgs`. The second argument adds environment variables for that run alone.
  Execucao orgs(std::vector<std::string> args, std::vector<std::string> ambiente = {}) {
    args.insert(args.begin(), "orgs");
    Rodada r;
    r.ambiente = std::move(ambiente);
    return tarvNaPlataforma(std::move(args), std::move(r));
  }

  std::filesystem::path arquivoDeConfig() const { return configuracao() / "tarv" / "config.json"; }
  // A file that cannot be opened gives an empty string, the same as an empty file. A test that
  // needs to know that no file was created has to ask the file system instead.
  std::string configGravada() const {
    std::ifstream f(arquivoDeConfig());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The complete expected file, so an extra key, such as a stored token, would fail the
  // comparison. The base URL comes from the running platform.
  std::string configEsperada(const std::string& id, const std::string& nome) {
    return "{\n  \"base_url\": \"" + plataforma().api() + "\",\n  \"organization\": \"" + id +
           "\",\n  \"organization_name\": \"" + nome + "\"\n}\n";
  }
};

// One configuration goes through three states: no scope, boreal chosen by slug, then acme chosen
// by identifier. The marker, `current` and the file are compared along the way.
TEST_F(Orgs, UseFixaAOrganizacaoQueListEMarcaECurrentMostra) {
  auto nada = orgs({});
  EXPECT_EQ(nada.saida, tabelaDeOrgs(" ", " "));
  EXPECT_EQ(nada.erro, "");
  EXPECT_EQ(nada.codigo, 0);
  // With nothing in scope, --json prints no JSON either: stdout stays empty in both forms.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"current"}, {"current", "--json"}}) {
    auto atual = orgs(args);
    EXPECT_EQ(atual.saida, "");
    EXPECT_EQ(atual.erro, "nenhuma organização em escopo.\n");
    EXPECT_EQ(atual.codigo, 0);
  }

  // By slug, with --json (ignored by `use`) and a stray argument (ignored too).
  auto use = orgs({"--json", "use", "boreal", "sobra"});
  EXPECT_EQ(use.saida, "");
  EXPECT_EQ(use.erro, "em escopo: Boreal Dados (org-boreal)\n");
  EXPECT_EQ(use.codigo, 0);
  // The slug boreal was typed, but the identifier and the name are what gets stored.
  EXPECT_EQ(configGravada(), configEsperada("org-boreal", "Boreal Dados"));

  auto lista = orgs({"list", "sobra"});
  // The marker is now on the second row.
  EXPECT_EQ(lista.saida, tabelaDeOrgs(" ", "*"));
  EXPECT_EQ(lista.codigo, 0);
  // The listing needs no scope, but the client still carries the chosen one.
  const auto pedido = requisicoes().back();
  // Taken right after the listing, so the last request in the log is the one it made.
  EXPECT_EQ(pedido.metodo + " " + pedido.alvo, "GET /api/v1/organizations");
  EXPECT_EQ(pedido.cabecalho("x-tarv-organization"), "org-boreal");
  EXPECT_EQ(pedido.cabecalho("authorization"), "Bearer " + plataforma().token());
  EXPECT_EQ(pedido.cabecalho("accept"), "application/json");
  EXPECT_EQ(pedido.cabecalho("user-agent"), "tarv-cli");
  auto atual = orgs({"current"});
  EXPECT_EQ(atual.saida, "org-boreal\n");
  EXPECT_EQ(atual.erro, "");
  EXPECT_EQ(atual.codigo, 0);
  auto json = orgs({"current", "--json"});
  EXPECT_EQ(json.saida, "{\n  \"id\": \"org-boreal\",\n  \"name\": \"Boreal Dados\"\n}\n");
  EXPECT_EQ(json.codigo, 0);

  // By identifier, replacing the earlier choice.
  auto outra = orgs({"use", "org-acme"});
  EXPECT_EQ(outra.saida, "");
  EXPECT_EQ(outra.erro, "em escopo: Acme Comércio (org-acme)\n");
  // Both the identifier and the name are replaced; no trace of boreal is left in the file.
  EXPECT_EQ(configGravada(), configEsperada("org-acme", "Acme Comércio"));
  EXPECT_EQ(orgs({}).saida, tabelaDeOrgs("*", " "));
}

// Stores boreal first, so that each result shows whether the variable or the file decided it.
TEST_F(Orgs, TARV_ORGANIZATIONValeSoParaAExecucaoESemNome) {
  ASSERT_EQ(orgs({"use", "boreal"}).codigo, 0);
  const std::vector<std::string> acme{"TARV_ORGANIZATION=org-acme"};

  auto json = orgs({"--json", "current"}, acme);
  // The variable carries only an identifier. The stored name belongs to boreal, so showing it next
  // to org-acme would be wrong; the name is left empty.
  EXPECT_EQ(json.saida, "{\n  \"id\": \"org-acme\",\n  \"name\": \"\"\n}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);
  EXPECT_EQ(orgs({"current"}, acme).saida, "org-acme\n");
  // The marker follows the variable, not the stored choice.
  EXPECT_EQ(orgs({"list"}, acme).saida, tabelaDeOrgs("*", " "));
  // Nothing was written: the file still names the chosen one.
  EXPECT_EQ(configGravada(), configEsperada("org-boreal", "Boreal Dados"));

  // An organization the caller is not in is still shown as in scope: nothing checks it here.
  auto alheia = orgs({"list"}, {"TARV_ORGANIZATION=org-outra"});
  // No row matches org-outra, so none is marked, and the listing still succeeds.
  EXPECT_EQ(alheia.saida, tabelaDeOrgs(" ", " "));
  EXPECT_EQ(alheia.codigo, 0);
}

// Dates differ between runs, so semDatas puts a fixed mark in their place and the rest can be
// compared exactly.
TEST_F(Orgs, ListaEmJSONComoAAPIMandou) {
  const std::string esperado =
      "[\n"
      "  {\n"
      "    \"id\": \"org-acme\",\n"
      "    \"name\": \"Acme Comércio\",\n"
      "    \"slug\": \"acme\",\n"
      "    \"status\": \"active\",\n"
      "    \"plan\": \"team\",\n"
      "    \"role\": \"owner\",\n"
      "    \"created_at\": \"<data>\"\n"
      "  },\n"
      "  {\n"
      "    \"id\": \"org-boreal\",\n"
      "    \"name\": \"Boreal Dados\",\n"
      "    \"slug\": \"boreal\",\n"
      "    \"status\": \"active\",\n"
      "    \"plan\": \"starter\",\n"
      "    \"role\": \"developer\",\n"
      "    \"created_at\": \"<data>\"\n"
      "  }\n"
      "]\n";
  // The flag alone and `list` with the flag must print the same, since listing is the default.
  for (std::vector<std::string> args : {std::vector<std::string>{"--json"}, {"list", "--json"}}) {
    auto ex = orgs(args);
    EXPECT_EQ(semDatas(ex.saida), esperado);
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
  // The listing needs no organization, and carries none when nothing is in scope.
  const auto pedidos = requisicoes();
  // One request for each of the two runs. The count also keeps an empty log from passing the loop
  // below without checking anything.
  EXPECT_EQ(pedidos.size(), 2u);
  for (const auto& r : pedidos) EXPECT_EQ(r.cabecalho("x-tarv-organization"), "") << r.alvo;
}

// Prepared answers replace the seeded organizations, which could not produce an empty list or a
// body without one.
TEST_F(Orgs, ListaVaziaOuAusente) {
  const std::string caminho = "/api/v1/organizations";
  responderCom("GET", caminho, 200, R"({"items":[]})");
  auto vazia = orgs({"list"});
  EXPECT_EQ(vazia.saida, "");
  // The notice goes to stderr with exit code 0, so a script reading stdout gets no text that is
  // not a row.
  EXPECT_EQ(vazia.erro, "você não participa de nenhuma organização.\n");
  EXPECT_EQ(vazia.codigo, 0);

  responderCom("GET", caminho, 200, R"({"items":[]})");
  auto json = orgs({"--json"});
  // In JSON an empty list is itself the answer, so the notice is left out.
  EXPECT_EQ(json.saida, "[]\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);

  responderCom("GET", caminho, 200, R"({})");
  auto ausente = orgs({"--json"});
  // A body without items prints null, not []: absent and empty stay distinct in the output.
  EXPECT_EQ(ausente.saida, "null\n");
  EXPECT_EQ(ausente.codigo, 0);
}

// A listing lost to a full disk fails; a pipeline must not go on with a truncated record.
TEST_F(Orgs, ListaQueNaoPodeSerEscrita) {
  // Both formats are tried, the table and the JSON. On Linux, each write to /dev/full fails as if
  // the disk had no space left.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"orgs", "list"}, {"orgs", "--json"}}) {
    auto ex = tarvNaPlataforma(args, comSaidaPara("/dev/full"));
    EXPECT_EQ(ex.erro, "erro: não foi possível escrever a saída: No space left on device\n")
        << ::testing::PrintToString(args);
    EXPECT_EQ(ex.codigo, 1);
  }
  // Both runs did reach the platform, so the failure lies in the writing, not in the request.
  EXPECT_EQ(requisicoes().size(), 2u);
}

TEST_F(Orgs, UseDeOrganizacaoDeQueNaoParticipa) {
  // Identifier or slug, exact: no other organization, no other case, no trimming, no name.
  for (const char* alvo : {"org-outra", "Boreal", " boreal", "ORG-ACME", "Acme Comércio", ""}) {
    auto ex = orgs({"use", alvo});
    EXPECT_EQ(ex.saida, "");
    // The target is quoted as typed, which keeps the leading blank of " boreal" visible. An empty
    // string still counts as a given target and ends here with code 1, unlike a missing one, which
    // is a usage error with code 2.
    EXPECT_EQ(ex.erro, "erro: você não participa de \"" + std::string(alvo) +
                           "\".\n      Rode `tarv orgs list` para ver as suas.\n");
    EXPECT_EQ(ex.codigo, 1);
  }
  // Six refused targets, and not even an empty file was created: nothing is stored until the
  // organization has been found.
  EXPECT_FALSE(std::filesystem::exists(arquivoDeConfig()));
}

TEST_F(Orgs, ErrosDeUso) {
  // Subcommands match exactly, so List is unknown, and an unknown flag such as -l is reported as a
  // subcommand too.
  for (const char* sub : {"frobnicate", "List", "-l"}) {
    auto ex = orgs({sub});
    EXPECT_EQ(ex.erro, "tarv orgs: subcomando desconhecido: \"" + std::string(sub) + "\"\n\n");
    EXPECT_EQ(ex.saida, AjudaDoOrgs);
    EXPECT_EQ(ex.codigo, 2);
  }
  // The flag does not count as the target: `use --json` is still missing its organization.
  auto semAlvo = orgs({"use", "--json"});
  EXPECT_EQ(semAlvo.erro, "tarv orgs: diga qual organização: `tarv orgs use <id>`\n\n");
  EXPECT_EQ(semAlvo.saida, AjudaDoOrgs);
  EXPECT_EQ(semAlvo.codigo, 2);
  // Usage errors are found before anything is sent.
  EXPECT_TRUE(requisicoes().empty());
}

// For each environment without a valid credential, the listing must fail with its own message
// while `current` still answers.
TEST_F(Orgs, SemCredencialValidaSoCurrentFunciona) {
  struct Caso {
    std::vector<std::string> ambiente;
    std::string erro;
  };
  for (const auto& c : {
           Caso{{"TARV_API_BASE_URL=" + plataforma().api()},
                "erro: nenhuma credencial configurada.\n"
                "      Rode `tarv auth login`, ou defina TARV_TOKEN.\n"},
           // A token the platform refuses: its problem, with the hint for this case.
           Caso{{"TARV_API_BASE_URL=" + plataforma().api(), "TARV_TOKEN=outro"},
                "erro: Credencial ausente ou inválida\n"
                "      A chamada não trouxe um token que a plataforma reconheça.\n"
                "\n"
                "      Rode `tarv auth login` ou confira TARV_TOKEN.\n"
                "\n"
                "      código: NAO_AUTENTICADO · requisição: req_N\n"},
       }) {
    // Run with just the case's environment, so the platform's own token does not slip in.
    auto lista = tarv({"orgs"}, comAmbiente(c.ambiente));
    EXPECT_EQ(lista.saida, "");
    // The request number varies, so it becomes req_N and the whole message can be compared. The
    // case without a token has no number and passes unchanged.
    EXPECT_EQ(std::regex_replace(lista.erro, std::regex("req_[0-9]+"), "req_N"), c.erro);
    EXPECT_EQ(lista.codigo, 1);

    // A copy, because the cases of an initializer list are const.
    auto ambiente = c.ambiente;
    ambiente.push_back("TARV_ORGANIZATION=org-acme");
    // The scope comes from the variable alone, so neither the missing token nor the refused one
    // gets in the way.
    auto atual = tarv({"orgs", "current"}, comAmbiente(ambiente));
    EXPECT_EQ(atual.saida, "org-acme\n");
    EXPECT_EQ(atual.erro, "");
    EXPECT_EQ(atual.codigo, 0);
  }
}

}  // namespace
}  // namespace e2e
