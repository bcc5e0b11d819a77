// `tarv source` end to end: the project's repository shown, set (the token read from standard
// input only) and disconnected.
#include <regex>

#include "plataforma_observada.h"

namespace e2e {
namespace {

// Usage errors print this whole text on standard output while the reason goes to standard error,
// and ErrosDeUsoNadaPedemNemLeem compares it byte for byte. A change to one space or accent in the
// command's help has to be made here too.
const char* const AjudaDoSource =
    "tarv source — de onde o projeto publica\n"
    "\n"
    "Uso:\n"
    "  tarv source <get|set|disconnect> <projeto> [opções] [--json]\n"
    "\n"
    "  get <projeto>         mostra a origem, ou diz que não há\n"
    "  set <projeto>         configura ou troca a origem\n"
    "  disconnect <projeto>  desconecta\n"
    "\n"
    "A origem é do PROJETO. Todos os serviços dele publicam do mesmo repositório e\n"
    "diferem apenas na pasta que constroem (`services create --subdir`).\n"
    "Para publicar de outro repositório, crie outro projeto.\n"
    "\n"
    "Opções de set:\n"
    "  --provider NOME    github, gitlab ou bitbucket. Obrigatório quando o\n"
    "                     endereço não diz o host (`dono/repo`); quando diz, o host\n"
    "                     decide, e um provedor diferente dele é recusado\n"
    "  --repo ENDEREÇO    `dono/repo`, a URL completa ou o endereço SSH. GitHub e\n"
    "                     Bitbucket são `dono/repositório`; o GitLab aceita subgrupos\n"
    "                     (`grupo/subgrupo/projeto`). Guarda-se a forma canônica:\n"
    "                     sem host, sem `.git`, em minúsculas\n"
    "  --ref NOME         branch, tag ou commit; sem valor, `main`\n"
    "  --account NOME     a identidade da credencial no provedor — não o dono do\n"
    "                     repositório; opcional com token\n"
    "  --kind git|image   `image` publica uma imagem já construída; sem valor, `git`\n"
    "  --token            lê o token da ENTRADA PADRÃO\n"
    "\n"
    "O endereço é conferido pela API, com a mesma regra que a publicação usa: um\n"
    "host fora de GitHub, GitLab e Bitbucket é `SOURCE_PROVIDER_NOT_ALLOWED`; um\n"
    "endereço incompleto ou malformado volta com a frase do que falta.\n"
    "\n"
    "O token entra por stdin, nunca por argumento: o argumento inteiro fica no\n"
    "histórico do shell e na lista de processos, onde qualquer usuário local o lê.\n"
    "Sem token, a origem vale para repositório público.\n";
;

// Expected on standard error, so that standard output holds just the answer, even with --json. It
// ends in a newline, so an error that follows starts on its own line. The interruption test also
// waits for this exact text before it acts.
const char* const Pergunta = "cole o token e pressione Enter:\n";

// Values start at the sixteenth column, counted in characters and not in bytes: "repositório:" is
// 12 characters plus 3 spaces, "conta:" is 6 plus 9. Padding by bytes would shift the accented
// labels by one.
const char* const OrigemDaLoja =
    "provedor:      github\n"
    "repositório:   acme/loja\n"
    "referência:    main\n"
    "conta:         acme-bot\n"
    "autenticada:   sim\n";

// Having no source is an answer, not a failure: `get` prints this on standard output with code 0.
// Later tests use it to show that a refused set stored nothing and that a disconnect took effect.
const char* const SemOrigem =
    "este projeto ainda não tem origem configurada\n"
    "      Configure com `tarv source set <projeto> --provider github --repo dono/repo`.\n";

Rodada digitado(ModoDeEntrada modo, std::string texto) {
  return comEntrada(modo, std::move(texto));
}

// Runs `tarv source` against the observed platform with org-acme already in scope. A test that
// needs a run with no scope calls tarvNaPlataforma directly.
class Origem : public PlataformaObservada {
 protected:
  // Callers pass the words after "source" and may hand in a run with its own input. Both
  // parameters are copies, so a case's Rodada can still be printed after the run. The organization
  // goes in front of the variables the run already carries.
  Execucao source(std::vector<std::string> args, Rodada rodada = {}) {
    args.insert(args.begin(), "source");
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }

  // The PUT requests received so far in the test. They add up from run to run, so after several
  // sets a test takes back() for the latest.
  std::vector<RequisicaoRegistrada> definicoes() { return requisicoes("PUT"); }
};

TEST_F(Origem, MostraAOrigemOuDizQueNaoHa) {
  // The word after the project is dropped without an error.
  auto loja = source({"get", "loja", "ignorado"});
  EXPECT_EQ(loja.saida, OrigemDaLoja);
  EXPECT_EQ(loja.erro, "");
  EXPECT_EQ(loja.codigo, 0);

  // The project can be given by id as here, or by name as in the --json call further down; both
  // find the same empty source.
  auto blog = source({"get", "prj-blog"});
  EXPECT_EQ(blog.saida, SemOrigem);
  EXPECT_EQ(blog.erro, "");
  EXPECT_EQ(blog.codigo, 0);

  // --json may stand before or after the project: it is taken out before the words are counted, so
  // "loja" is still read as the project.
  auto json = source({"get", "--json", "loja"});
  EXPECT_EQ(json.saida,
            "{\n"
            "  \"configured\": true,\n"
            "  \"kind\": \"git\",\n"
            "  \"provider\": \"github\",\n"
            "  \"account\": \"acme-bot\",\n"
            "  \"repository\": \"acme/loja\",\n"
            "  \"ref\": \"main\",\n"
            "  \"state\": \"connected\",\n"
            "  \"authenticated\": true,\n"
            "  \"auth_method\": \"token\"\n"
            "}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);
  EXPECT_EQ(source({"get", "blog", "--json"}).saida, "{\n  \"configured\": false\n}\n");

  using Caso = std::pair<std::string, std::string>;
  for (const auto& [corpo, esperado] : {
           // Blank and absent values are the dash; an empty account and an absent
           // authentication say nothing and "público".
           Caso{R"({"configured":true,"provider":"  ","ref":"","account":""})",
                "provedor:      —\n"
                "repositório:   —\n"
                "referência:    —\n"
                "autenticada:   não (repositório público)\n"},
           // Values are shown untrimmed.
           Caso{R"({"configured":true,"provider":" gitlab ","repository":"g/s/p","ref":"v1",
                    "account":" ","authenticated":false,"oauth_providers":["gitlab"]})",
                "provedor:       gitlab \n"
                "repositório:   g/s/p\n"
                "referência:    v1\n"
                "conta:          \n"
                "autenticada:   não (repositório público)\n"},
           // Not configured: nothing else of the record matters.
           Caso{R"({"configured":false,"provider":"github","repository":"a/b"})", SemOrigem},
       }) {
    // Each turn gives the same path a new answer, which has to replace the last one. The bodies
    // set two rules apart: a provider of two spaces becomes the dash, but an account of one space
    // still gets its row, with 9 spaces of padding plus the value itself. An empty account drops
    // the row.
    responderCom("GET", "/api/v1/projects/x/source", 200, corpo);
    auto ex = source({"get", "x"});
    EXPECT_EQ(ex.saida, esperado);
    EXPECT_EQ(ex.codigo, 0);
  }

  auto nada = source({"get", "nada"});
  EXPECT_EQ(nada.saida, "");
  EXPECT_TRUE(nada.erro.starts_with("erro: Não encontrado\n")) << nada.erro;
  EXPECT_EQ(nada.codigo, 1);

  // Covers the whole test, the failed lookup of "nada" included: reads name the organization and
  // carry no idempotency key.
  for (const auto& q : requisicoes()) {
    EXPECT_EQ(q.cabecalho("x-tarv-organization"), "org-acme");
    EXPECT_EQ(q.cabecalho("idempotency-key"), "");
  }
}

TEST_F(Origem, ErrosDeUsoNadaPedemNemLeem) {
  using Caso = std::pair<std::vector<std::string>, std::string>;
  const std::string TokenPorArgumento =
      "o token não entra por argumento: ele ficaria no histórico do shell e na lista de "
      "processos.\n"
      "      Use `--token` e mande o token pela entrada padrão.";
  const std::string informe = "informe a ação e o projeto: source <get|set|disconnect> <projeto>";
  for (const auto& [args, mensagem] : {
           Caso{{}, informe},
           Caso{{"get"}, informe},
           Caso{{"--json", "get", "--json"}, informe},
           Caso{{"sync", "blog"}, "ação desconhecida: \"sync\" — use get, set ou disconnect"},
           Caso{{"set", "blog"}, "--repo é obrigatório: é ele que diz de onde o projeto publica"},
           // No prompt before the repository is known.
           Caso{{"set", "blog", "--token", "--provider", "github"},
                "--repo é obrigatório: é ele que diz de onde o projeto publica"},
           Caso{{"set", "blog", "--repo", " \t", "--token"},
                "--repo é obrigatório: é ele que diz de onde o projeto publica"},
           Caso{{"set", "blog", "--provider", "github", "--repo"}, "--repo precisa de um valor"},
           Caso{{"set", "blog", "--repo", "acme/blog", "--ref"}, "--ref precisa de um valor"},
           // A value after --token is the token typed where it does not belong: never named.
           Caso{{"set", "blog", "--repo", "acme/blog", "--token", "ghp_x"}, TokenPorArgumento},
           Caso{{"set", "blog", "--token", "ghp_x", "--repo", "acme/blog"}, TokenPorArgumento},
           Caso{{"set", "blog", "--repo", "acme/blog", "--token=ghp_x"}, TokenPorArgumento},
           Caso{{"set", "blog", "--branch", "main", "--repo", "acme/blog"},
                "argumento desconhecido: \"--branch\""},
       }) {
    auto ex = source(args, digitado(ModoDeEntrada::Texto, "ghp_nao_lido\n"));
    EXPECT_EQ(ex.erro, "tarv source: " + mensagem + "\n\n") << ::testing::PrintToString(args);
    EXPECT_EQ(ex.saida, AjudaDoSource);
    EXPECT_EQ(ex.codigo, 2);
  }
  EXPECT_TRUE(requisicoes().empty());

  // With two arguments the words, and what they lack, are told before the scope is looked for.
  auto desconhecida = tarvNaPlataforma({"source", "sync", "blog"});
  EXPECT_EQ(desconhecida.erro,
            "tarv source: ação desconhecida: \"sync\" — use get, set ou disconnect\n\n");
  EXPECT_EQ(desconhecida.codigo, 2);
  auto semEscopo = tarvNaPlataforma({"source", "set", "blog"});
  EXPECT_EQ(semEscopo.erro,
            "tarv source: --repo é obrigatório: é ele que diz de onde o projeto publica\n\n");
  EXPECT_EQ(semEscopo.saida, AjudaDoSource);
  EXPECT_EQ(semEscopo.codigo, 2);
  EXPECT_TRUE(requisicoes().empty());
}

// The token comes from a pipe; the provider is sent trimmed and in lower case; the address as
// typed, for the platform to judge and make canonical.
TEST_F(Origem, DefineComTokenDaEntradaPadrao) {
  // The input holds two lines. The first is taken and trimmed at both ends, carriage return
  // included, which leaves "ghp_segredo"; "ghp_outro" must not reach the request.
  auto ex = source({"set", "blog", "--provider", "  GitHub ", "--repo", "Acme/Blog.git", "--ref",
                    "dev", "--account", "acme-bot", "--token"},
                   digitado(ModoDeEntrada::Texto, "  ghp_segredo \r\nghp_outro\n"));
  // What is shown is the platform's record and not the arguments: "Acme/Blog.git" went out and
  // "acme/blog" came back.
  EXPECT_EQ(ex.saida,
            "provedor:      github\n"
            "repositório:   acme/blog\n"
            "referência:    dev\n"
            "conta:         acme-bot\n"
            "autenticada:   sim\n");
  EXPECT_EQ(ex.erro, Pergunta);
  EXPECT_EQ(ex.codigo, 0);

  auto definidas = definicoes();
  // Stops the test here if the count is wrong, since the lines below index the first element.
  ASSERT_EQ(definidas.size(), 1u);
  EXPECT_EQ(definidas[0].alvo, "/api/v1/projects/blog/source");
  // Compared as text, so the order of the keys counts. --kind was not given and has no key; the
  // client does not fill in a default.
  EXPECT_EQ(
      definidas[0].corpo,
      R"({"provider":"github","account":"acme-bot","repository":"Acme/Blog.git","ref":"dev","credential":"ghp_segredo"})");
  EXPECT_EQ(definidas[0].cabecalho("x-tarv-organization"), "org-acme");
  EXPECT_EQ(definidas[0].cabecalho("idempotency-key"), "");
  // A separate run reads the source back, which shows that it was stored and not just echoed by
  // the set.
  EXPECT_EQ(source({"get", "blog"}).saida, ex.saida);

  // Input that ends without a newline still counts, from a terminal too; with --json the
  // prompt stays on standard error and the answer is the record.
  for (ModoDeEntrada modo : {ModoDeEntrada::Texto, ModoDeEntrada::Terminal}) {
    // On a terminal, Ctrl-D (\x04) after typed text just hands over what is pending; it takes a
    // second one, with nothing pending, to signal the end of input. Hence two after "glpat", where
    // a pipe simply ends.
    auto fim = source({"set", "prj-blog", "--json", "--token", "--repo",
                       "https://gitlab.com/Grupo/Sub/Proj.git", "--kind", "git"},
                      digitado(modo, modo == ModoDeEntrada::Terminal ? "glpat\x04\x04" : "glpat"));
    EXPECT_EQ(fim.saida,
              "{\n"
              "  \"configured\": true,\n"
              "  \"kind\": \"git\",\n"
              "  \"provider\": \"gitlab\",\n"
              "  \"repository\": \"grupo/sub/proj\",\n"
              "  \"ref\": \"main\",\n"
              "  \"state\": \"connected\",\n"
              "  \"authenticated\": true,\n"
              "  \"auth_method\": \"token\"\n"
              "}\n");
    EXPECT_EQ(fim.erro, Pergunta);
    EXPECT_EQ(fim.codigo, 0);
    // The address names its host, so no provider is sent, and no ref either: "gitlab" and "main"
    // in the record above are the platform's.
    EXPECT_EQ(
        definicoes().back().corpo,
        R"({"kind":"git","repository":"https://gitlab.com/Grupo/Sub/Proj.git","credential":"glpat"})");
  }
}

TEST_F(Origem, SemTokenNaEntradaNadaEDefinido) {
  using Caso = std::pair<Rodada, std::string>;
  // The message tells two endings apart. " \t " with no newline runs into the end of input and
  // says so; " \t\n" is a complete line that is blank, so the suffix is absent even though more
  // text follows.
  for (const auto& [rodada, erro] : {
           Caso{digitado(ModoDeEntrada::Nula, ""), "nenhum token na entrada: fim da entrada"},
           Caso{digitado(ModoDeEntrada::Texto, ""), "nenhum token na entrada: fim da entrada"},
           Caso{digitado(ModoDeEntrada::Texto, " \t "), "nenhum token na entrada: fim da entrada"},
           // Only the first line is read: a blank one is no token.
           Caso{digitado(ModoDeEntrada::Texto, " \t\nghp_tarde\n"), "nenhum token na entrada"},
           Caso{digitado(ModoDeEntrada::Terminal, "\n"), "nenhum token na entrada"},
           Caso{digitado(ModoDeEntrada::Terminal, "\x04"),
                "nenhum token na entrada: fim da entrada"},
       }) {
    auto ex =
        source({"set", "blog", "--repo", "acme/blog", "--provider", "github", "--token"}, rodada);
    EXPECT_EQ(ex.saida, "");
    // The parentheses matter: the sum inside makes a std::string first, whereas adding Pergunta to
    // the literal directly would add two pointers and not compile.
    EXPECT_EQ(ex.erro, Pergunta + ("erro: " + erro + "\n"))
        << ::testing::PrintToString(rodada.texto);
    EXPECT_EQ(ex.codigo, 1);
  }
  // Checked once for all the cases: giving --token and then no token must not fall back to setting
  // the source as a public repository.
  EXPECT_TRUE(definicoes().empty());
  EXPECT_EQ(source({"get", "blog"}).saida, SemOrigem);
}

TEST_F(Origem, DefineRepositorioPublicoERecusasDaPlataforma) {
  // Without --token the input is left alone, though text is waiting there: no prompt appears and
  // the body below has no credential.
  auto ex = source({"set", "blog", "--repo", "acme/blog", "--provider", "bitbucket"},
                   digitado(ModoDeEntrada::Texto, "ghp_nao_lido\n"));
  EXPECT_EQ(ex.saida,
            "provedor:      bitbucket\n"
            "repositório:   acme/blog\n"
            "referência:    main\n"
            "autenticada:   não (repositório público)\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_EQ(definicoes().back().corpo, R"({"provider":"bitbucket","repository":"acme/blog"})");

  auto recusado = source({"set", "blog", "--repo", "https://git.example.com/acme/blog"});
  EXPECT_EQ(recusado.saida, "");
  // The request number changes from run to run, so it is replaced by a fixed mark before the whole
  // text is compared.
  EXPECT_EQ(std::regex_replace(recusado.erro, std::regex("req_[0-9]+"), "req_N"),
            "erro: Este host não é um provedor aceito\n"
            "      O host git.example.com não é GitHub, GitLab nem Bitbucket.\n"
            "      · repository: O host git.example.com não é GitHub, GitLab nem Bitbucket.\n"
            "\n"
            "      código: SOURCE_PROVIDER_NOT_ALLOWED · requisição: req_N\n");
  EXPECT_EQ(recusado.codigo, 1);
  // The source set before stays.
  EXPECT_NE(source({"get", "blog"}).saida.find("bitbucket"), std::string::npos);
}

TEST_F(Origem, DesconectaComAFraseMesmoEmJSON) {
  // The sentence is printed even with --json, so a script cannot parse this output as a record.
  // The extra word is dropped, as in `get`, and does not become a second project to disconnect:
  // one DELETE is expected.
  auto ex = source({"disconnect", "loja", "--json", "ignorado"});
  EXPECT_EQ(ex.saida, "origem desconectada; nenhuma publicação nova até configurar outra\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
  auto remocoes = requisicoes("DELETE");
  ASSERT_EQ(remocoes.size(), 1u);
  EXPECT_EQ(remocoes[0].alvo, "/api/v1/projects/loja/source");
  EXPECT_EQ(remocoes[0].cabecalho("x-tarv-organization"), "org-acme");
  EXPECT_EQ(source({"get", "loja"}).saida, SemOrigem);

  // Disconnecting a project that does not exist is an error with code 1, not a silent success.
  auto nada = source({"disconnect", "nada"});
  EXPECT_EQ(nada.saida, "");
  EXPECT_TRUE(nada.erro.starts_with("erro: Não encontrado\n")) << nada.erro;
  EXPECT_EQ(nada.codigo, 1);
}

// Ctrl-C at the prompt ends the run as interrupted; nothing is sent.
TEST_F(Origem, InterrupcaoNaPerguntaDoToken) {
  // The interruption waits until the prompt is on standard error. Sent earlier, it could land
  // before the token is being read and would test something else.
  Rodada r = interrompidaQuando(erroContem(Pergunta));
  r.entrada = ModoDeEntrada::Terminal;
  // No newline, so the terminal holds the line back and the read is still pending when the
  // interruption comes. A newline would complete the token and let the set go ahead.
  r.texto = "ghp_pela_metade";
  auto ex = source({"set", "blog", "--repo", "acme/blog", "--provider", "github", "--token"},
                   std::move(r));
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, std::string(Pergunta) + "\ninterrompido\n");
  // 128 plus 2, the number of SIGINT: the shell convention for a command ended by Ctrl-C.
  EXPECT_EQ(ex.codigo, 130);
  // Has to be an ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, testes::PrazoAposInterrupcao);
  EXPECT_TRUE(definicoes().empty());
}

}  // namespace
}  // namespace e2e
