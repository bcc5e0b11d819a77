// `tarv status` end to end: the platform's overview of a project printed whole, the same
// document with and without --json apart from the escaping of "<", ">" and "&".
#include <filesystem>
#include <fstream>

#include "plataforma_observada.h"

namespace e2e {
namespace {

class Status : public PlataformaObservada {
 protected:
  Execucao status(std::vector<std::string> args) {
    args.insert(args.begin(), "status");
    return tarvNaPlataforma(std::move(args), comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  }
};

// An overview as small as the record allows, with a production that came as an explicit null.
const char* const PanoramaComEComercial = R"({
  "project": {"id": "prj-x", "organization_id": "org-acme", "name": "x",
              "environment_count": 0, "created_at": "", "lifecycle_state": "active"},
  "state": "draft",
  "display_state": "Rascunho & <testes>",
  "production": null,
  "environments": [],
  "recent_deployments": [],
  "capabilities": [{"key": "deploy", "label": "P&D", "available": false}]
})";

std::string documento(const std::string& estado, const std::string& rotulo) {
  return "{\n"
         "  \"project\": {\n"
         "    \"id\": \"prj-x\",\n"
         "    \"organization_id\": \"org-acme\",\n"
         "    \"name\": \"x\",\n"
         "    \"environment_count\": 0,\n"
         "    \"created_at\": \"\",\n"
         "    \"lifecycle_state\": \"active\"\n"
         "  },\n"
         "  \"state\": \"draft\",\n"
         "  \"display_state\": \"" +
         estado +
         "\",\n"
         "  \"production\": null,\n"
         "  \"environments\": [],\n"
         "  \"recent_deployments\": [],\n"
         "  \"capabilities\": [\n"
         "    {\n"
         "      \"key\": \"deploy\",\n"
         "      \"label\": \"" +
         rotulo +
         "\",\n"
         "      \"available\": false\n"
         "    }\n"
         "  ]\n"
         "}\n";
}

TEST_F(Status, OMesmoDocumentoNosDoisModosSoOEscapeMuda) {
  responderCom("GET", "/api/v1/projects/x/overview", 200, PanoramaComEComercial, 2);
  auto texto = status({"x"});
  EXPECT_EQ(texto.saida, documento("Rascunho \\u0026 \\u003ctestes\\u003e", "P\\u0026D"));
  EXPECT_EQ(texto.erro, "");
  EXPECT_EQ(texto.codigo, 0);

  auto json = status({"--json", "x"});
  EXPECT_EQ(json.saida, documento("Rascunho & <testes>", "P&D"));
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);

  // A seeded project, whole: without those characters both modes print the very same bytes.
  auto loja = status({"loja", "a-mais", "ignorado"});
  EXPECT_EQ(loja.codigo, 0);
  EXPECT_EQ(loja.erro, "");
  EXPECT_TRUE(loja.saida.starts_with("{\n  \"project\": {\n    \"id\": \"prj-loja\",\n"))
      << loja.saida;
  EXPECT_EQ(status({"loja", "--json"}).saida, loja.saida);

  auto pedidos = requisicoes("GET");
  ASSERT_EQ(pedidos.size(), 4u);
  EXPECT_EQ(pedidos[2].alvo, "/api/v1/projects/loja/overview");
  EXPECT_EQ(pedidos[2].cabecalho("x-tarv-organization"), "org-acme");
}

TEST_F(Status, SemProjetoFalhaAntesDeLerAConfiguracao) {
  std::filesystem::create_directories(configuracao() / "tarv");
  std::ofstream(configuracao() / "tarv" / "config.json") << "{ isto não é JSON";
  const std::string ajuda = tarv({"status", "--help"}).saida;
  for (std::vector<std::string> args : {std::vector<std::string>{"status"}, {"status", "--json"}}) {
    auto ex = tarvNaPlataforma(args);
    EXPECT_EQ(ex.saida, ajuda);
    EXPECT_EQ(ex.erro, "tarv status: diga qual projeto: `tarv status <projeto>`\n\n");
    EXPECT_EQ(ex.codigo, 2);
  }
  EXPECT_TRUE(requisicoes().empty());
  // With a project the configuration is read, and its fault is the answer.
  EXPECT_EQ(tarvNaPlataforma({"status", "loja"}).codigo, 1);
}

TEST_F(Status, ErrosDaPlataformaEDoEscopo) {
  auto nada = status({"nada"});
  EXPECT_EQ(nada.saida, "");
  EXPECT_TRUE(
      nada.erro.starts_with("erro: Não encontrado\n"
                            "      O projeto \"nada\" não existe nesta organização.\n"))
      << nada.erro;
  EXPECT_EQ(nada.codigo, 1);

  auto semEscopo = tarvNaPlataforma({"status", "loja"});
  EXPECT_EQ(semEscopo.saida, "");
  EXPECT_EQ(semEscopo.erro,
            "erro: nenhuma organização em escopo.\n"
            "      Rode `tarv orgs list` para ver as suas e `tarv orgs use <id>` para escolher.\n");
  EXPECT_EQ(semEscopo.codigo, 1);
}

}  // namespace
}  // namespace e2e
