#include "cli/despacho.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "apoio/rede_em_memoria.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida_em_descritor.h"
#include "tarv/http/cliente.h"

namespace tarv::cli {
namespace {

// Runs one command line in-process against the real table and records what it printed.
struct Rodado {
  int codigo;
  std::string saida, erro;
};

const Tabela& tabelaReal() {
  static const Tabela t = tabelaDoPrograma();
  return t;
}

// `args` run by `executar` (a table's dispatch, or the program's own).
template <class Executar>
Rodado rodarPor(Executar executar, std::vector<std::string> args) {
  // run keeps bare pointers to these streams, so they must outlive the call to executar; their
  // text is copied out only after it returns.
  std::ostringstream saida, erro;
  Execucao run;
  run.Saida = &saida;
  run.SaidaDeErro = &erro;
  run.Entrada = std::make_shared<EntradaDeTexto>("");
  // A configuration file that is not there, and a network that refuses every request.
  run.Variaveis = {{"TARV_CONFIG", "/nao-existe/tarv/config.json"}};
  run.Rede = std::make_shared<teste::RedeEmMemoria>();
  run.Args = std::move(args);
  Contexto ctx;
  const int codigo = executar(ctx, run);
  return {codigo, saida.str(), erro.str()};
}

Rodado rodar(const Tabela& tabela, std::vector<std::string> args) {
  return rodarPor([&](Contexto& ctx, Execucao& run) { return executarCom(tabela, ctx, run); },
                  std::move(args));
}

Rodado rodar(std::vector<std::string> args) {
  return rodar(tabelaReal(), std::move(args));
}

// The exact text is compared end to end (tests/e2e/shell_test.cpp); here, every way of asking
// gives it, and it lists the whole table in name order.
TEST(Despacho, AjudaGeral) {
  const auto semArgumentos = rodar({});
  EXPECT_EQ(semArgumentos.codigo, 0);
  EXPECT_EQ(semArgumentos.erro, "");
  std::vector<std::string> nomes;
  for (const auto& [nome, cmd] : tabelaReal()) nomes.push_back(nome);
  std::sort(nomes.begin(), nomes.end());
  // Each search starts after the previous match, so a name listed out of order is not found. With
  // pos = linha + 1 the search moves past the newline that opened the last match. The newline and
  // two spaces before the name and the space after it keep "logs" from matching inside a longer
  // word.
  std::size_t pos = 0;
  for (const auto& nome : nomes) {
    const auto linha = semArgumentos.saida.find("\n  " + nome + " ", pos);
    ASSERT_NE(linha, std::string::npos) << nome;
    EXPECT_NE(semArgumentos.saida.find(tabelaReal().at(nome).Resumo + "\n", linha),
              std::string::npos);
    pos = linha + 1;
  }
  // Words after the help request do not matter here: "--help xyz" still gives the general help,
  // although "xyz" is no command.
  for (auto args : std::vector<std::vector<std::string>>{
           {"help"}, {"-h"}, {"--help"}, {"help", "-h"}, {"help", "help"}, {"--help", "xyz"}}) {
    const auto r = rodar(args);
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.saida, semArgumentos.saida) << ::testing::PrintToString(args);
    EXPECT_EQ(r.erro, "");
  }
}

TEST(Despacho, AjudaDoComandoEmQualquerPosicao) {
  const std::string ajudaStatus =
      "tarv status — o retrato de um projeto: ambientes, serviços e o que está no ar\n\n"
      "Uso:\n  tarv status <projeto> [--watch] [--until ESTADO] [--timeout DURAÇÃO] [--json]\n\n"
      "Num terminal, um resumo:";
  EXPECT_TRUE(rodar({"status", "--help"}).saida.starts_with(ajudaStatus));
  const auto deploy = rodar({"deploy", "api", "--ref", "-h"});
  EXPECT_EQ(deploy.codigo, 0);
  EXPECT_TRUE(deploy.saida.starts_with(
      "tarv deploy — publica um serviço e acompanha até o fim\n\nUso:\n"
      "  tarv deploy <serviço> [--ref NOME] [--subdir CAMINHO] [--timeout DURAÇÃO] [--detach] "
      "[--json]\n\n"
      "Publicar é assíncrono e durável"));
  EXPECT_TRUE(deploy.saida.ends_with("num\npipeline sem inspecionar a saída.\n"));
  const auto auth = rodar({"auth", "--help"});
  EXPECT_NE(auth.saida.find("    tarv auth login --email maria@empresa.example\n"),
            std::string::npos);
}

// `help X …` is `X … --help` for every command; after `help`, a word that is no command is
// told as any unknown command is.
TEST(Despacho, HelpAntesDoComando) {
  for (const auto& [nome, cmd] : tabelaReal()) {
    // Both spellings are run and compared with each other, so a new command is covered without
    // adding its text here.
    const auto pedida = rodar({"help", nome});
    EXPECT_EQ(pedida.codigo, 0) << nome;
    EXPECT_EQ(pedida.saida, rodar({nome, "--help"}).saida) << nome;
    EXPECT_EQ(pedida.erro, "") << nome;
  }
  EXPECT_EQ(rodar({"help", "auth", "status"}).saida, rodar({"auth", "status", "--help"}).saida);
  for (const char* palavra : {"projcts", "login", "xyz"}) {
    const auto pedida = rodar({"help", palavra});
    const auto direta = rodar({palavra});
    EXPECT_EQ(pedida.codigo, 2) << palavra;
    EXPECT_EQ(pedida.saida, "");
    EXPECT_EQ(pedida.erro, direta.erro);
  }
}

TEST(Despacho, ComandoDesconhecido) {
  struct Caso {
    std::string digitado, esperado;
  };
  // Suggestions come from edit distance and are left out when nothing is near. Case counts as an
  // edit: "Deploy" is one substitution from "deploy". "logins" reaches "logs" by two deletions,
  // while "Login" needs three edits to get there, is not exactly "login" either, and so gets no
  // hint.
  const Caso casos[] = {
      {"projcts",
       "tarv: comando desconhecido: \"projcts\"\n      você quis dizer \"projects\"?\n\n"
       "Rode `tarv --help` para a lista.\n"},
      {"vresion",
       "tarv: comando desconhecido: \"vresion\"\n      você quis dizer \"version\"?\n\n"
       "Rode `tarv --help` para a lista.\n"},
      {"xyz", "tarv: comando desconhecido: \"xyz\"\n\nRode `tarv --help` para a lista.\n"},
      {"ambientes",
       "tarv: comando desconhecido: \"ambientes\"\n\nRode `tarv --help` para a lista.\n"},
      {"--HELP", "tarv: comando desconhecido: \"--HELP\"\n\nRode `tarv --help` para a lista.\n"},
      {"Deploy",
       "tarv: comando desconhecido: \"Deploy\"\n      você quis dizer \"deploy\"?\n\n"
       "Rode `tarv --help` para a lista.\n"},
      // Subcommands of `auth` typed as commands, exactly; near them, only the spelling counts.
      {"login",
       "tarv: comando desconhecido: \"login\"\n      você quis dizer \"auth login\"?\n\n"
       "Rode `tarv --help` para a lista.\n"},
      {"logout",
       "tarv: comando desconhecido: \"logout\"\n      você quis dizer \"auth logout\"?\n\n"
       "Rode `tarv --help` para a lista.\n"},
      {"logins",
       "tarv: comando desconhecido: \"logins\"\n      você quis dizer \"logs\"?\n\n"
       "Rode `tarv --help` para a lista.\n"},
      {"Login", "tarv: comando desconhecido: \"Login\"\n\nRode `tarv --help` para a lista.\n"},
  };
  for (const auto& c : casos) {
    const auto r = rodar({c.digitado});
    EXPECT_EQ(r.codigo, 2) << c.digitado;
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erro, c.esperado);
  }
}

TEST(Despacho, DistanciaEmBytes) {
  EXPECT_EQ(distancia("projcts", "projects"), 1u);
  // Swapping two neighbouring letters has no discount: "vresion" costs two substitutions, r for e
  // and e for r.
  EXPECT_EQ(distancia("vresion", "version"), 2u);
  // Against an empty string the distance is the length of the other, on either side.
  EXPECT_EQ(distancia("", "abc"), 3u);
  EXPECT_EQ(distancia("abc", ""), 3u);
  // Two substitutions, k to s and e to i, and one insertion, the final g.
  EXPECT_EQ(distancia("kitten", "sitting"), 3u);
  // Each two-byte letter substituted for an ASCII one costs 2.
  EXPECT_EQ(distancia("lógs", "logs"), 2u);
  // An empty result means that no name is near enough to suggest.
  EXPECT_EQ(maisParecidoEm(tabelaReal(), "ambientes"), "");
  EXPECT_EQ(maisParecidoEm(tabelaReal(), "lorgs"), "logs");
}

// Between names at the same distance the first in alphabetical order wins, whatever order the
// table was filled in; a nearer name still beats a tie further away.
TEST(Despacho, SugestaoEmpatadaEmOrdemAlfabetica) {
  // Fills the table directly, in the order given and without registrarEm; the commands carry just
  // a name, which is enough for the search.
  const auto tabelaCom = [](std::initializer_list<const char*> nomes) {
    Tabela t;
    for (const char* n : nomes) {
      Comando c;
      c.Nome = n;
      t.emplace(n, std::move(c));
    }
    return t;
  };
  // "lorgs" is one deletion away from both names: drop the r for "logs" or the l for "orgs". The
  // two insertion orders must give the same winner.
  EXPECT_EQ(maisParecidoEm(tabelaCom({"orgs", "logs"}), "lorgs"), "logs");
  EXPECT_EQ(maisParecidoEm(tabelaCom({"logs", "orgs"}), "lorgs"), "logs");
  // "zorgs" joins the tie at distance 1, by one substitution, while "lo" is three deletions away;
  // "logs" is still first among the nearest.
  EXPECT_EQ(maisParecidoEm(tabelaCom({"orgs", "logs", "alpha", "lo", "zorgs"}), "lorgs"), "logs");
  // "aorgsx" comes first alphabetically but is 2 away, one substitution and one insertion; "lorg"
  // is 1 away and wins.
  EXPECT_EQ(maisParecidoEm(tabelaCom({"lorg", "aorgsx"}), "lorgs"), "lorg");
}

Resultado<void> devolveUso(const Contexto&, Execucao&, const Lidos&) {
  return usoInvalido("subcomando desconhecido: %q", {"x y"});
}
// The indefinite outcome is wrapped on purpose: the dispatcher has to find it under the prefix,
// and the report below shows the inner message without "por fora: ".
Resultado<void> devolveIndefinicao(const Contexto&, Execucao&, const Lidos&) {
  return falha(Erro::embrulhar(indefinicao("a análise não concluiu"), "por fora: "));
}
// Wrapped as a network call would wrap it, so that cancellation is recognised by looking inside
// the error and not by comparing the outer one.
Resultado<void> devolveCancelamento(const Contexto&, Execucao&, const Lidos&) {
  return falha(Erro::embrulhar(ErrCancelado, "tarv: GET /x: "));
}
// A deadline has the same wrapping as a cancellation but gets the ordinary error report, with the
// prefix kept and status 1.
Resultado<void> devolvePrazo(const Contexto&, Execucao&, const Lidos&) {
  return falha(Erro::embrulhar(ErrPrazoEsgotado, "tarv: GET /x: "));
}
Resultado<void> devolveComum(const Contexto&, Execucao&, const Lidos&) {
  return falha("linha um\n      linha dois");
}
// TRYV returns early when the write fails, so the write error itself reaches the dispatcher as the
// command's result.
Resultado<void> emiteJSON(const Contexto&, Execucao& run, const Lidos&) {
  TRYV(emitirJSON(*run.Saida, std::string("x")));
  return {};
}
// The error carries an IdentificadorDePonto as its payload; the dispatcher needs that type, not
// the text, to tell this case apart and check whether the user typed the identifier.
Resultado<void> devolvePonto(const Contexto&, Execucao&, const Lidos&) {
  return falha(
      Erro::comCarga(tarv::IdentificadorDePonto{".."}, "tarv: identificador inválido: \"..\""));
}

// Echoes each positional followed by ";", making the words that reached the handler visible:
// "help" and "a" print "help;a;".
Resultado<void> recebeArgs(const Contexto&, Execucao& run, const Lidos& lidos) {
  for (const auto& a : lidos.Posicionais) *run.Saida << a << ';';
  return {};
}

Tabela tabelaDeTeste() {
  Tabela t;
  for (auto [nome, fn] :
       std::initializer_list<std::pair<const char*, Executor>>{{"uso", devolveUso},
                                                               {"indef", devolveIndefinicao},
                                                               {"cancel", devolveCancelamento},
                                                               {"prazo", devolvePrazo},
                                                               {"comum", devolveComum},
                                                               {"eco", recebeArgs},
                                                               {"ponto", devolvePonto},
                                                               {"json", emiteJSON}})
    t.emplace(
        nome,
        Comando{.Nome = nome,
                .Resumo = "resumo de " + std::string(nome),
                .Uso = std::string(nome) + " <x>",
                .Detalhe = "detalhe\n\n",
                .Subcomandos = {{.Flags = {{.Nome = "--x", .ComValor = true, .ComIgual = true}},
                                 .Leitura = Ordem::Livre,
                                 .Rodar = fn}}});
  return t;
}

TEST(Despacho, RelatoPorTipoDeErro) {
  const Tabela t = tabelaDeTeste();
  struct Caso {
    std::string nome;
    int codigo;
    std::string saida, erro;
  };
  // The detail is registered with two trailing newlines, and the help must still end in exactly
  // one.
  const std::string ajudaUso = "tarv uso — resumo de uso\n\nUso:\n  tarv uso <x>\n\ndetalhe\n";
  // Only the usage error prints help, on standard output, while its message goes to the error
  // stream; the other outcomes leave standard output empty. The second line of a message passes
  // through with its indentation untouched.
  const Caso casos[] = {
      {"uso", 2, ajudaUso, "tarv uso: subcomando desconhecido: \"x y\"\n\n"},
      {"indef", 3, "", "a análise não concluiu\n"},
      {"cancel", 130, "", "\ninterrompido\n"},
      {"prazo", 1, "", "erro: tarv: GET /x: prazo esgotado\n"},
      {"comum", 1, "", "erro: linha um\n      linha dois\n"},
  };
  for (const auto& c : casos) {
    const auto r = rodar(t, {c.nome});
    EXPECT_EQ(r.codigo, c.codigo) << c.nome;
    EXPECT_EQ(r.saida, c.saida) << c.nome;
    EXPECT_EQ(r.erro, c.erro) << c.nome;
  }
}

// A ".." that stopped a call is the user's mistake only when the user typed it.
TEST(Despacho, PontoPontoDigitadoOuVindoDaResposta) {
  const Tabela t = tabelaDeTeste();
  const std::string ajuda = "tarv ponto — resumo de ponto\n\nUso:\n  tarv ponto <x>\n\ndetalhe\n";
  // The identifier counts as typed both as a word of its own and as a flag's value glued with "=".
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ponto", ".."}, {"ponto", "--x=.."}}) {
    const auto r = rodar(t, args);
    EXPECT_EQ(r.codigo, 2) << args.back();
    EXPECT_EQ(r.saida, ajuda) << args.back();
    EXPECT_EQ(r.erro, "tarv ponto: identificador inválido: \"..\"\n\n") << args.back();
  }
  // "..." contains ".." but is not equal to it, so it does not count as typed. The ".." is then
  // blamed on the API's answer: status 1, a response error and no help text.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ponto", "x"}, {"ponto", "..."}, {"ponto", "--x=..."}}) {
    const auto r = rodar(t, args);
    EXPECT_EQ(r.codigo, 1) << args.back();
    EXPECT_EQ(r.saida, "") << args.back();
    EXPECT_EQ(r.erro,
              "erro: A API respondeu um identificador que não cabe num caminho\n"
              "      o identificador \"..\"\n\n"
              "      código: RESPOSTA_ILEGIVEL\n")
        << args.back();
  }
}

TEST(Despacho, HelpComoArgumentoChegaAoManipulador) {
  // Only as the first word does "help" ask for help; after a command it is an ordinary word. A
  // command with named subcommands, such as auth, therefore rejects it as an unknown one.
  const auto r = rodar(tabelaDeTeste(), {"eco", "help", "a"});
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.saida, "help;a;");
  EXPECT_TRUE(
      rodar({"auth", "help"}).erro.starts_with("tarv auth: subcomando desconhecido: \"help\"\n\n"));
}

TEST(Despacho, SaidaQueNaoPodeSerEscrita) {
  const Tabela t = tabelaDeTeste();
  // Ignored here, so that the write to a closed pipe fails with EPIPE instead of ending the
  // test; in the program it ends the process, the ordinary way.
  struct sigaction ignorar {
  }, antes{};
  ignorar.sa_handler = SIG_IGN;
  // Signal dispositions belong to the whole process, so the old one is kept in antes and put back
  // at the end for the tests that follow.
  ASSERT_EQ(sigaction(SIGPIPE, &ignorar, &antes), 0);
  int cano[2];
  ASSERT_EQ(pipe2(cano, O_CLOEXEC), 0);
  // With its only reading end closed, a write to cano[1] fails with EPIPE.
  close(cano[0]);
  // On Linux, writing to /dev/full fails with ENOSPC, which gives a full disk without filling one.
  const int cheio = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(cheio, 0);

  const std::string semEspaco =
      "erro: não foi possível escrever a saída: No space left on device\n";
  struct Caso {
    int fd;
    std::string comando;
    int codigo;
    std::string erro;
  };
  // A full device is an error, raising a success to status 1 but leaving a failure's own status
  // alone. A closed pipe is not reported: the reader simply left, so the status stays 0 and
  // nothing is printed.
  const Caso casos[] = {
      {cheio, "eco", 1, semEspaco},
      // The command stops at the failed write; the failure is told once.
      {cheio, "json", 1, semEspaco},
      // A command that failed keeps its status; the lost output is told as well.
      {cheio, "uso", 2, "tarv uso: subcomando desconhecido: \"x y\"\n\n" + semEspaco},
      {cano[1], "eco", 0, ""},
  };
  for (const auto& c : casos) {
    SaidaEmDescritor saida(c.fd);
    std::ostringstream erro;
    Execucao run;
    run.Saida = &saida;
    run.SaidaDeErro = &erro;
    run.Entrada = std::make_shared<EntradaDeTexto>("");
    run.Args = {c.comando, "x"};
    Contexto ctx;
    // saida is still alive at this point, so a failed write must show in the returned status, not
    // first when the stream is destroyed.
    EXPECT_EQ(executarCom(t, ctx, run), c.codigo) << c.comando;
    EXPECT_EQ(erro.str(), c.erro) << c.comando;
  }
  // Closed only after the loop, because three of the cases share this descriptor.
  close(cheio);
  close(cano[1]);
  sigaction(SIGPIPE, &antes, nullptr);
}

// The program builds only the commands a run reads: each word builds the command of that name,
// and every way in reads as it does over the whole table.
TEST(Despacho, ComandosMontadosSoQuandoLidos) {
  for (const EntradaDoPrograma& e : comandosDoPrograma()) {
    // The name listed for an entry and the name of the command it builds are separate values;
    // lookup goes by the first and the table is keyed by the second, so they must agree.
    EXPECT_EQ(e.Montar().Nome, e.Nome);
    const Tabela so = tabelaSoCom(e.Nome);
    ASSERT_EQ(so.size(), 1u) << e.Nome;
    EXPECT_EQ(so.begin()->first, e.Nome);
  }
  // The lookup is exact: a prefix, an extra letter or a different case builds nothing.
  for (const char* nenhum : {"", "versio", "versionx", "Version"})
    EXPECT_TRUE(tabelaSoCom(nenhum).empty()) << nenhum;

  // These lines take the different ways in: general help, version, unknown words with and without
  // a suggestion, help for one command, and errors inside a command. Suggestions matter most,
  // since they need names the run did not build.
  std::vector<std::vector<std::string>> linhas = {{},
                                                  {"help"},
                                                  {"--help", "xyz"},
                                                  {"version", "--json"},
                                                  {"--version"},
                                                  {"projcts"},
                                                  {"lorgs"},
                                                  {"login"},
                                                  {"xyz"},
                                                  {"help", "deploy"},
                                                  {"projects", "--bogus"},
                                                  {"help", "vresion"},
                                                  {"orgs", "use"}};
  for (const auto& [nome, cmd] : tabelaReal()) linhas.push_back({nome, "--help"});
  for (const auto& args : linhas) {
    // The dispatch over the whole table is the reference; Executar must match its status and both
    // outputs, so no text is repeated here.
    const auto esperado = rodar(args);
    const auto r = rodarPor([](Contexto& ctx, Execucao& run) { return Executar(ctx, run); }, args);
    EXPECT_EQ(r.codigo, esperado.codigo) << ::testing::PrintToString(args);
    EXPECT_EQ(r.saida, esperado.saida) << ::testing::PrintToString(args);
    EXPECT_EQ(r.erro, esperado.erro) << ::testing::PrintToString(args);
  }
}

TEST(Despacho, Versao) {
  std::ostringstream saida, erro;
  Execucao run;
  run.Saida = &saida;
  run.SaidaDeErro = &erro;
  run.Versao = "2026-12-14+abcdef0";
  // A blank revision is reported as "desconhecida", just like one that was not set.
  run.Revisao = " ";
  // The extra word is ignored, and --json is still honoured after it.
  run.Args = {"version", "ignorado", "--json"};
  Contexto ctx;
  EXPECT_EQ(executarCom(tabelaReal(), ctx, run), 0);
  EXPECT_EQ(saida.str(),
            "{\n  \"revisao\": \"desconhecida\",\n  \"versao\": \"2026-12-14+abcdef0\"\n}\n");
  // rodar sets neither version nor revision, so both fall back to "desconhecida".
  const auto simples = rodar({"version"});
  EXPECT_EQ(simples.saida, "tarv desconhecida (desconhecida)\n");
  const auto opcao = rodar({"--version"});
  EXPECT_EQ(opcao.codigo, 0);
  EXPECT_EQ(opcao.saida, simples.saida);
  EXPECT_EQ(rodar({"--version", "--json"}).saida, rodar({"version", "--json"}).saida);
  // With a single dash it is not the version option, and the run ends with the usage status.
  EXPECT_EQ(rodar({"-version"}).codigo, 2);
}

}  // namespace
}  // namespace tarv::cli
