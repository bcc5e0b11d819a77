// `tarv orgs` walked end to end: the listing, the scope that `use` stores and `current`
// reads back, and what went over the wire.
#include "api_direta.h"
#include "tarv/registros_projetos.h"

namespace e2e {
namespace {

// The exact table with nothing in scope. Widths count characters, not bytes: the longest name,
// Acme Comércio, has 13 characters although é takes two bytes in UTF-8, and two spaces of gap make
// the column 15 wide.
const char* const Lista =
    "   ID          NOME           PAPEL      ESTADO\n"
    "   org-acme    Acme Comércio  owner      active\n"
    "   org-boreal  Boreal Dados   developer  active\n";

// The marker takes the first of the three leading blanks, so the other columns do not move.
const char* const ListaComAcme =
    "   ID          NOME           PAPEL      ESTADO\n"
    "*  org-acme    Acme Comércio  owner      active\n"
    "   org-boreal  Boreal Dados   developer  active\n";

using OrgsPercurso = ApiDireta;

// The runs share the scope that `use` stores, so their order matters: first the unmarked table and
// the empty scope, then the choice, then the commands that read it back.
TEST_F(OrgsPercurso, ListarUsarPeloSlugEVerOEscopo) {
  auto lista = tarvNaPlataforma({"orgs"});
  EXPECT_EQ(lista.saida, Lista);
  EXPECT_EQ(lista.erro, "");
  EXPECT_EQ(lista.codigo, 0);

  // Having no scope is not an error: the notice goes to stderr, stdout stays empty and the exit
  // code is 0.
  auto nenhuma = tarvNaPlataforma({"orgs", "current"});
  EXPECT_EQ(nenhuma.saida, "");
  EXPECT_EQ(nenhuma.erro, "nenhuma organização em escopo.\n");
  EXPECT_EQ(nenhuma.codigo, 0);

  // `use` takes the slug but confirms with the name and the identifier. The confirmation goes to
  // stderr, even with --json.
  auto usar = tarvNaPlataforma({"orgs", "use", "acme", "--json"});
  EXPECT_EQ(usar.saida, "");
  EXPECT_EQ(usar.erro, "em escopo: Acme Comércio (org-acme)\n");
  EXPECT_EQ(usar.codigo, 0);

  EXPECT_EQ(tarvNaPlataforma({"orgs", "list"}).saida, ListaComAcme);
  EXPECT_EQ(tarvNaPlataforma({"orgs", "current"}).saida, "org-acme\n");
  EXPECT_EQ(tarvNaPlataforma({"orgs", "current", "--json"}).saida,
            "{\n  \"id\": \"org-acme\",\n  \"name\": \"Acme Comércio\"\n}\n");
  // The variable replaces the stored scope and empties its name.
  EXPECT_EQ(
      tarvNaPlataforma({"orgs", "current", "--json"}, comAmbiente({"TARV_ORGANIZATION=x"})).saida,
      "{\n  \"id\": \"x\",\n  \"name\": \"\"\n}\n");
}

TEST_F(OrgsPercurso, ListaEmJSONEhAListaDeRegistros) {
  auto json = tarvNaPlataforma({"orgs", "--json"});
  EXPECT_EQ(json.codigo, 0);
  auto lidas = tarv::decodificarJSON<std::vector<tarv::Organization>>(json.saida);
  // Stops here, showing the output, before the optional is dereferenced.
  ASSERT_TRUE(lidas.has_value()) << json.saida;
  ASSERT_EQ(lidas->size(), 2u);
  EXPECT_EQ((*lidas)[1].Slug, "boreal");
  // Decoding would accept another layout, so the text is checked too: a bare array, indented by
  // two spaces, with id first.
  EXPECT_TRUE(json.saida.starts_with("[\n  {\n    \"id\": \"org-acme\",\n"));
}

TEST_F(OrgsPercurso, QuemNaoParticipaESemCredencial) {
  // Slugs match exactly: ACME is not acme.
  auto fora = tarvNaPlataforma({"orgs", "use", "ACME"});
  EXPECT_EQ(
      fora.erro,
      "erro: você não participa de \"ACME\".\n      Rode `tarv orgs list` para ver as suas.\n");
  EXPECT_EQ(fora.codigo, 1);

  // Run without the platform helper, so the base URL is given by hand and no token comes with it.
  auto semToken = tarv({"orgs"}, comAmbiente({"TARV_API_BASE_URL=" + plataforma().api()}));
  EXPECT_EQ(semToken.erro,
            "erro: nenhuma credencial configurada.\n      Rode `tarv auth login`, ou defina "
            "TARV_TOKEN.\n");
  EXPECT_EQ(semToken.codigo, 1);

  auto recusado = tarvNaPlataforma({"orgs"}, comAmbiente({"TARV_TOKEN=outro"}));
  // Only the beginning is compared, because the request identifier after req_ changes from run to
  // run.
  EXPECT_TRUE(
      recusado.erro.starts_with("erro: Credencial ausente ou inválida\n"
                                "      A chamada não trouxe um token que a plataforma reconheça.\n"
                                "\n"
                                "      Rode `tarv auth login` ou confira TARV_TOKEN.\n"
                                "\n"
                                "      código: NAO_AUTENTICADO · requisição: req_"))
      << recusado.erro;
  EXPECT_EQ(recusado.codigo, 1);
}

TEST_F(OrgsPercurso, OQueAListagemEnvia) {
  tarvNaPlataforma({"orgs", "list"}, comAmbiente({"TARV_ORGANIZATION=org-boreal"}));
  // The platform's own request log, searched as raw JSON. The fragments therefore depend on its
  // key order and on header names in lower case.
  auto log = raiz("GET", "/_plataforma/requisicoes").corpo;
  EXPECT_NE(log.find("\"metodo\":\"GET\",\"alvo\":\"/api/v1/organizations\""), std::string::npos);
  EXPECT_NE(log.find("{\"nome\":\"accept\",\"valor\":\"application/json\"}"), std::string::npos);
  EXPECT_NE(log.find("{\"nome\":\"user-agent\",\"valor\":\"tarv-cli\"}"), std::string::npos);
  // The scope header goes out even on the listing, which works without it.
  EXPECT_NE(log.find("{\"nome\":\"x-tarv-organization\",\"valor\":\"org-boreal\"}"),
            std::string::npos);
  EXPECT_NE(
      log.find("{\"nome\":\"authorization\",\"valor\":\"Bearer " + plataforma().token() + "\"}"),
      std::string::npos);
}

}  // namespace
}  // namespace e2e
