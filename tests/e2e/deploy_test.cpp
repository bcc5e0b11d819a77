// `tarv deploy` end to end: argument handling before any request, the body and headers of the
// request, `--json` and `--detach`, the search for the deployment, the live narrative (with the
// platform's own publications and with scripted streams), the final report and its exit code,
// and a follow whose connection breaks.
#include <regex>

#include "conexoes.h"
#include "plataforma_observada.h"
#include "tarv/registros/entregas.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string Fluxos = "/api/v1/deployments/";

// Identifiers made at run time, written as "op-N" and "dep-N"; commits and digests as
// placeholders.
std::string semVariaveis(std::string texto) {
  texto = semIdentificadores(std::move(texto));
  texto = std::regex_replace(texto, std::regex(R"(\([0-9a-f]{7}\))"), "(<commit>)");
  return std::regex_replace(texto, std::regex("sha256:[0-9a-f]+"), "sha256:<digest>");
}

// The narrative of a publication of `api`, as the platform tells it, one entry per event.
const std::vector<std::string> NarrativaDaApi = {
    "  %6s  publicação recebida (operação op-N)\n",
    "  %6s  clonando acme/loja @ main (<commit>)\n",
    "  %6s  construindo a imagem a partir de api\n",
    "  … 41 linhas ficaram para trás — a saída inteira está em `tarv logs dep-N --build`\n",
    "  %6s  imagem pronta: sha256:<digest>…\n",
    "  %6s  análise de vulnerabilidades pedida para o digest publicado\n",
    "  %6s  publicando a revisão 4 em production\n",
    "  %6s  2 de 2 réplicas prontas\n",
    "  %6s  tráfego externo confirmado em api-loja.tarv.app\n",
    "  %6s  publicação pronta\n",
};

const char* const Acompanhando =
    "publicação enfileirada (operação op-N)\n"
    "publicação dep-N — acompanhando ao vivo\n\n";

const char* const NoAr = "\nestado:    no ar\nevidência: public_edge\n";

std::string juntar(const std::vector<std::string>& linhas, std::size_t de = 0,
                   std::size_t ate = SIZE_MAX) {
  std::string r;
  for (std::size_t i = de; i < linhas.size() && i < ate; ++i) r += linhas[i];
  return r;
}

class Deploy : public PlataformaObservada {
 protected:
  Execucao deploy(std::vector<std::string> args, Rodada rodada = {}) {
    args.insert(args.begin(), "deploy");
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }

  // A fault for the next requests, in the admin endpoint's own query form.
  void falhar(const std::string& consulta) {
    auto r = raiz("POST", "/_plataforma/falhas?" + consulta);
    EXPECT_EQ(r.status, 200) << r.corpo;
  }

  // The event streams opened so far.
  std::vector<RequisicaoRegistrada> fluxos() {
    std::vector<RequisicaoRegistrada> r;
    for (auto& q : requisicoes("GET"))
      if (q.alvo.ends_with("/events/stream")) r.push_back(std::move(q));
    return r;
  }
};

TEST_F(Deploy, UsoErradoNaoChegaAPlataforma) {
  const std::string ajuda = tarv({"deploy", "--help"}).saida;
  const std::string refusa =
      " não existe na publicação: o repositório é da origem do projeto.\n"
      "      Para trocá-lo, use `tarv source set <projeto> --repo ";
  const std::string resto =
      "`;\n"
      "      para publicar de outro repositório, crie outro projeto.\n"
      "      A publicação só ajusta a referência (--ref) e a pasta (--subdir).";
  const struct {
    std::vector<std::string> args;
    std::string mensagem;
  } casos[] = {
      {{}, "diga qual serviço: `tarv deploy <serviço>`"},
      {{"--json"}, "diga qual serviço: `tarv deploy <serviço>`"},
      // --json is taken out first, so it never serves as a value.
      {{"api", "--reason", "--json"}, "--reason precisa de um valor"},
      {{"api", "--ref"}, "--ref precisa de um valor"},
      {{"api", "--detach", "solto"}, "solto precisa de um valor"},
      {{"api", "--force", "x"}, "argumento desconhecido: \"--force\""},
      {{"api", "--repo", "acme/outro"}, "--repo" + refusa + "acme/outro" + resto},
      {{"api", "--ref", "v1", "--repo", "--ref"}, "--repo" + refusa + "…" + resto},
      {{"api", "--repo"}, "--repo" + refusa + "…" + resto},
      {{"api", "--repo", "  "}, "--repo" + refusa + "…" + resto},
      {{"api", "--image", "nginx"}, "--image" + refusa + "…" + resto},
  };
  for (const auto& c : casos) {
    auto ex = deploy(c.args);
    EXPECT_EQ(ex.erro, "tarv deploy: " + c.mensagem + "\n\n") << c.args.size();
    EXPECT_EQ(ex.saida, ajuda);
    EXPECT_EQ(ex.codigo, 2);
  }
  EXPECT_TRUE(requisicoes().empty());
}

TEST_F(Deploy, PedidoDesacopladoLevaSoOQueFoiDado) {
  const struct {
    std::vector<std::string> args;
    std::string corpo;
  } casos[] = {
      {{"api", "--detach"}, "{}"},
      {{"api", "--detach", "--reason", "hotfix"}, R"({"reason":"hotfix"})"},
      {{"api", "--ref", "v1", "--branch", "v2", "--detach"}, R"({"source":{"branch":"v2"}})"},
      {{"api", "--branch", "v2", "--ref", "", "--subdir", "web", "--detach"},
       R"({"source":{"branch":"","subdirectory":"web"}})"},
  };
  for (const auto& c : casos) {
    raiz("DELETE", "/_plataforma/requisicoes");
    auto ex = deploy(c.args);
    EXPECT_TRUE(std::regex_match(ex.saida, std::regex("op-[0-9]+\n"))) << ex.saida;
    EXPECT_EQ(ex.erro, "publicação enfileirada (operação " +
                           ex.saida.substr(0, ex.saida.size() - 1) + ").\n");
    EXPECT_EQ(ex.codigo, 0);
    auto feitas = requisicoes();
    ASSERT_EQ(feitas.size(), 1u) << "nada é acompanhado";
    EXPECT_EQ(feitas[0].metodo, "POST");
    EXPECT_EQ(feitas[0].alvo, "/api/v1/services/api/deployments");
    EXPECT_EQ(feitas[0].corpo, c.corpo);
    EXPECT_EQ(feitas[0].cabecalho("x-tarv-organization"), "org-acme");
    EXPECT_TRUE(
        std::regex_match(feitas[0].cabecalho("idempotency-key"), std::regex("cli-[0-9a-f]{32}")));
  }
}

TEST_F(Deploy, JSONImprimeAOperacaoENaoAcompanha) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--json", "api"}, {"api", "--detach", "--json"}}) {
    raiz("DELETE", "/_plataforma/requisicoes");
    auto ex = deploy(args);
    EXPECT_EQ(semVariaveis(ex.saida),
              "{\n  \"operation_id\": \"op-N\",\n  \"status\": \"queued\"\n}\n");
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
    EXPECT_EQ(requisicoes().size(), 1u);
  }
}

TEST_F(Deploy, AcompanhaAteFicarNoAr) {
  auto ex = deploy({"api", "--reason", "rotina"});
  EXPECT_TRUE(std::regex_match(ex.saida, std::regex("dep-[0-9]+\n"))) << ex.saida;
  const std::string implantacao = ex.saida.substr(0, ex.saida.size() - 1);
  auto segundos = tirarSegundos(ex.erro);
  EXPECT_EQ(semVariaveis(ex.erro), Acompanhando + juntar(NarrativaDaApi) + NoAr);
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_EQ(segundos.size(), 9u);
  EXPECT_TRUE(std::is_sorted(segundos.begin(), segundos.end()));

  auto q = fluxos();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].alvo, Fluxos + implantacao + "/events/stream");
  EXPECT_EQ(q[0].cabecalho("last-event-id"), "");
  const auto ultima = requisicoes().back();
  EXPECT_EQ(ultima.alvo, Fluxos + implantacao) << "o relatório lê a publicação por último";
}

TEST_F(Deploy, PublicacaoQueFalhaTerminaEm1) {
  auto ex = deploy({"relatorios"});
  tirarSegundos(ex.erro);
  EXPECT_EQ(semVariaveis(ex.erro),
            std::string(Acompanhando) +
                "  %6s  publicação recebida (operação op-N)\n"
                "  %6s  clonando acme/loja @ main (<commit>)\n"
                "  %6s  construindo a imagem a partir de /\n"
                "  %6s  o passo RUN npm ci terminou com código 1\n"
                "\nestado:    falhou\nevidência: none\n"
                "erro: a publicação terminou em \"failed\": A construção da imagem falhou\n");
  EXPECT_EQ(ex.codigo, 1);
}

TEST_F(Deploy, FluxoRoteirizado) {
  // Comments, a retry field, events without data, an empty message, data that is not the
  // narrative's shape, a skip notice without a readable payload, a line without event name,
  // and an event after "fim" that must never show.
  responderCom("GET", Fluxos, 200,
               ": olá\nretry: 3000\n\n"
               "id: 1\nevent: log\ndata: {\"message\":\"primeira\",\"level\":\"info\"}\n\n"
               "id: 2\nevent: log\n\n"
               "id: 3\nevent: log\ndata: {\"message\":\"\",\"level\":\"info\"}\n\n"
               "id: 4\nevent: salto\ndata: {\"skipped\":7,\"hint\":\"veja o build\"}\n\n"
               "id: 5\nevent: log\ndata: [\"não\", \"é\"]\n\n"
               "id: 6\nevent: salto\ndata: ?\n\n"
               "id: 7\ndata: {\"message\":\"sem nome\"}\n\n"
               "id: 8\nevent: log\ndata: {\"message\":42}\n\n"
               "id: 9\nevent: fim\ndata: {\"state\":\"ready\"}\n\n"
               "id: 10\nevent: log\ndata: {\"message\":\"depois do fim\"}\n\n");
  auto ex = deploy({"api"});
  tirarSegundos(ex.erro);
  EXPECT_EQ(semVariaveis(ex.erro), std::string(Acompanhando) +
                                       "  %6s  primeira\n"
                                       "  … 7 linhas ficaram para trás — veja o build\n"
                                       "  … 0 linhas ficaram para trás — \n"
                                       "  %6s  sem nome\n" +
                                       NoAr);
  EXPECT_EQ(ex.codigo, 0);
}

TEST_F(Deploy, FluxoQueFechaSemFimRelataAPublicacaoComoEsta) {
  responderCom("GET", Fluxos, 200, "id: 1\nevent: log\ndata: {\"message\":\"começou\"}\n\n");
  // The report's read: still deploying, with no label and no error record.
  responderCom("GET", Fluxos, 200, R"({"id":"dep-x","status":"deploying","display_status":""})");
  auto ex = deploy({"api"});
  tirarSegundos(ex.erro);
  EXPECT_EQ(semVariaveis(ex.erro), std::string(Acompanhando) +
                                       "  %6s  começou\n"
                                       "\nestado:    —\nevidência: \n"
                                       "erro: a publicação terminou em \"deploying\"\n");
  EXPECT_EQ(ex.codigo, 1);
}

TEST_F(Deploy, OperacaoQueTerminaSemPublicacao) {
  const struct {
    std::string operacao;
    std::string mensagem;
  } casos[] = {
      {R"({"status":"failed","error":{"code":"ORIGEM_AUSENTE","title":"Sem origem",
           "detail":"Configure a origem."}})",
       "a publicação terminou em \"failed\": Sem origem — Configure a origem."},
      {R"({"status":"cancelled","error":{"code":"X","title":"Cancelada"}})",
       "a publicação terminou em \"cancelled\": Cancelada"},
      {R"({"status":"superseded"})", "a publicação terminou em \"superseded\""},
  };
  for (const auto& c : casos) {
    raiz("DELETE", "/_plataforma/requisicoes");
    responderCom("GET", "/api/v1/services/api/deployments", 200, R"({"items":[]})");
    responderCom("GET", "/api/v1/operations/", 200, c.operacao);
    auto ex = deploy({"api"});
    EXPECT_EQ(ex.saida, "");
    EXPECT_EQ(semVariaveis(ex.erro),
              "publicação enfileirada (operação op-N)\nerro: " + c.mensagem + "\n");
    EXPECT_EQ(ex.codigo, 1);
    EXPECT_TRUE(fluxos().empty());
  }
}

// An operation that succeeded before its deployment is listed keeps the search going; that, and
// its 1-second pauses, are tested in-process (tests/unit/pausas_test.cpp).

TEST_F(Deploy, ConexaoQueCaiERetomaDoUltimoEvento) {
  falhar("tipo=queda&eventos=3&caminho=" + Fluxos);
  auto ex = deploy({"api"});
  tirarSegundos(ex.erro);
  EXPECT_EQ(semVariaveis(ex.erro),
            Acompanhando + juntar(NarrativaDaApi, 0, 3) +
                "  … a conexão caiu; reconectando em 1s (tentativa 1 de 5)\n" +
                juntar(NarrativaDaApi, 3) + NoAr);
  EXPECT_EQ(ex.codigo, 0);
  auto q = fluxos();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].cabecalho("last-event-id"), "");
  EXPECT_EQ(q[1].alvo, q[0].alvo);
  EXPECT_EQ(q[1].cabecalho("last-event-id"), "3");
}

// Separate drops each count from the first attempt again, and five failed reconnections in a
// row (1 to 5 seconds apart) give up with the last error: tested in-process, where the pauses
// are recorded instead of slept (tests/unit/pausas_test.cpp).

TEST_F(Deploy, ChamadasEFluxoEmDuasConexoesNoMaximo) {
  // Three search passes before the deployment shows: the calls share one connection, and the
  // stream may take another.
  responderCom("GET", "/api/v1/services/api/deployments", 200, R"({"items":[]})", 2);
  auto ex = deploy({"api"});
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
  // The request, five search calls, the stream and the report's read.
  EXPECT_EQ(portasDasRequisicoes(plataforma()).size(), 8u);
  EXPECT_LE(conexoesUsadas(plataforma()), 2u);
}

// Interrupting ends the command at once and asks the platform for nothing more: the
// publication goes on without it.
class DeployInterrompido : public Deploy {
 protected:
  void confirmarQueNadaFoiPedidoDepois() {
    for (const auto& q : requisicoes())
      EXPECT_TRUE(q.metodo == "GET" || q.alvo == "/api/v1/services/api/deployments")
          << q.metodo << " " << q.alvo;
    EXPECT_EQ(requisicoes("POST").size(), 1u);
  }
};

TEST_F(DeployInterrompido, DuranteABusca) {
  // The list never shows the deployment, so the search waits between passes.
  responderCom("GET", "/api/v1/services/api/deployments", 200, R"({"items":[]})", 0);
  auto ex = deploy({"api"}, interrompidaQuando(requisitado("GET", "/api/v1/operations/")));
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(semVariaveis(ex.erro), "publicação enfileirada (operação op-N)\n\ninterrompido\n");
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, testes::PrazoAposInterrupcao);
  confirmarQueNadaFoiPedidoDepois();
}

TEST_F(DeployInterrompido, DuranteOAcompanhamento) {
  // Half-second steps: the narrative is still unfolding when its first line shows.
  opcoesDaPlataforma.passoMs = 500;
  auto ex = deploy({"api"}, interrompidaQuando(erroContem("publicação recebida")));
  ASSERT_TRUE(std::regex_match(ex.saida, std::regex("dep-[0-9]+\n"))) << ex.saida;
  EXPECT_TRUE(ex.erro.ends_with("\n\ninterrompido\n")) << ex.erro;
  EXPECT_EQ(ex.erro.find("estado:"), std::string::npos);
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, testes::PrazoAposInterrupcao);
  confirmarQueNadaFoiPedidoDepois();

  const std::string implantacao = "/deployments/" + ex.saida.substr(0, ex.saida.size() - 1);
  EXPECT_TRUE(esperarAte(
      [&] { return registro<tarv::Deployment>(api("GET", implantacao), 200).Status == "ready"; },
      "a publicação segue até ficar no ar"));
}

TEST_F(DeployInterrompido, OIdentificadorChegaAoPipeAntesDoFim) {
  // A script reads the identifier from a pipe while the follow goes on: it must not wait in a
  // buffer for the command to end.
  opcoesDaPlataforma.passoMs = 500;
  auto ex = deploy({"api"}, interrompidaQuando(saidaContem("\n")));
  ASSERT_TRUE(std::regex_match(ex.saida, std::regex("dep-[0-9]+\n"))) << ex.saida;
  EXPECT_EQ(ex.erro.find("estado:"), std::string::npos);
  EXPECT_EQ(ex.codigo, 130);
}

TEST_F(DeployInterrompido, DuranteAPausaAntesDeReconectar) {
  falhar("tipo=queda&eventos=0&vezes=0&caminho=" + Fluxos);
  auto ex = deploy({"api"}, interrompidaQuando(erroContem("tentativa 2 de 5")));
  EXPECT_TRUE(ex.erro.ends_with("reconectando em 2s (tentativa 2 de 5)\n\ninterrompido\n"))
      << ex.erro;
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, testes::PrazoAposInterrupcao);
  EXPECT_EQ(fluxos().size(), 2u);
}

}  // namespace
}  // namespace e2e
