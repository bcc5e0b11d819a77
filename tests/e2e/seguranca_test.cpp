// `tarv security` end to end: the summary of the scan of what a service runs, kept apart in
// three answers (completed with findings, completed clean, not concluded: exit 3), and the
// findings page by page with their fix column.
#include "plataforma_observada.h"

namespace e2e {
namespace {

// Ends standard error in each answer below that exits with 3, with or without --json.
const std::string Indefinida =
    "a análise de vulnerabilidades não concluiu; não há o que afirmar sobre esta imagem\n";
// Joins the scanner, its version and the date of its vulnerability database. A part the platform
// leaves out becomes a dash, as in "trivy 0.50.1 (base —)".
const std::string Ferramenta = "ferramenta: trivy 0.50.1 (base 2024-06-01)\n";
// The target shared by the findings of the service `api`. It fills the last column of the table
// and the "target" member of the JSON.
const std::string Onde = "node:20-slim (debian 12.5)";

// Runs `tarv security` against the observed platform. Tests use either the platform's own services
// (`api`, `worker`, `site`) or the service `x`, whose answers they write themselves with `analise`
// and `achados` before running the command.
class Seguranca : public PlataformaObservada {
 protected:
  Execucao security(std::vector<std::string> args) {
    // The subcommand goes in front, so tests list only what follows it. The organization comes
    // from the environment, which spares each test from choosing one first.
    args.insert(args.begin(), "security");
    return tarvNaPlataforma(std::move(args), comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  }

  // The next scan of the service `x`, as the platform would send it.
  void analise(const std::string& membros, int vezes = 1) {
    // `membros` is spliced in after a comma that is already there, so it must hold at least one
    // JSON member and no trailing comma. Tests that ask twice, once for text and once with --json,
    // pass 2 as `vezes`.
    responderCom("GET", "/api/v1/services/x/security/scan", 200,
                 R"({"scanned":true,"artifact_digest":"sha256:abc",)" + membros + "}", vezes);
  }

  // The next findings page of the service `x`.
  void achados(const std::string& itens, const std::string& resto = "") {
    // `resto` lands after the array but inside the object, so it has to bring its own leading
    // comma, as in `,"next_cursor":""`.
    responderCom("GET", "/api/v1/services/x/security/findings", 200,
                 R"({"items":[)" + itens + "]" + resto + "}");
  }

  // The query of the last findings request.
  std::string consultaDosAchados() {
    // Takes the last GET whatever its path, so call it right after the command that lists
    // findings. "(nenhuma)" means no request was made, while an empty string means a request
    // without a query.
    auto pedidos = requisicoes("GET");
    if (pedidos.empty()) return "(nenhuma)";
    const auto& alvo = pedidos.back().alvo;
    const auto q = alvo.find('?');
    return q == std::string::npos ? "" : alvo.substr(q + 1);
  }
};

// `corrigida` is raw JSON with its trailing comma, such as `"fixed_version":"1.2.4",`. An empty
// string leaves the member out altogether, which is how the "ausente" case is built.
std::string achado(const std::string& id, const std::string& corrigida, const std::string& estado) {
  return R"({"id":"f","vulnerability_id":")" + id +
         R"(","severity":"high","package_name":"p","installed_version":"1.0",)" + corrigida +
         R"("fix_state":")" + estado + R"(","target":"alvo"})";
}

// The full summary of a scan with findings, first as text and then as JSON, including which
// request it makes.
TEST_F(Seguranca, AnaliseConcluidaComAchados) {
  auto ex = security({"api"});
  // The five classes add up to the total: 1 + 2 + 3 + 2 + 0 = 8. The 5 with a fix are counted
  // across those classes and are not added to them.
  EXPECT_EQ(ex.saida,
            "artefato:  sha256:" + std::string(64, 'a') +
                "\n"
                "análise:   concluída\n"
                "quando:    1h atrás\n" +
                Ferramenta +
                "\n"
                "CRÍTICAS  ALTAS  MÉDIAS  BAIXAS  SEM CLASSE  COM CORREÇÃO  TOTAL\n"
                "1         2      3       2       0           5             8\n"
                "\n"
                "1 vulnerabilidade crítica tem correção: atualize antes da próxima publicação.\n");
  // The hint goes to standard error, so a redirected standard output holds the report alone.
  EXPECT_EQ(ex.erro, "\nPara a lista: tarv security api --findings\n");
  EXPECT_EQ(ex.codigo, 0);
  // The summary costs a single request, to the scan address. The findings are not fetched to build
  // it.
  auto pedidos = requisicoes("GET");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].alvo, "/api/v1/services/api/security/scan");
  EXPECT_EQ(pedidos[0].cabecalho("x-tarv-organization"), "org-acme");

  // The flag comes before the service here and after it in other tests, since both orders must
  // work. Only the two ends of the record are compared, and the hint must be gone from standard
  // error.
  auto json = security({"--json", "api"});
  EXPECT_TRUE(json.saida.starts_with("{\n  \"scanned\": true,\n")) << json.saida;
  EXPECT_TRUE(json.saida.ends_with("  \"scan_id\": \"scan-api-3\"\n}\n")) << json.saida;
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);
}

// A clean result may be stated only for a scan that succeeded and whose counts really came as 0.
// The second half shows that counts left out do not earn that sentence.
TEST_F(Seguranca, AnaliseConcluidaLimpaDizQueNadaFoiEncontrado) {
  analise(R"("status":"succeeded","scanned_at":"2021-06-01T12:00:00Z","scanner":"trivy",
             "scanner_version":"0.50.1","vulnerability_db_version":"2024-06-01",
             "critical_count":0,"high_count":0,"medium_count":0,"low_count":0,
             "unknown_count":0,"fixable_count":0,"findings_total":0,"decision_reason":"")",
          2);
  auto ex = security({"x"});
  // A scan from 2021 shows its calendar day, where the recent one of `api` shows "1h atrás". The
  // empty `decision_reason` adds no line.
  EXPECT_EQ(ex.saida,
            "artefato:  sha256:abc\n"
            "análise:   concluída\n"
            "quando:    2021-06-01\n" +
                Ferramenta +
                "\n"
                "CRÍTICAS  ALTAS  MÉDIAS  BAIXAS  SEM CLASSE  COM CORREÇÃO  TOTAL\n"
                "0         0      0       0       0           0             0\n"
                "\n"
                "nenhuma vulnerabilidade encontrada nesta análise.\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
  // JSON stays the record alone.
  auto json = security({"x", "--json"});
  EXPECT_TRUE(json.saida.ends_with("}\n")) << json.saida;
  EXPECT_EQ(json.saida.find("nenhuma vulnerabilidade"), std::string::npos);
  EXPECT_EQ(json.codigo, 0);

  // Counts the platform left out are dashes; without a total there is no hint either.
  analise(R"("status":"succeeded","critical_count":2,"fixable_count":1)");
  auto parcial = security({"x"});
  // Critical and fixable keep their 2 and 1, and the other five columns, total included, show
  // dashes. A missing count must not read as 0, because 0 would claim that nothing was found.
  EXPECT_EQ(parcial.saida,
            "artefato:  sha256:abc\n"
            "análise:   concluída\n"
            "quando:    —\n"
            "ferramenta: — — (base —)\n"
            "\n"
            "CRÍTICAS  ALTAS  MÉDIAS  BAIXAS  SEM CLASSE  COM CORREÇÃO  TOTAL\n"
            "2         —      —       —       —           1             —\n");
  EXPECT_EQ(parcial.erro, "");
  EXPECT_EQ(parcial.codigo, 0);
}

// A scan that did not finish exits with 3, so a script cannot take it for a clean one. Standard
// output keeps what is known about the artifact, and standard error explains what is missing.
TEST_F(Seguranca, AnaliseQueNaoConcluiuSaiTres) {
  auto tempo = security({"worker"});
  // The scanner and its version were recorded but the database date was not, so only that part is
  // a dash. The reason for the failure follows the state on the same line.
  EXPECT_EQ(tempo.saida, "artefato:  sha256:" + std::string(64, 'c') +
                             "\n"
                             "análise:   não concluiu — passou do tempo\n"
                             "quando:    —\n"
                             "ferramenta: trivy 0.50.1 (base —)\n");
  // The platform's own explanation comes first, set off by a blank line. In the running scan below
  // `failure_reason` is empty, and both the explanation and the blank line disappear.
  EXPECT_EQ(tempo.erro,
            "\nA análise passou de 10 minutos e foi interrompida.\n"
            "as contagens abaixo não existem: não houve relatório.\n" +
                Indefinida);
  EXPECT_EQ(tempo.codigo, 3);

  // Still running, with counts of 0 that state nothing: no table, no hint.
  analise(R"("status":"running","critical_count":0,"findings_total":0,"failure_reason":"")", 2);
  auto rodando = security({"x"});
  EXPECT_EQ(rodando.saida,
            "artefato:  sha256:abc\n"
            "análise:   não concluiu\n"
            "quando:    —\n"
            "ferramenta: — — (base —)\n");
  EXPECT_EQ(rodando.erro, "as contagens abaixo não existem: não houve relatório.\n" + Indefinida);
  EXPECT_EQ(rodando.codigo, 3);

  // With --json the record is the answer on standard output, and the exit code still says 3.
  auto json = security({"x", "--json"});
  // The members come out in the order they were sent, zeros and empty strings included, because
  // the JSON form passes the record on without judging it.
  EXPECT_EQ(json.saida,
            "{\n"
            "  \"scanned\": true,\n"
            "  \"artifact_digest\": \"sha256:abc\",\n"
            "  \"status\": \"running\",\n"
            "  \"critical_count\": 0,\n"
            "  \"findings_total\": 0,\n"
            "  \"failure_reason\": \"\"\n"
            "}\n");
  // The sentence about the counts belongs to the text form, so only the general warning is left
  // here.
  EXPECT_EQ(json.erro, Indefinida);
  EXPECT_EQ(json.codigo, 3);

  // `succeeded` without `scanned` is no completed scan either.
  responderCom("GET", "/api/v1/services/x/security/scan", 200,
               R"({"scanned":false,"artifact_digest":"","status":"succeeded"})");
  // Both members have to agree. Trusting `status` alone would turn this record into a clean scan
  // with exit code 0.
  auto semVarredura = security({"x", "--json"});
  EXPECT_EQ(semVarredura.saida,
            "{\n  \"scanned\": false,\n  \"artifact_digest\": \"\",\n  \"status\": "
            "\"succeeded\"\n}\n");
  EXPECT_EQ(semVarredura.erro, Indefinida);
  EXPECT_EQ(semVarredura.codigo, 3);
}

// With no scan at all there is no report, so standard output stays empty in both cases and only
// standard error and the code 3 speak.
TEST_F(Seguranca, SemAnaliseSaiTres) {
  // Never published: nothing runs, so nothing was scanned.
  auto site = security({"site"});
  EXPECT_EQ(site.saida, "");
  // Without a digest the second line says that nothing is published. With one, as for `x` below,
  // that line names the artifact instead.
  EXPECT_EQ(site.erro,
            "nenhuma análise deste artefato.\n"
            "este serviço não tem publicação ativa.\n" +
                Indefinida);
  EXPECT_EQ(site.codigo, 3);

  // Published, but its digest was never scanned.
  responderCom("GET", "/api/v1/services/x/security/scan", 200,
               R"({"scanned":false,"artifact_digest":"sha256:abc","status":"not_scanned"})");
  auto x = security({"x"});
  EXPECT_EQ(x.saida, "");
  EXPECT_EQ(x.erro, "nenhuma análise deste artefato.\nartefato: sha256:abc\n" + Indefinida);
  EXPECT_EQ(x.codigo, 3);
}

// The fix column depends on both `fix_state` and the list in `fixed_version`. The platform's own
// data comes first, then seven made-up findings that cover the combinations.
TEST_F(Seguranca, AchadosComAColunaDeCorrecao) {
  auto ex = security({"--findings", "api"});
  // Columns are padded by characters and not by bytes. "sem correção" counts as 12 although its
  // accented letters take two bytes each, so it gets 30 spaces to reach the width of 42 set by the
  // longest entry, 40 characters plus 2 between columns.
  EXPECT_EQ(ex.saida,
            "VULNERABILIDADE      SEVERIDADE  PACOTE            INSTALADA         CORREÇÃO      "
            "                            ONDE\n"
            "CVE-2024-2511        critical    openssl           3.0.11-1~deb12u2  "
            "3.0.13-1~deb12u1                          " +
                Onde +
                "\n"
                "CVE-2023-45853       high        zlib1g            1:1.2.13.dfsg-1   sem "
                "correção                              " +
                Onde +
                "\n"
                "CVE-2024-28849       high        follow-redirects  1.15.4            1.15.6   "
                "                                 " +
                Onde +
                "\n"
                "CVE-2024-29041       medium      express           4.18.2            4.19.2 / "
                "5.0.0-beta.3                     " +
                Onde +
                "\n"
                "CVE-2023-7104        medium      libsqlite3-0      3.40.1-2          "
                "desconhecida (3.40.1-2+deb12u1 / 3.41.0)  " +
                Onde +
                "\n"
                "CVE-2024-21538       medium      cross-spawn       7.0.3             7.0.5    "
                "                                 " +
                Onde +
                "\n"
                "CVE-2011-3374        low         apt               2.6.1             sem "
                "correção                              " +
                Onde +
                "\n"
                "TEMP-0841856-B18BAF  low         bash              5.2.15-2+b2       "
                "desconhecida                              " +
                Onde + "\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
  // With no list option given, the address carries no query, so the platform's own defaults apply.
  EXPECT_EQ(consultaDosAchados(), "");

  // Blanks and an empty piece around two versions, under each kind of state.
  achados(achado("disponivel", R"("fixed_version":" 1.2.4 , ,2.0.0 ",)", "available") + "," +
          achado("uma", R"("fixed_version":"1.2.4",)", "available") + "," +
          achado("nenhuma", R"("fixed_version":" , ",)", "available") + "," +
          achado("sem", R"("fixed_version":"1.2.4",)", "unavailable") + "," +
          achado("incerta", R"("fixed_version":" 1.2.4 , ,2.0.0 ",)", "fix_deferred") + "," +
          achado("so-uma", R"("fixed_version":"1.2.4 ,",)", "fix_deferred") + "," +
          achado("ausente", "", "fix_deferred"));
  auto tabela = security({"x", "--findings"});
  // An available fix without a usable version reads "disponível", and an unavailable one ignores
  // the version it carries. With "fix_deferred" the answer is "desconhecida", followed by the
  // versions in parentheses when there are two, but not when there is only one, as in "so-uma".
  EXPECT_EQ(tabela.saida,
            "VULNERABILIDADE  SEVERIDADE  PACOTE  INSTALADA  CORREÇÃO                      ONDE\n"
            "disponivel       high        p       1.0        1.2.4 / 2.0.0                 alvo\n"
            "uma              high        p       1.0        1.2.4                         alvo\n"
            "nenhuma          high        p       1.0        disponível                    alvo\n"
            "sem              high        p       1.0        sem correção                  alvo\n"
            "incerta          high        p       1.0        desconhecida (1.2.4 / 2.0.0)  alvo\n"
            "so-uma           high        p       1.0        desconhecida                  alvo\n"
            "ausente          high        p       1.0        desconhecida                  alvo\n");
  EXPECT_EQ(tabela.erro, "");
  EXPECT_EQ(tabela.codigo, 0);
}

// Follows a listing across two pages. Three findings are medium, so a limit of 2 gives a page of
// two and a last page of one.
TEST_F(Seguranca, AchadosPaginaAPagina) {
  auto primeira = security({"api", "--findings", "--limit", "2", "--severity", "medium"});
  // Widths come from the rows of this page alone. The package column is narrower than in the full
  // list because "follow-redirects" is not here.
  EXPECT_EQ(primeira.saida,
            "VULNERABILIDADE  SEVERIDADE  PACOTE        INSTALADA  CORREÇÃO                      "
            "            ONDE\n"
            "CVE-2024-29041   medium      express       4.18.2     4.19.2 / 5.0.0-beta.3         "
            "            " +
                Onde +
                "\n"
                "CVE-2023-7104    medium      libsqlite3-0  3.40.1-2   desconhecida "
                "(3.40.1-2+deb12u1 / 3.41.0)  " +
                Onde + "\n");
  // The cursor is printed in the form it must be typed for the next page, on standard error so
  // that the table stays clean.
  EXPECT_EQ(primeira.erro, "\nHá mais: --cursor 2\n");
  EXPECT_EQ(primeira.codigo, 0);
  EXPECT_EQ(consultaDosAchados(), "limit=2&severity=medium");

  auto ultima = security(
      {"api", "--findings", "--limit", "2", "--severity", "medium", "--cursor", "2", "--json"});
  // The JSON is the bare array of findings, without the page's cursor. It also carries the title
  // and the address, which the table has no column for.
  EXPECT_EQ(ultima.saida,
            "[\n"
            "  {\n"
            "    \"id\": \"f-06\",\n"
            "    \"vulnerability_id\": \"CVE-2024-21538\",\n"
            "    \"severity\": \"medium\",\n"
            "    \"package_name\": \"cross-spawn\",\n"
            "    \"installed_version\": \"7.0.3\",\n"
            "    \"fixed_version\": \"7.0.5\",\n"
            "    \"fix_state\": \"available\",\n"
            "    \"target\": \"node:20-slim (debian 12.5)\",\n"
            "    \"title\": \"cross-spawn: ReDoS\",\n"
            "    \"primary_url\": \"https://avd.aquasec.com/nvd/CVE-2024-21538\"\n"
            "  }\n"
            "]\n");
  EXPECT_EQ(ultima.erro, "");
  EXPECT_EQ(ultima.codigo, 0);
  // The query is in alphabetical order, although the command line gave limit, severity and then
  // cursor.
  EXPECT_EQ(consultaDosAchados(), "cursor=2&limit=2&severity=medium");

  // An empty cursor is no hint.
  achados(achado("a", "", "unknown"), R"(,"next_cursor":"")");
  auto semMais = security({"x", "--findings"});
  EXPECT_EQ(semMais.erro, "");
  EXPECT_EQ(semMais.codigo, 0);
}

// The same `worker` exits with 3 in the summary. A list request that was answered has succeeded
// even when it is empty, so the code is 0 and the doubt about the scan is left to the hint.
TEST_F(Seguranca, ListaVaziaNuncaSaiTres) {
  // The worker's scan did not conclude; its list is empty, and the list says where to look.
  auto ex = security({"worker", "--findings"});
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro,
            "nenhuma vulnerabilidade nesta lista.\n"
            "Confira o estado da análise: tarv security worker\n");
  EXPECT_EQ(ex.codigo, 0);
  auto json = security({"worker", "--findings", "--json"});
  // An empty array, and not empty output, so a program reading it can still parse the answer. The
  // hint is dropped as well.
  EXPECT_EQ(json.saida, "[]\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);
}

TEST_F(Seguranca, ValoresPassamSemConferencia) {
  // Outside the bounds: sent as typed, and the platform's refusal is the answer.
  auto ex = security({"api", "--findings", "--limit", "0"});
  EXPECT_EQ(ex.saida, "");
  // Only the start is compared, which leaves the rest of the platform's error open. A refusal by
  // the platform exits with 1, apart from 2 for wrong usage and 3 for a scan without a conclusion.
  EXPECT_TRUE(
      ex.erro.starts_with("erro: A entrada tem campos inválidos\n"
                          "      · limit: use um número de 1 a 200\n"))
      << ex.erro;
  EXPECT_EQ(ex.codigo, 1);
  EXPECT_EQ(consultaDosAchados(), "limit=0");

  // Without --findings the list options are accepted and not used; the last service counts.
  auto resumo = security({"site", "--severity", "bogus", "--cursor", "-1", "api"});
  EXPECT_EQ(resumo.codigo, 0);
  EXPECT_EQ(requisicoes("GET").back().alvo, "/api/v1/services/api/security/scan");
}

// Wrong usage prints the reason on standard error and the help on standard output, exits with 2
// and never reaches the platform.
TEST_F(Seguranca, ErrosDeUso) {
  // The help is read from the program itself, so a change in its wording does not break this test.
  const std::string ajuda = tarv({"security", "--help"}).saida;
  using Caso = std::pair<std::vector<std::string>, std::string>;
  // A value must be an argument of its own, so "--limit=5" is unknown as a whole, and a lone "-"
  // counts as an option too. A missing value is reported even when no service was given, as in the
  // "--cursor" case.
  for (const auto& [args, mensagem] : {
           Caso{{}, "diga qual serviço: `tarv security <serviço>`"},
           Caso{{"--findings", "--json"}, "diga qual serviço: `tarv security <serviço>`"},
           Caso{{"api", "--limit"}, "--limit precisa de um valor"},
           Caso{{"api", "--findings", "--severity"}, "--severity precisa de um valor"},
           Caso{{"--cursor"}, "--cursor precisa de um valor"},
           Caso{{"api", "--all"}, "opção desconhecida: --all"},
           Caso{{"api", "--limit=5"}, "opção desconhecida: --limit=5"},
           Caso{{"-"}, "opção desconhecida: -"},
       }) {
    auto ex = security(args);
    EXPECT_EQ(ex.saida, ajuda) << ::testing::PrintToString(args);
    EXPECT_EQ(ex.erro, "tarv security: " + mensagem + "\n\n");
    EXPECT_EQ(ex.codigo, 2);
  }
  // Checked after the whole loop, so one request from any of the cases would fail it.
  EXPECT_TRUE(requisicoes().empty());

  // --json is taken out first, so it never serves as a value; any other argument does.
  auto valor = security({"api", "--findings", "--cursor", "--json"});
  EXPECT_EQ(valor.codigo, 2);
  EXPECT_EQ(valor.erro, "tarv security: --cursor precisa de um valor\n\n");
  // "--limit" stands where the value of --severity is expected and is sent as that value, which
  // the query below confirms.
  security({"api", "--findings", "--severity", "--limit"});
  EXPECT_EQ(consultaDosAchados(), "severity=--limit");
}

}  // namespace
}  // namespace e2e
