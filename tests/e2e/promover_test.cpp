// `tarv artifacts` and `tarv promote` end to end: the listing of what can be promoted, where
// the artifact comes from (given, a release, the active release of another service) and each
// way that fails, the request, `--json`, `--detach`, and the follow with promote's own wording.
#include <regex>

#include "plataforma_observada.h"
#include "tarv/registros/entregas.h"

namespace e2e {
namespace {

// Runs `tarv artifacts` and `tarv promote` against the test platform and compares standard output,
// standard error and exit code word for word. Where the platform's own data lacks a case, a test
// queues an answer with responderCom and then runs the command. The requests are read back
// afterwards, to prove what was or was not sent. That log keeps growing across the runs of one
// test, so a check on its size or contents covers the runs made before it and depends on where it
// stands.
const std::string DigestA =
    "sha256:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

// A plain pointer, so an expectation wraps the text before it in a std::string first: two pointers
// cannot be added.
const char* const NadaReconstruido =
    "  nada será reconstruído: sobe exatamente a versão já verificada\n";

class Promover : public PlataformaObservada {
 protected:
  // The organization goes in front of whatever environment the caller passes, and the rest of
  // `rodada` is left as given. Both parameters are copies, so a test can use the same argument
  // list again.
  Execucao rodar(std::vector<std::string> args, Rodada rodada = {}) {
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }

  // The releases read so far, one target per read.
  std::vector<std::string> leiturasDeReleases() {
    std::vector<std::string> r;
    // Matching on the bare word covers both forms, the list under a service and `/releases/<id>`.
    // An empty result therefore means that neither was asked for.
    for (const auto& q : requisicoes("GET"))
      if (q.alvo.find("release") != std::string::npos) r.push_back(q.alvo);
    return r;
  }
};

TEST_F(Promover, ArtifactsListaAsReleases) {
  // The second form carries one word too many, and the output must not change for it. The first
  // element names its type because the loop's element type is deduced from it; bare braces deduce
  // nothing.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"artifacts", "api"}, {"artifacts", "api", "ignorado"}}) {
    auto ex = rodar(args);
    // Digests are cut to twelve hex digits plus an ellipsis, and a release with neither artifact
    // nor digest shows a dash in both columns. Padding counts characters, not bytes: "REVISÃO" is
    // 7 wide plus 2 spaces, so the next column starts 9 characters later in every row, although
    // "Ã" takes two bytes.
    EXPECT_EQ(ex.saida,
              "ARTEFATO   REVISÃO  ESTADO      DIGEST                ATIVADA\n"
              "art-api-3  3        active      sha256:aaaaaaaaaaaa…  2h atrás\n"
              "art-api-2  2        superseded  sha256:bbbbbbbbbbbb…  3d atrás\n"
              "—          1        superseded  —                     12d atrás\n");
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
  // Two runs, two reads: the extra word caused no request of its own.
  EXPECT_EQ(leiturasDeReleases(), (std::vector<std::string>{"/api/v1/services/api/releases",
                                                            "/api/v1/services/api/releases"}));

  // --json: the API's items, every field kept.
  auto json = rodar({"artifacts", "--json", "api"});
  EXPECT_EQ(json.codigo, 0);
  EXPECT_TRUE(json.saida.starts_with("[\n  {\n    \"id\": \"rel-api-3\",")) << json.saida;
  // The output is decoded back into the client's own type, so it has to be valid JSON of the right
  // shape before any value is compared.
  auto impressas = tarv::decodificarJSON<std::vector<tarv::Release>>(json.saida);
  ASSERT_TRUE(impressas.has_value()) << json.saida;
  const auto daAPI =
      registro<tarv::ListReleasesResponse>(api("GET", "/services/api/releases"), 200);
  const tarv::OpcoesDeEscrita compacto{.indentar = false, .escaparHTML = false};
  // Both lists pass through the same writer with the same options, so a difference here is one of
  // values, not of indentation or escaping.
  EXPECT_EQ(tarv::paraJSON(*impressas, compacto), tarv::paraJSON(daAPI.Items, compacto));

  // An empty history is not an error: the notice goes to standard error and the exit code stays 0.
  // With `--json` the notice disappears and an empty list is printed, so a reader of standard
  // output still gets a document.
  auto vazio = rodar({"artifacts", "site"});
  EXPECT_EQ(vazio.saida, "");
  EXPECT_EQ(vazio.erro, "nenhuma versão publicada ainda: não há o que promover.\n");
  EXPECT_EQ(vazio.codigo, 0);
  auto vazioJSON = rodar({"artifacts", "site", "--json"});
  EXPECT_EQ(vazioJSON.saida, "[]\n");
  EXPECT_EQ(vazioJSON.erro, "");

  // A flag does not count as the service, so this is a usage error with code 2, found before there
  // is anything to list.
  auto semServico = rodar({"artifacts", "--json"});
  EXPECT_EQ(semServico.erro, "tarv artifacts: diga qual serviço: `tarv artifacts <serviço>`\n\n");
  EXPECT_EQ(semServico.codigo, 2);
}

TEST_F(Promover, UsoErradoNaoChegaAPlataforma) {
  // Taken from the command itself, so a change in the help text does not break the cases below.
  const std::string ajuda = tarv({"promote", "--help"}).saida;
  const std::string semOrigem =
      "diga de onde vem a versão: `--from <serviço>`, `--release <id>` ou `--artifact <id>`";
  // The rows leave out the leading "promote". An empty value for `--artifact` counts as no origin
  // at all, and `--release --json` does not take the second flag as the value of the first. A
  // loose last word is reported as lacking a value, while `--to`, which has one, is reported as
  // unknown.
  const struct {
    std::vector<std::string> args;
    std::string mensagem;
  } casos[] = {
      {{"--json"}, "diga o serviço de destino: `tarv promote <serviço> --from <serviço>`"},
      {{"site"}, semOrigem},
      {{"site", "--detach", "--json"}, semOrigem},
      {{"site", "--artifact", ""}, semOrigem},
      {{"site", "--from"}, "--from precisa de um valor"},
      {{"site", "--release", "--json"}, "--release precisa de um valor"},
      {{"site", "--from", "api", "solto"}, "solto precisa de um valor"},
      {{"site", "--to", "api"}, "argumento desconhecido: \"--to\""},
  };
  for (const auto& c : casos) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "promote");
    auto ex = rodar(args);
    // The message and a blank line go to standard error and the help to standard output; code 2
    // tells wrong usage from a promotion that failed, which gives 1.
    EXPECT_EQ(ex.erro, "tarv promote: " + c.mensagem + "\n\n") << c.mensagem;
    EXPECT_EQ(ex.saida, ajuda);
    EXPECT_EQ(ex.codigo, 2);
  }
  // Holds for the whole loop and the help run: usage is settled before any request goes out.
  EXPECT_TRUE(requisicoes().empty());
}

TEST_F(Promover, PromoveAReleaseAtivaEAcompanha) {
  auto ex = rodar({"promote", "site", "--from", "api"});
  // Only the deployment's identifier reaches standard output, so a script can capture it while the
  // narrative goes to standard error.
  EXPECT_TRUE(std::regex_match(ex.saida, std::regex("dep-[0-9]+\n"))) << ex.saida;
  // Elapsed times differ between runs. They are replaced in place before the comparison, which is
  // why the expected text has `%6s` where they stood.
  tirarSegundos(ex.erro);
  EXPECT_EQ(semIdentificadores(ex.erro),
            std::string("promovendo art-api-3 (sha256:aaaaaaaaaaaa…) → site\n") + NadaReconstruido +
                "\n"
                "  %6s  promoção recebida: artefato art-api-3\n"
                "  %6s  nada a construir: sobe o digest já verificado " +
                DigestA +
                "\n"
                "  %6s  publicando a revisão 1 em staging\n"
                "  %6s  2 de 2 réplicas prontas\n"
                "  %6s  publicação pronta\n"
                "\nestado:    no ar\nevidência: public_edge\n");
  EXPECT_EQ(ex.codigo, 0);
  auto posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].alvo, "/api/v1/services/site/deployments");
  // The release has been resolved to its artifact by now: the body names the artifact alone,
  // without the source service or the digest.
  EXPECT_EQ(posts[0].corpo, R"({"artifact_id":"art-api-3"})");
  // The key is new for each run, so its form is checked: "cli-" and 32 hex digits.
  EXPECT_TRUE(
      std::regex_match(posts[0].cabecalho("idempotency-key"), std::regex("cli-[0-9a-f]{32}")));
  // One read, of the source's releases; the target's own history is not consulted.
  EXPECT_EQ(leiturasDeReleases(), std::vector<std::string>{"/api/v1/services/api/releases"});
}

TEST_F(Promover, JSONEDesacoplado) {
  // The artifact given directly: no release is read and no digest is known.
  auto json = rodar({"promote", "site", "--json", "--artifact", "art-api-2", "--from", "api"});
  EXPECT_EQ(semIdentificadores(json.saida),
            "{\n"
            "  \"artifact_id\": \"art-api-2\",\n"
            "  \"deployment_id\": \"dep-N\",\n"
            "  \"digest\": \"\",\n"
            "  \"operation_id\": \"op-N\",\n"
            "  \"service_id\": \"site\"\n"
            "}\n");
  // With no digest known, the parentheses are left out of the first line altogether.
  EXPECT_EQ(json.erro, std::string("promovendo art-api-2 → site\n") + NadaReconstruido);
  EXPECT_EQ(json.codigo, 0);
  EXPECT_TRUE(leiturasDeReleases().empty());

  // A release read directly, whatever --from says, and one without a digest.
  responderCom("GET", "/api/v1/releases/rel-x", 200,
               R"({"id":"rel-x","status":"superseded","artifact_id":"art-api-2"})");
  auto semDigest = rodar({"promote", "site", "--release", "rel-x", "--json"});
  // The dash stands for a release that was read and had no digest. An artifact given directly
  // leaves the member empty instead, as in the run above.
  EXPECT_TRUE(semDigest.saida.find("\"digest\": \"—\",") != std::string::npos) << semDigest.saida;
  EXPECT_EQ(semDigest.erro, std::string("promovendo art-api-2 (—) → site\n") + NadaReconstruido);

  // With `--detach` the identifier still goes to standard output, and one line naming the
  // operation takes the place of the narrative.
  auto desacoplado = rodar({"promote", "site", "--release", "rel-api-2", "--detach"});
  EXPECT_TRUE(std::regex_match(desacoplado.saida, std::regex("dep-[0-9]+\n")));
  EXPECT_EQ(semIdentificadores(desacoplado.erro),
            std::string("promovendo art-api-2 (sha256:bbbbbbbbbbbb…) → site\n") + NadaReconstruido +
                "promoção dep-N enfileirada (operação op-N).\n");
  EXPECT_EQ(desacoplado.codigo, 0);
  // The log holds all three runs, so this also shows that `--json` returns without following the
  // deployment.
  for (const auto& q : requisicoes("GET"))
    EXPECT_FALSE(q.alvo.starts_with("/api/v1/deployments/")) << "nada é acompanhado: " << q.alvo;
}

TEST_F(Promover, OrigemSemArtefato) {
  // Three origins that resolve to no artifact: a release named directly, an active release without
  // one, and a service with no active release. Each has its own wording, so the user knows which
  // of them to look into.
  const struct {
    std::vector<std::string> args;
    std::string mensagem;
  } casos[] = {
      {{"--release", "rel-api-1"},
       "a release rel-api-1 não tem artefato associado.\n"
       "      Ela é anterior ao registro de artefatos e não pode ser promovida."},
      {{"--from", "relatorios"}, "a release ativa de relatorios não tem artefato associado"},
      {{"--from", "site"},
       "site não tem versão ativa para promover.\n"
       "      Rode `tarv artifacts site` para ver o histórico."},
  };
  for (const auto& c : casos) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"promote", "api"});
    auto ex = rodar(args);
    EXPECT_EQ(ex.saida, "");
    // Further lines of a message are indented six spaces, the width of "erro: ", so they line up
    // with its first line.
    EXPECT_EQ(ex.erro, "erro: " + c.mensagem + "\n");
    // The arguments were well formed, so the code is 1 and no help is printed.
    EXPECT_EQ(ex.codigo, 1);
  }
  // Older releases with artifacts do not stand in for an active one.
  responderCom("GET", "/api/v1/services/api/releases", 200,
               R"({"items":[{"id":"r2","status":"superseded","artifact_id":"a2"},
                            {"id":"r1","status":"rolled_back","artifact_id":"a1"}]})");
  auto inativas = rodar({"promote", "site", "--from", "api"});
  // The service named is the source, api, not the target: that is where the active release is
  // missing.
  EXPECT_EQ(inativas.erro,
            "erro: api não tem versão ativa para promover.\n"
            "      Rode `tarv artifacts api` para ver o histórico.\n");
  EXPECT_EQ(inativas.codigo, 1);
  // None of the four runs got as far as asking for a deployment.
  EXPECT_TRUE(requisicoes("POST").empty());
}

TEST_F(Promover, AceitaSemIdentificadorDaPromocao) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"promote", "site", "--artifact", "art-api-3"},
        {"promote", "site", "--artifact", "art-api-3", "--json"}}) {
    // One answer is queued per pass, for the one request that pass sends.
    responderCom("POST", "/api/v1/services/site/deployments", 202,
                 R"({"operation_id":"op-sem","status":"queued"})");
    auto ex = rodar(args);
    EXPECT_EQ(ex.saida, "");
    // Accepted but impossible to follow: without the deployment's identifier the command fails
    // with code 1, even though the promotion may go ahead. The operation is named so the user has
    // something to search for. Standard output stays empty in both forms, `--json` included.
    EXPECT_EQ(ex.erro, std::string("promovendo art-api-3 → site\n") + NadaReconstruido +
                           "erro: a API aceitou a promoção e não devolveu o identificador dela "
                           "(operação op-sem); acompanhe com `tarv logs`\n");
    EXPECT_EQ(ex.codigo, 1);
  }
}

TEST_F(Promover, PromocaoQueFalhaUsaAPropriaRedacao) {
  // The report shows `display_status` while the error line quotes the raw `status`. In the second
  // case the missing verification level leaves its label with nothing after it, and the missing
  // error drops the colon and title from the last line.
  const struct {
    std::string publicacao;
    std::string relatorio;
  } casos[] = {
      {R"({"status":"failed","display_status":"falhou","verification_level":"none",
           "error":{"code":"X","title":"As réplicas não ficaram prontas"}})",
       "\nestado:    falhou\nevidência: none\n"
       "erro: a promoção terminou em \"failed\": As réplicas não ficaram prontas\n"},
      {R"({"status":"cancelled","display_status":"cancelada"})",
       "\nestado:    cancelada\nevidência: \nerro: a promoção terminou em \"cancelled\"\n"},
  };
  for (const auto& c : casos) {
    // The stream, then the report's read of the deployment.
    responderCom("GET", "/api/v1/deployments/", 200, "event: fim\ndata: {}\n\n");
    // Both answers match by the same path prefix, since the identifier is not known beforehand,
    // and are handed out in the order queued. Swapped, the stream would receive the deployment's
    // JSON.
    responderCom("GET", "/api/v1/deployments/", 200, c.publicacao);
    auto ex = rodar({"promote", "site", "--artifact", "art-api-3"});
    EXPECT_EQ(ex.erro,
              std::string("promovendo art-api-3 → site\n") + NadaReconstruido + "\n" + c.relatorio);
    EXPECT_EQ(ex.codigo, 1);
  }
}

}  // namespace
}  // namespace e2e
