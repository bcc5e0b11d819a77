// `tarv status` end to end: the platform's overview of a project printed whole, the same
// document with and without --json apart from the escaping of "<", ">" and "&"; at a person's
// terminal a summary, redrawn by --watch; --until waiting for every service's state.
#include <filesystem>
#include <fstream>
#include <regex>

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

// The summary of the seeded `loja` at an 80-column terminal; `antiga` is the date of its
// oldest deployment (past 30 days an age is written as the date).
std::string resumoDaLoja(const std::string& antiga) {
  return "prj-loja  loja\n"
         "estado: No ar\n"
         "\n"
         "AMBIENTE    ROTA                                ALCANÇÁVEL\n"
         "production  https://api-loja.tarv.app           sim\n"
         "staging     https://site-loja-staging.tarv.app  não: aguardando a borda\n"
         "\n"
         "SERVIÇO     AMBIENTE    ESTADO           REVISÃO  COMMIT\n"
         "api         production  em execução      3        9c1d2e3\n"
         "worker      production  em execução      2        9c1d2e3\n"
         "site        staging     nunca publicado  —        —\n"
         "relatorios  staging     em execução      1        9c1d2e3\n"
         "\n"
         "PUBLICAÇÃO        SERVIÇO     AMBIENTE    RESULTADO  QUANDO\n"
         "dep-api-3         api         production  no ar      2h atrás\n"
         "dep-relatorios-1  relatorios  staging     falhou     1d atrás\n"
         "dep-api-2         api         production  no ar      3d atrás\n"
         "dep-worker-2      worker      production  no ar      5d atrás\n"
         "dep-api-1         api         production  "
         "no ar      " +
         antiga + "\n";
}

std::string dataDe(const std::string& documento, const std::string& implantacao) {
  const auto item = documento.find("\"id\": \"" + implantacao + "\"");
  const std::string chave = "\"created_at\": \"";
  const auto data = documento.find(chave, item);
  if (item == std::string::npos || data == std::string::npos) return "?";
  return documento.substr(data + chave.size(), 10);
}

std::size_t ocorrencias(const std::string& texto, const std::string& trecho) {
  std::size_t n = 0;
  for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
  return n;
}

class StatusNoTerminal : public Status {
 protected:
  Execucao status(std::vector<std::string> args, Rodada rodada) {
    args.insert(args.begin(), "status");
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }
  using Status::status;
};

// A person reads a summary; a pipe, CI and --json get the document, byte for byte as before.
TEST_F(StatusNoTerminal, UmResumoParaQuemLeEODocumentoParaOResto) {
  const auto cano = Status::status({"loja"});
  ASSERT_EQ(cano.codigo, 0);
  const std::string resumo = resumoDaLoja(dataDe(cano.saida, "dep-api-1"));

  auto pessoa = status({"loja"}, noTerminalSemCor(80));
  EXPECT_EQ(pessoa.saida, resumo);
  EXPECT_EQ(pessoa.erro, "");
  EXPECT_EQ(pessoa.codigo, 0);

  EXPECT_EQ(status({"loja", "--json"}, noTerminalSemCor(80)).saida, cano.saida);
  EXPECT_EQ(status({"loja"}, noTerminalSemCor(80, {"CI=true"})).saida, cano.saida);

  // What the platform sent is shown, never obeyed; empty lists are said in words.
  responderCom("GET", "/api/v1/projects/x/overview", 200, PanoramaComEComercial);
  EXPECT_EQ(status({"x"}, noTerminalSemCor(80)).saida,
            "prj-x  x\nestado: Rascunho & <testes>\n\nnenhum ambiente ainda.\n\n"
            "nenhum serviço ainda.\n\nnenhuma publicação ainda.\n");
  responderCom(
      "GET", "/api/v1/projects/x/overview", 200,
      std::regex_replace(PanoramaComEComercial, std::regex("Rascunho &"), "\\u001b[31mRascunho"));
  EXPECT_EQ(status({"x"}, noTerminalSemCor(80)).saida,
            "prj-x  x\nestado: ^[[31mRascunho <testes>\n\nnenhum ambiente ainda.\n\n"
            "nenhum serviço ainda.\n\nnenhuma publicação ainda.\n");
}

// In colour the states take their tone; on a narrow terminal the free text (routes, states)
// is cut with "…" and the identifiers stay whole.
TEST_F(StatusNoTerminal, ResumoEmCorENaLarguraDoTerminal) {
  auto cor = status({"loja"}, noTerminal(80));
  EXPECT_NE(cor.saida.find("\x1b[32mem execução\x1b[0m"), std::string::npos) << cor.saida;
  EXPECT_NE(cor.saida.find("\x1b[31mfalhou\x1b[0m"), std::string::npos) << cor.saida;
  std::string semCor = std::regex_replace(cor.saida, std::regex("\x1b\\[[0-9]+m"), "");
  EXPECT_EQ(semCor, status({"loja"}, noTerminalSemCor(80)).saida);

  auto estreito = status({"loja"}, noTerminalSemCor(40));
  EXPECT_EQ(estreito.codigo, 0);
  EXPECT_NE(estreito.saida.find("…"), std::string::npos) << estreito.saida;
  for (const char* id : {"dep-relatorios-1", "relatorios", "production", "9c1d2e3"})
    EXPECT_NE(estreito.saida.find(id), std::string::npos) << id << "\n" << estreito.saida;
  EXPECT_EQ(estreito.saida.find("https://site-loja-staging.tarv.app"), std::string::npos)
      << estreito.saida;
}

// --watch draws the summary over the one before it until interrupted (130), the same
// summary each time; the line under it says how to leave.
TEST_F(StatusNoTerminal, WatchRedesenhaNoLugarAteOCtrlC) {
  const std::string resumo = resumoDaLoja(dataDe(Status::status({"loja"}).saida, "dep-api-1")) +
                             "\natualiza a cada 2s · Ctrl-C para sair\n";
  const Condicao duasVezes{"dois redesenhos", [](const e2e::Execucao& ex) {
                             return ocorrencias(ex.saida, "\x1b[J") >= 2;
                           }};
  auto ex = status({"loja", "--watch"}, interrompidaQuando(duasVezes, noTerminalSemCor(80)));
  const std::string sobe = "\x1b[" + std::to_string(ocorrencias(resumo, "\n")) + "A\x1b[J";
  EXPECT_EQ(ex.saida, resumo + sobe + resumo + sobe + resumo);
  EXPECT_EQ(ex.erro, "\ninterrompido\n");
  EXPECT_EQ(ex.codigo, 130);
}

// --until: one service whose latest deployment failed ends the wait with 1, at a terminal
// (the summary stays, the waiting line goes) and piped (the final document).
TEST_F(StatusNoTerminal, UntilTerminaComUmQuandoUmServicoFalhou) {
  const std::string documento = Status::status({"loja"}).saida;
  const std::string erro =
      "erro: o serviço relatorios falhou na publicação dep-relatorios-1.\n"
      "      Veja o que houve com `tarv logs dep-relatorios-1`.\n";
  auto pessoa = status({"loja", "--until", "ready"}, noTerminalSemCor(80));
  EXPECT_EQ(pessoa.saida, resumoDaLoja(dataDe(documento, "dep-api-1")) +
                              "\nesperando todos os serviços em ready (até 10m0s) · Ctrl-C "
                              "para sair\n\x1b[2A\x1b[J");
  EXPECT_EQ(pessoa.erro, erro);
  EXPECT_EQ(pessoa.codigo, 1);

  auto cano = Status::status({"loja", "--until=ready"});
  EXPECT_EQ(cano.saida, documento);
  EXPECT_EQ(cano.erro, erro);
  EXPECT_EQ(cano.codigo, 1);
  // Waiting for the failed state itself is not a failure, but the others never get there.
  EXPECT_EQ(Status::status({"loja", "--until", "failed", "--timeout", "1s"}).codigo, 1);
}

// A project that is not there is an error at once, never a pass; a project that never gets
// there ends at the bound with 1, the last document printed.
TEST_F(StatusNoTerminal, UntilSemProjetoOuAlemDoLimite) {
  auto nada = Status::status({"nada", "--until", "ready"});
  EXPECT_EQ(nada.saida, "");
  EXPECT_TRUE(nada.erro.starts_with("erro: Não encontrado\n")) << nada.erro;
  EXPECT_EQ(nada.codigo, 1);
  EXPECT_EQ(requisicoes("GET").size(), 1u);

  // blog has no service: nothing there is ready.
  auto blog = Status::status({"blog", "--until", "ready", "--timeout", "1s"});
  EXPECT_EQ(blog.saida, Status::status({"blog"}).saida);
  EXPECT_EQ(blog.erro,
            "erro: o projeto blog não chegou a \"ready\" em 1s.\n"
            "      Veja como está com `tarv status blog`.\n");
  EXPECT_EQ(blog.codigo, 1);
}

class StatusAtePronto : public Status {
 protected:
  void SetUp() override {
    Status::SetUp();
    // Slow enough that the wait sees the publication before it is ready.
    opcoesDaPlataforma.passoMs = 300;
  }
};

// A publication under way: --until ready keeps reading until it is ready, then ends with 0
// and prints the document that said so.
TEST_F(StatusAtePronto, UntilReadyEsperaAPublicacaoFicarPronta) {
  const auto pedida = api("POST", "/services/svc-painel-web/deployments", "{}",
                          {"Idempotency-Key: k1"}, "org-boreal");
  ASSERT_EQ(pedida.status, 202) << pedida.corpo;
  std::string emCurso;
  ASSERT_TRUE(esperarAte(
      [&] {
        const auto r = api("GET", "/projects/painel/overview", std::nullopt, {}, "org-boreal");
        const auto p = r.corpo.find("\"recent_deployments\":[{");
        if (p == std::string::npos || r.corpo.find("\"status\":\"ready\"", p) != std::string::npos)
          return false;
        emCurso = r.corpo;
        return true;
      },
      "a publicação listada e ainda não pronta"));
  const auto antes = requisicoes("GET").size();

  auto ex = tarvNaPlataforma({"status", "painel", "--until", "ready", "--json"},
                             comAmbiente({"TARV_ORGANIZATION=org-boreal"}));
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_NE(ex.saida.find("\"recent_deployments\": [\n    {\n      \"id\": \"dep-"),
            std::string::npos)
      << ex.saida;
  EXPECT_NE(ex.saida.find("\"status\": \"ready\",\n      \"display_status\": \"no ar\""),
            std::string::npos)
      << ex.saida;
  EXPECT_GE(requisicoes("GET").size() - antes, 2u);
}

}  // namespace
}  // namespace e2e
