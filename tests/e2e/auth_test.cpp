// `tarv auth` end to end: e-mail sign-in approved through the platform's admin endpoints, the
// pasted token, TARV_TOKEN, the status report, sign-out, and the stored session renewing
// itself (once, even for two processes at the same time).
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "conexoes.h"
#include "plataforma_observada.h"
#include "secret_service.h"
#include "tarv/cofres/base64.h"
#include "tarv/sessao/credencial.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Fixture for running the command line against a test platform and checking what it leaves behind.
// A test sets the platform's behaviour through its admin endpoints, runs a command with `auth` or
// `comando`, then compares the text, the exit code, the files under the configuration directory
// and the requests the platform logged. The order matters: a verdict or token lifetime has to be
// set before the sign-in it governs, and the request log is cleared after the sign-in when a test
// counts what comes later.
class Auth : public PlataformaObservada {
 protected:
  void SetUp() override {
    // The base goes first, then the option is filled in while `plataforma()` has not yet been
    // called by this fixture.
    PlataformaObservada::SetUp();
    // The shortest interval the platform announces: each wait costs one second.
    opcoesDaPlataforma.extras = {"--intervalo", "1"};
  }

  // Without TARV_TOKEN: the run uses what is stored.
  Execucao auth(std::vector<std::string> args, Rodada r = {}) {
    args.insert(args.begin(), "auth");
    // `r` is a copy, so a test can pass the same Rodada to several runs without the address piling
    // up in it. The address goes in front of the test's own entries, which keep their order.
    r.ambiente.insert(r.ambiente.begin(), "TARV_API_BASE_URL=" + plataforma().api());
    return tarv(std::move(args), std::move(r));
  }
  // Same environment as `auth`, with the arguments taken as they are. It serves other subcommands
  // and also lists that already begin with "auth", as in the loops that mix both.
  Execucao comando(std::vector<std::string> args, Rodada r = {}) {
    r.ambiente.insert(r.ambiente.begin(), "TARV_API_BASE_URL=" + plataforma().api());
    return tarv(std::move(args), std::move(r));
  }

  void admin(const std::string& caminho) {
    auto r = raiz("POST", caminho);
    // A failed ASSERT returns from this helper only: the test is marked failed but its next line
    // still runs.
    ASSERT_EQ(r.status, 200) << caminho << ": " << r.corpo;
  }
  // The next sign-in answers "pending" `pendentes` times, then `veredito`.
  void roteiro(const std::string& veredito, int pendentes = 0) {
    // The verdict goes into the query string unescaped, so it has to be a plain word such as
    // `aprovar` or `devagar`.
    admin("/_plataforma/dispositivo/roteiro?veredito=" + veredito +
          "&pendentes=" + std::to_string(pendentes));
  }

  fs::path arquivoDaSessao() const { return configuracao() / "tarv" / "sessao.json"; }
  fs::path arquivoDeConfig() const { return configuracao() / "tarv" / "config.json"; }
  std::string ler(const fs::path& p) const {
    // A file that does not exist reads as an empty string, not as an error. A test for which
    // absence matters checks `fs::exists` as well.
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void gravarSessao(const std::string& json) {
    // Tests that plant a session may run before any sign-in, so the directory has to be made here.
    // Those that write config.json afterwards rely on it too.
    fs::create_directories(arquivoDaSessao().parent_path());
    // The temporary stream closes at the end of this statement, so the content is on file before
    // the mode is narrowed to 0600.
    std::ofstream(arquivoDaSessao()) << json;
    fs::permissions(arquivoDaSessao(), fs::perms::owner_read | fs::perms::owner_write);
  }

  // Counts since the log was last cleared. Without a DELETE on `/_plataforma/requisicoes` after
  // `entrar`, the sign-in's own requests are still in the log.
  int contar(const std::string& metodo, const std::string& caminho) {
    int n = 0;
    for (const auto& r : requisicoes())
      if (r.corresponde(metodo, caminho)) ++n;
    return n;
  }

  // The approval screen for the code the platform gave.
  std::string telaDeAprovacao(const std::string& erro) {
    // The code differs from run to run, so it is taken from the real output and put back into the
    // expected text. The full comparison then proves that the link and the line to be checked by
    // eye show the same code, with everything around it exact.
    std::smatch m;
    const bool achou = std::regex_search(erro, m, std::regex("codigo=([A-Z]{4}-[A-Z]{4})"));
    EXPECT_TRUE(achou) << erro;
    // Without a match there is no group to read; "?" keeps the text well formed, and the caller's
    // comparison fails with the whole output in view.
    const std::string codigo = achou ? m[1].str() : "?";
    const std::string r = plataforma().raiz();
    return "\nAbra no navegador:\n\n    " + r + "/dispositivo?codigo=" + codigo +
           "\n\nConfira que o código mostrado é:  " + codigo +
           "\n\nSe o link não abrir, use:  " + r + "/dispositivo\n\nesperando a sua aprovação…\n";
  }

  std::string statusDeSessao(const std::string& expira, const std::string& escopo,
                             int organizacoes = 2) {
    // This is the report for a session in the plain file that can renew. Pasted tokens,
    // application credentials and sessions without expiry print other lines, so their tests spell
    // the text out. The count is 2 for ana@ and 1 for uma-org@.
    return "API:          " + plataforma().api() + "\ncredencial:   válida (sessão em " +
           arquivoDaSessao().string() + ")\nexpira:       " + expira +
           "\nrenovação:    automática\norganizações: " + std::to_string(organizacoes) +
           "\nem escopo:    " + escopo + "\n";
  }

  // Signs in as `email` with immediate approval.
  void entrar(const std::string& email = "uma-org@acme.example", Rodada r = {}) {
    // The verdict has to be in place before the command starts polling. The default account
    // belongs to one organization, so the sign-in asks nothing and needs no input.
    roteiro("aprovar");
    auto ex = auth({"login", "--email", email}, std::move(r));
    ASSERT_EQ(ex.codigo, 0) << ex.erro;
  }

  // A stand-in `secret-tool`, the only one on PATH, for what a real keychain cannot be made to
  // do.
  void substituto(const std::string& corpo) {
    const fs::path p = bin() / "secret-tool";
    // Removed first because the entry may be a symbolic link: opening a link for writing would
    // write into its target, not replace it.
    fs::remove(p);
    std::ofstream(p) << "#!/bin/sh\n" << corpo;
    fs::permissions(p, fs::perms::owner_all);
  }
  // The program writes a plain session as indented JSON, so it opens with a brace and a line
  // break. A missing file gives false, and so does the one-line JSON that tests plant with
  // `gravarSessao`.
  bool emClaro() const { return ler(arquivoDaSessao()).starts_with("{\n"); }
  unsigned modo(const fs::path& p) const {
    struct stat st {};
    // `stat` follows links, so this is the mode of the target. If it fails, the zeroed struct
    // yields 0, which cannot pass for 0600. The mask drops the file type bits.
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }
  std::string fimDaEntrada(const std::string& onde, const std::string& aviso = "") const {
    // The warning, when there is one, comes before the blank line. With no warning the text starts
    // at that blank line, right after the approval screen.
    return aviso + "\nsessão guardada em " + onde + "\nem escopo: Acme Comércio\n";
  }
};

// Common tail of the keychain warnings; each test puts its own cause in front.
const char* const kEmClaro = "; a sessão fica em claro, no arquivo de modo 0600.\n";

// Ends at the prompt with no line break: piped input is not echoed, so the next message follows on
// the same line in the expected text.
const char* const kListaDeOrgs =
    "\nvocê participa de mais de uma organização:\n"
    "  1) Acme Comércio (owner)\n"
    "  2) Boreal Dados (developer)\n"
    "\nescolha o número: ";

TEST_F(Auth, EmailAprovadoDepoisDePendentesEUmPedidoDeCalma) {
  // The platform answers pending, pending, slow down, and then gives the session: four exchanges
  // for one sign-in.
  roteiro("devagar", 2);
  auto r =
      auth({"login", "--email", " ana@acme.example "}, comEntrada(ModoDeEntrada::Texto, "2\n"));
  // The slow-down adds five seconds to the announced interval of one, hence the 6s in the message.
  EXPECT_EQ(r.erro, telaDeAprovacao(r.erro) +
                        "  o provedor pediu mais espaço; conferindo a cada 6s\n"
                        "\nsessão guardada em " +
                        arquivoDaSessao().string() + "\n" + kListaDeOrgs +
                        "em escopo: Boreal Dados\n");
  EXPECT_EQ(r.saida, statusDeSessao("em 59min", "Boreal Dados (org-boreal, papel developer)"));
  EXPECT_EQ(r.codigo, 0);

  // Pending twice, the slow-down, then the exchange that worked, 1 + 1 + 1 + 6 s apart.
  std::vector<std::string> trocas;
  for (const auto& q : requisicoes())
    if (q.corresponde("POST", "/auth/dispositivo/token")) trocas.push_back(q.corpo);
  EXPECT_EQ(trocas.size(), 4u);
  // Only a lower bound: a loaded machine may take longer, but finishing sooner would mean a wait
  // was skipped.
  EXPECT_GE(r.duracao, std::chrono::seconds(9));

  struct stat st {};
  ASSERT_EQ(stat(arquivoDaSessao().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string sessao = ler(arquivoDaSessao());
  EXPECT_NE(sessao.find("\"client_id\": \"tarv-cli\""), std::string::npos) << sessao;
  EXPECT_NE(sessao.find("\"base_api\": \"" + plataforma().api() + "\""), std::string::npos);
  // The whole file is compared, which also proves that no token or other session data ends up in
  // the configuration.
  EXPECT_EQ(ler(arquivoDeConfig()), "{\n  \"base_url\": \"" + plataforma().api() +
                                        "\",\n  \"organization\": \"org-boreal\",\n"
                                        "  \"organization_name\": \"Boreal Dados\"\n}\n");
}

TEST_F(Auth, EscolhaDaOrganizacao) {
  struct Caso {
    const char* digitado;
    std::string depois;
    const char* escopo;
  };
  // The full name matches whatever its case, É against é included. The short form is stricter:
  // "boreal" is taken and "BOREAL" is not. An empty text is end of input. A failed choice still
  // exits 0, because the session was stored before the question was asked.
  const Caso casos[] = {
      {"ACME COMÉRCIO\n", "em escopo: Acme Comércio\n", "Acme Comércio (org-acme, papel owner)"},
      {"boreal\n", "em escopo: Boreal Dados\n", "Boreal Dados (org-boreal, papel developer)"},
      {"BOREAL\n",
       "\n\"BOREAL\" não está na lista. A sua sessão está válida:\n"
       "rode `tarv orgs list` e `tarv orgs use <id>` para definir o escopo.\n",
       nullptr},
      {"",
       "\nnenhuma escolhida. A sua sessão está válida:\n"
       "rode `tarv orgs list` e `tarv orgs use <id>` quando quiser definir o escopo.\n",
       nullptr},
  };
  for (const auto& c : casos) {
    // Without this, the organization chosen in one case would still be in scope in the next, and
    // the cases that choose none would report it.
    fs::remove(arquivoDeConfig());
    roteiro("aprovar");
    auto r = auth({"login", "--email", "ana@acme.example"},
                  comEntrada(ModoDeEntrada::Texto, c.digitado));
    EXPECT_EQ(r.erro, telaDeAprovacao(r.erro) + "\nsessão guardada em " +
                          arquivoDaSessao().string() + "\n" + kListaDeOrgs + c.depois)
        << c.digitado;
    // A null scope stands for the cases that choose nothing, where the report shows the hint in
    // place of a name.
    EXPECT_EQ(r.saida, statusDeSessao("em 59min",
                                      c.escopo ? c.escopo : "nenhuma — rode `tarv orgs use <id>`"))
        << c.digitado;
    EXPECT_EQ(r.codigo, 0);
  }
}

TEST_F(Auth, UmaOrganizacaoSoEntraEmEscopoSemPergunta) {
  roteiro("aprovar");
  auto r = auth({"login", "--email=uma-org@acme.example"});
  EXPECT_EQ(r.erro, telaDeAprovacao(r.erro) + "\nsessão guardada em " + arquivoDaSessao().string() +
                        "\nem escopo: Acme Comércio\n");
  EXPECT_EQ(r.saida, statusDeSessao("em 59min", "Acme Comércio (org-acme, papel owner)", 1));
  EXPECT_EQ(r.codigo, 0);
  // The sign-in, the organizations and the report go through the run's one HTTP client, over
  // connections kept alive. The sign-in's two POSTs, which must never reach the platform twice,
  // each open one of their own: libcurl sends a request again by itself when a connection it
  // reused closes before answering.
  EXPECT_EQ(conexoesUsadas(plataforma()), 2u);
}

TEST_F(Auth, EsperaQueNaoTerminaEmSessaoNadaGuarda) {
  struct Caso {
    const char* preparo;  // admin endpoint
    bool mostraTela;
    const char* erro;
  };
  const Caso casos[] = {
      {"/_plataforma/dispositivo/roteiro?veredito=recusar&pendentes=1", true,
       "erro: a autorização foi recusada no navegador. Nada foi guardado\n"},
      {"/_plataforma/dispositivo/roteiro?veredito=expirar&pendentes=0", true,
       "erro: o código expirou antes da aprovação. Rode `tarv auth login` de novo\n"},
      {"/_plataforma/entrada?estado=indisponivel", false,
       "erro: esta instalação do Tarv não oferece entrada por e-mail.\n"
       "      Quem a monta é quem opera a instalação; até lá, uma credencial de\n"
       "      aplicação criada no console entra por `tarv auth login --token`.\n"},
      // Asked to wait more than a minute, the start is not sent again.
      {"/_plataforma/entrada?estado=excesso&retry-after=61", false,
       "erro: houve tentativas demais daqui há pouco. Espere um minuto e tente de novo\n"},
  };
  for (const auto& c : casos) {
    admin(c.preparo);
    auto r = auth({"login", "--email", "ana@acme.example"});
    EXPECT_EQ(r.erro, (c.mostraTela ? telaDeAprovacao(r.erro) : "") + c.erro) << c.preparo;
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.codigo, 1);
    EXPECT_FALSE(fs::exists(arquivoDaSessao())) << c.preparo;
    EXPECT_FALSE(fs::exists(arquivoDeConfig())) << c.preparo;
  }
}

TEST_F(Auth, InterrupcaoNaEsperaNadaGuarda) {
  // A thousand pending answers at one second each last over sixteen minutes, so the approval
  // cannot arrive before the interruption.
  roteiro("aprovar", 1000);
  auto r = auth({"login", "--email", "ana@acme.example"},
                interrompidaQuando(erroContem("esperando a sua aprovação…\n")));
  EXPECT_EQ(r.erro, telaDeAprovacao(r.erro) + "\ninterrompido\n");
  // 128 plus 2, the number of SIGINT, as shells report it.
  EXPECT_EQ(r.codigo, 130);
  // An ASSERT, since the optional is dereferenced on the next line.
  ASSERT_TRUE(r.aposInterrupcao);
  EXPECT_LE(*r.aposInterrupcao, testes::PrazoAposInterrupcao);
  EXPECT_FALSE(fs::exists(arquivoDaSessao()));
}

TEST_F(Auth, SemEmailNaEntrada) {
  // An empty value counts as no e-mail, so the command prompts and meets the end of input. Leaving
  // the value out altogether is a usage error with exit code 2, covered in `ErrosDeUso`.
  auto r = auth({"login", "--email="});
  EXPECT_EQ(r.erro,
            "e-mail: erro: nenhum e-mail informado.\n"
            "      Use `tarv auth login --email maria@empresa.example`, ou defina TARV_TOKEN\n"
            "      se isto é uma esteira: lá o lugar da credencial é a variável, não o login. "
            "(fim da entrada)\n");
  EXPECT_EQ(r.codigo, 1);
  // A malformed address is well-formed usage with a bad value: exit code 1, not 2.
  r = auth({"login", "--email", "ana@"});
  EXPECT_EQ(r.erro, "erro: \"ana@\" não parece um e-mail\n");
  EXPECT_EQ(r.codigo, 1);
}

TEST_F(Auth, TokenColadoComESemCredencialDeAplicacao) {
  // The spaces around the token are typed on purpose: the platform accepts it only if they are
  // trimmed.
  auto r = auth({"login", "--token"}, comEntrada(ModoDeEntrada::Texto, "  tok_e2e_fixo  \n"));
  EXPECT_EQ(r.erro,
            "cole o token e pressione Enter (ele não é ecoado no histórico):\n"
            "credencial gravada em " +
                arquivoDeConfig().string() + "\n");
  // A pasted token has no known expiry and cannot renew, so the report has neither of those lines.
  EXPECT_EQ(r.saida, "API:          " + plataforma().api() +
                         "\ncredencial:   válida (token colado em " + arquivoDeConfig().string() +
                         ")\norganizações: 2\nem escopo:    nenhuma — rode `tarv orgs use <id>`\n");
  EXPECT_EQ(r.codigo, 0);

  // An application credential the platform does not know: flagged, refused, not kept.
  const std::string antes = ler(arquivoDeConfig());
  const std::string deAplicacao = std::string(tarv::kPrefixoDeAplicacao) + "desconhecida";
  // No line break at the end: a last line cut by end of input still counts as a token.
  r = auth({"login", "--token"}, comEntrada(ModoDeEntrada::Texto, deAplicacao));
  // Compared up to the final error only, as its wording belongs to the refusal. Were there no
  // "erro: ", `find` would give npos and the whole text would be compared.
  EXPECT_EQ(r.erro.substr(0, r.erro.find("erro: ")),
            "cole o token e pressione Enter (ele não é ecoado no histórico):\n"
            "credencial gravada em " +
                arquivoDeConfig().string() +
                "\nesta é uma credencial de aplicação: ela não renova, e numa esteira\n"
                "o lugar dela é a variável TARV_TOKEN, vinda do cofre do runner.\n"
                "a plataforma recusou o token: ele não foi guardado, e " +
                arquivoDeConfig().string() + " voltou a ser o que era.\n");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(ler(arquivoDeConfig()), antes);

  r = auth({"login", "--token"});
  EXPECT_EQ(r.erro,
            "cole o token e pressione Enter (ele não é ecoado no histórico):\n"
            "erro: nenhum token na entrada: fim da entrada\n");
  EXPECT_EQ(r.codigo, 1);
}

// Gives the platform a fixed token with the application prefix, so that the command classifies it
// as a machine credential and the platform still accepts it.
class AuthDeAplicacao : public Auth {
 protected:
  void SetUp() override {
    Auth::SetUp();
    opcoesDaPlataforma.token = std::string(tarv::kPrefixoDeAplicacao) + "e2e_fixo";
  }
};

TEST_F(AuthDeAplicacao, TarvTokenValeSobreTudoENaoEGravado) {
  // A session is stored first, so the report has something for the variable to take precedence
  // over.
  entrar();
  const std::string token = "TARV_TOKEN=" + plataforma().token();
  // `--token` is given with no input: with the variable set, the command does not ask for one.
  auto r = auth({"login", "--api", plataforma().raiz(), "--token"}, comAmbiente({token}));
  EXPECT_EQ(r.erro,
            "TARV_TOKEN está definida: ela tem precedência e não é gravada.\n"
            "Gravando apenas o endereço da API.\n");
  // Shared by the login and the status runs, which have to describe the credential in the same
  // words.
  const std::string relatorio = "API:          " + plataforma().api() +
                                "\ncredencial:   válida (credencial de aplicação na variável "
                                "TARV_TOKEN)\ntipo:         credencial de aplicação (de máquina)\n"
                                "renovação:    não renova — rotacione no console antes de "
                                "vencer\norganizações: 2\nem escopo:    Acme Comércio (org-acme, "
                                "papel owner)\n";
  EXPECT_EQ(r.saida, relatorio);
  EXPECT_EQ(r.codigo, 0);
  // Looks for the distinctive part of the token, so that a copy saved without its prefix would be
  // caught too.
  EXPECT_EQ(ler(arquivoDeConfig()).find("e2e_fixo"), std::string::npos);

  r = auth({"status"}, comAmbiente({token}));
  EXPECT_EQ(r.saida, relatorio);

  // Logout acts on the stored session even while the variable is in force. It cannot unset the
  // variable, so it says that it still counts.
  r = auth({"logout"}, comAmbiente({token}));
  EXPECT_EQ(r.erro, "sessão encerrada no provedor de identidade\ncredencial removida de " +
                        arquivoDaSessao().string() +
                        "\natenção: TARV_TOKEN continua definida no ambiente e continua "
                        "valendo.\n");
  EXPECT_EQ(r.codigo, 0);
}

TEST_F(Auth, StatusRenovaASessaoAntesDoRelatorio) {
  // Thirty seconds is close enough to the end for the next command to renew instead of using the
  // token as it is.
  admin("/_plataforma/tokens?validade=30");
  entrar();
  // Set after the sign-in, so only the renewed token gets it. The report then proves which token
  // it describes: 7200 s less the moment gone by, cut to whole minutes, is 1h59min.
  admin("/_plataforma/tokens?validade=7200");
  // Drops the sign-in's requests, so the counts below concern the status run alone.
  raiz("DELETE", "/_plataforma/requisicoes");
  auto r = auth({"status"});
  EXPECT_EQ(r.saida, statusDeSessao("em 1h59min", "Acme Comércio (org-acme, papel owner)", 1));
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(contar("POST", "/auth/dispositivo/renovar"), 1);
  // The renewal goes through the run's HTTP client, like the call it serves.
  EXPECT_EQ(conexoesUsadas(plataforma()), 1u);
}

// The refresh token travels in the renewal's body: a redirect to another origin is refused, and
// that origin receives nothing.
TEST_F(Auth, RenovacaoNaoSegueParaOutraOrigem) {
  admin("/_plataforma/tokens?validade=30");
  entrar();
  auto outra = raiz("GET", "/_plataforma/outra-origem");
  ASSERT_EQ(outra.status, 200);
  const std::string raizDaOutra = outra.corpo.substr(9, outra.corpo.size() - 11);
  admin(
      "/_plataforma/transporte-hostil?tipo=redirecionar&destino=outra&status=307&caminho=/auth/"
      "dispositivo/"
      "renovar");
  auto r = auth({"status"});
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erro, "erro: tarv: credencial indisponível: tarv: falar com o Tarv: POST \"" +
                        plataforma().raiz() +
                        "/auth/dispositivo/renovar\": redirecionamento recusado para " +
                        raizDaOutra + ": um pedido com corpo não sai da sua origem\n");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(raiz("GET", "/_plataforma/outra-origem/requisicoes").corpo, "[]");
}

TEST_F(Auth, DoisProcessosComASessaoPertoDoFimRenovamUmaVez) {
  admin("/_plataforma/tokens?validade=30");
  entrar();
  // A long lifetime for the renewed token: whichever process comes second finds a session far from
  // its end and has no reason to renew again.
  admin("/_plataforma/tokens?validade=3600");
  raiz("DELETE", "/_plataforma/requisicoes");
  Execucao a, b;
  // The thread writes `b` by reference, so nothing may read it before the join.
  std::thread outro([&] { b = comando({"orgs", "list"}); });
  a = comando({"orgs", "list"});
  outro.join();
  EXPECT_EQ(a.codigo, 0) << a.erro;
  EXPECT_EQ(b.codigo, 0) << b.erro;
  EXPECT_EQ(a.saida, b.saida);
  // Both commands succeeding is not enough, as two renewals could succeed too; the count shows
  // that one process used what the other had stored.
  EXPECT_EQ(contar("POST", "/auth/dispositivo/renovar"), 1);
}

TEST_F(Auth, SaidaDeSessaoIntermediada) {
  entrar();
  raiz("DELETE", "/_plataforma/requisicoes");
  // The canned answer serves one request: the second logout below gets the platform's normal
  // reply. A refusal from the platform is a warning, and the local file goes anyway with exit code
  // 0.
  responderCom("POST", "/auth/dispositivo/encerrar", 500, "{}");
  auto r = auth({"logout"});
  EXPECT_EQ(r.erro,
            "atenção: não foi possível encerrar a sessão no provedor (tarv: o encerramento "
            "respondeu 500).\n         Ela continua guardada lá até expirar.\n"
            "credencial removida de " +
                arquivoDaSessao().string() + "\n");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_FALSE(fs::exists(arquivoDaSessao()));

  entrar();
  raiz("DELETE", "/_plataforma/requisicoes");
  r = auth({"logout"});
  EXPECT_EQ(r.erro, "sessão encerrada no provedor de identidade\ncredencial removida de " +
                        arquivoDaSessao().string() + "\n");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(contar("POST", "/auth/dispositivo/encerrar"), 1);
  EXPECT_FALSE(fs::exists(arquivoDaSessao()));

  // Nothing stored: no remote step, the same message.
  raiz("DELETE", "/_plataforma/requisicoes");
  // With no session on disk there is nothing to end remotely. The command is still a success, so
  // it can be repeated.
  r = auth({"logout"});
  EXPECT_EQ(r.erro, "credencial removida de " + arquivoDaSessao().string() + "\n");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_TRUE(requisicoes().empty());
}

TEST_F(Auth, SessaoDoProvedorUsaRenovaESaiPorRevogacao) {
  std::vector<std::string> segredos;
  const std::string sessao = sessaoExpiradaDoProvedor(segredos);
  ASSERT_EQ(segredos.size(), 2u);
  gravarSessao(sessao);
  auto r = comando({"orgs", "list"});
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_EQ(contar("POST", "/oidc/token"), 1);

  r = auth({"logout"});
  EXPECT_EQ(r.erro, "sessão encerrada no provedor de identidade\ncredencial removida de " +
                        arquivoDaSessao().string() + "\n");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(contar("POST", "/oidc/revogar"), 1);

  // A provider that cannot be reached: warned, erased all the same.
  gravarSessao(R"({"emissor": "http://127.0.0.1:1", "client_id": "tarv-cli",)"
               R"( "access_token": "a", "refresh_token": "r"})");
  r = auth({"logout"});
  // A connection that never opened is tried again, each pause told.
  EXPECT_EQ(tirarRepeticoes(r.erro), 3) << r.erro;
  EXPECT_TRUE(
      r.erro.starts_with("atenção: não foi possível encerrar a sessão no provedor "
                         "(tarv: falar com o provedor de identidade: "))
      << r.erro;
  EXPECT_TRUE(
      r.erro.ends_with(").\n         Ela continua guardada lá até expirar.\n"
                       "credencial removida de " +
                       arquivoDaSessao().string() + "\n"))
      << r.erro;
  EXPECT_EQ(r.codigo, 0);
  EXPECT_FALSE(fs::exists(arquivoDaSessao()));
}

TEST_F(Auth, ErrosDeUso) {
  struct Caso {
    std::vector<std::string> args;
    const char* mensagem;
  };
  const Caso casos[] = {
      {{}, "diga o que fazer: login, status, logout ou profiles"},
      {{"entrar"}, "subcomando desconhecido: \"entrar\""},
      {{"login", "--api"}, "--api precisa do endereço"},
      {{"login", "--email"}, "--email precisa do seu e-mail"},
      {{"login", "--token=abc"},
       "o token não entra por argumento: ele ficaria no histórico do shell e na lista de "
       "processos.\n      Use `echo \"$TOKEN\" | tarv auth login --token`."},
      {{"login", "--issuer=https://idp"},
       "`--issuer` não existe mais, e você não precisa dele.\n"
       "      Rode `tarv auth login` e informe só o seu e-mail: o Tarv descobre\n"
       "      o provedor de identidade por dentro, como o console sempre fez."},
      {{"login", "--email", "a@b", "--forte"}, "argumento desconhecido: \"--forte\""},
      // The token typed after --token is never shown back.
      {{"login", "--token", "tok_segredo"},
       "o token não entra por argumento: ele ficaria no histórico do shell e na lista de "
       "processos.\n      Use `echo \"$TOKEN\" | tarv auth login --token`."},
      // Only an http or https address is saved.
      {{"login", "--api", "ftp://api.tarv.example"},
       "--api: \"ftp://api.tarv.example\" não é um endereço http ou https"},
      {{"login", "--api", "api.tarv.example", "--token"},
       "--api: \"api.tarv.example\" não é um endereço http ou https"},
      {{"login", "--api", "--token"}, "--api: \"--token\" não é um endereço http ou https"},
      {{"login", "--api", "https://"}, "--api: \"https://\" não é um endereço http ou https"},
  };
  for (const auto& c : casos) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "auth");
    // Called without the platform's address, unlike `auth`: a usage error is settled from the
    // arguments alone.
    auto r = tarv(args);
    // The blank line after the message separates it from whatever help follows, which is not
    // compared here.
    EXPECT_TRUE(r.erro.starts_with("tarv auth: " + std::string(c.mensagem) + "\n\n")) << r.erro;
    EXPECT_EQ(r.erro.find("tok_segredo"), std::string::npos);
    EXPECT_EQ(r.codigo, 2) << c.mensagem;
  }
  // Several cases carry `--api`; a refused command line must not leave even the address saved.
  EXPECT_FALSE(fs::exists(arquivoDeConfig()));
}

TEST_F(Auth, StatusSemExpiracaoSemRenovacaoComEscopoDesconhecido) {
  auto emitida = raiz("POST", "/_plataforma/oidc/sessao?email=ana@acme.example");
  std::smatch m;
  std::regex_search(emitida.corpo, m, std::regex(R"re("access_token":\s*"([^"]+)")re"));
  // A match yields two entries, the whole text and the token; no match leaves the result empty.
  ASSERT_EQ(m.size(), 2u) << emitida.corpo;
  // A live access token with no refresh token and no expiry: the report omits both lines instead
  // of inventing values.
  gravarSessao(R"({"emissor": ")" + plataforma().raiz() +
               R"(/oidc", "client_id": "tarv-cli", "access_token": ")" + m[1].str() + R"("})");
  // Written after `gravarSessao`, which makes the directory. The "x" is overridden by the address
  // in the environment. The organization is not one of the user's, so the report falls back to its
  // bare id.
  std::ofstream(arquivoDeConfig()) << R"({"base_url": "x", "organization": "org-fantasma"})";
  auto r = auth({"status"});
  EXPECT_EQ(r.saida, "API:          " + plataforma().api() + "\ncredencial:   válida (sessão em " +
                         arquivoDaSessao().string() +
                         ")\norganizações: 2\nem escopo:    org-fantasma\n");
  EXPECT_EQ(r.codigo, 0) << r.erro;
}

TEST_F(Auth, SessaoMortaPedeNovoLoginEFicaGuardada) {
  // Expired long ago and with a refresh token the provider does not accept, so the command has to
  // try a renewal and see it refused.
  const std::string morta = R"({"emissor": ")" + plataforma().raiz() +
                            R"(/oidc", "client_id": "tarv-cli", "access_token": "a",)"
                            R"( "refresh_token": "gasto", "expira_em": "2000-01-01T00:00:00Z"})";
  gravarSessao(morta);
  auto r = auth({"status"});
  EXPECT_EQ(r.erro,
            "erro: a sua sessão não vale mais — ela expirou ou foi encerrada.\n"
            "      Rode `tarv auth login` para entrar de novo.\n");
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.codigo, 1);
  // Byte for byte as planted: a refused renewal does not erase the session, only a logout or a new
  // login replaces it.
  EXPECT_EQ(ler(arquivoDaSessao()), morta);
}

TEST_F(Auth, ComChaveiroASessaoFicaCifradaEAChaveNoSecretService) {
  // Declared before the service so that it is destroyed after it: the service stops while its
  // directory still exists.
  DiretorioTemporario raizDoChaveiro;
  SecretServicePrivado servico(raizDoChaveiro.caminho());
  ASSERT_TRUE(servico.pronto()) << servico.falha();
  fs::create_symlink("/usr/bin/secret-tool", bin() / "secret-tool");
  Rodada r;
  // The later runs receive the same `r`, so they reach the same private bus and find the key
  // stored by the login.
  r.ambiente = servico.ambiente();
  const std::string onde =
      arquivoDaSessao().string() + " (cifrado; a chave está em Secret Service (secret-tool))";

  roteiro("aprovar");
  auto login = auth({"login", "--email", "uma-org@acme.example"}, r);
  EXPECT_TRUE(login.erro.ends_with("\nsessão guardada em " + onde + "\nem escopo: Acme Comércio\n"))
      << login.erro;
  EXPECT_EQ(login.codigo, 0);
  auto chave = servico.secretTool(
      {"lookup", "servico", "tarv-cli", "conta", "sessao:" + arquivoDaSessao().string()});
  // 32 bytes in Base64 take 11 groups of 4, 44 characters, with no line break after them.
  EXPECT_EQ(chave.saida.size(), 44u) << chave.saida;
  // The client id appears in clear in a plain session, so its absence shows that the content was
  // encrypted.
  EXPECT_EQ(ler(arquivoDaSessao()).find("tarv-cli"), std::string::npos);

  auto status = auth({"status"}, r);
  EXPECT_NE(status.saida.find("credencial:   válida (sessão em " + onde + ")\n"), std::string::npos)
      << status.saida << status.erro;
  EXPECT_EQ(status.codigo, 0);

  auto logout = auth({"logout"}, r);
  EXPECT_EQ(logout.erro,
            "sessão encerrada no provedor de identidade\ncredencial removida de " + onde + "\n");
  EXPECT_EQ(logout.codigo, 0);
  EXPECT_FALSE(fs::exists(arquivoDaSessao()));
}

// A headless machine: the real secret-tool on PATH and no D-Bus session at all. The sign-in
// says once why the session went to the plain file; renewals write it back there.
TEST_F(Auth, SemServicoDeChaveiroAEntradaGuardaEmClaroEAvisaUmaVez) {
  fs::create_symlink("/usr/bin/secret-tool", bin() / "secret-tool");
  // Short on purpose: the status run further down has to renew, and so to write the session again
  // without a keychain.
  admin("/_plataforma/tokens?validade=30");
  roteiro("aprovar");
  auto r = auth({"login", "--email", "uma-org@acme.example"});
  EXPECT_EQ(r.erro, telaDeAprovacao(r.erro) +
                        fimDaEntrada(arquivoDaSessao().string(),
                                     "atenção: o chaveiro não aceitou a chave (secret-tool saiu "
                                     "com o código 1)" +
                                         std::string(kEmClaro)));
  EXPECT_EQ(r.codigo, 0);
  EXPECT_TRUE(emClaro());
  EXPECT_EQ(modo(arquivoDaSessao()), 0600u);

  admin("/_plataforma/tokens?validade=7200");
  const std::string antes = ler(arquivoDaSessao());
  auto status = auth({"status"});
  EXPECT_EQ(status.saida, statusDeSessao("em 1h59min", "Acme Comércio (org-acme, papel owner)", 1));
  // The warning belongs to the sign-in; a renewal that writes to the same plain file stays silent.
  EXPECT_EQ(status.erro, "");
  EXPECT_EQ(status.codigo, 0);
  EXPECT_TRUE(emClaro());
  // Changed content proves that the renewed session was written back, not just used in memory.
  EXPECT_NE(ler(arquivoDaSessao()), antes);
  EXPECT_EQ(comando({"orgs", "list"}).codigo, 0);
}

// A keychain that takes a key and cannot give it back: the plain session is not migrated to a
// file nothing could open, and a new sign-in keeps it in the clear, saying why.
TEST_F(Auth, ChaveiroQuePerdeAChaveNaoLevaASessao) {
  entrar();
  const std::string claro = ler(arquivoDaSessao());
  ASSERT_TRUE(emClaro());
  // `store` reads the key to the end and reports success without keeping it; a `lookup` then
  // fails. Success from the store is therefore not enough: the key has to be read back before the
  // file depends on it.
  substituto("case \"$1\" in store) cat >/dev/null; exit 0;; *) exit 1;; esac\n");

  auto r = comando({"orgs", "list"});
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_EQ(ler(arquivoDaSessao()), claro);

  roteiro("aprovar");
  r = auth({"login", "--email", "uma-org@acme.example"});
  EXPECT_EQ(r.erro, telaDeAprovacao(r.erro) +
                        fimDaEntrada(arquivoDaSessao().string(),
                                     "atenção: o chaveiro aceitou a chave, mas não a devolveu" +
                                         std::string(kEmClaro)));
  EXPECT_EQ(r.codigo, 0);
  EXPECT_TRUE(emClaro());
  EXPECT_EQ(auth({"status"}).codigo, 0);
}

// A plain session moves to a keychain that works; then, the key out of reach, the encrypted
// session is named as such and left as it is, and TARV_TOKEN or a new sign-in go on.
TEST_F(Auth, SessaoCifradaQueNaoAbreEDitaComoTal) {
  // The sign-in comes before the first use of `secretService()`, which is why the session starts
  // out in the clear.
  entrar();
  ASSERT_TRUE(emClaro());
  ASSERT_TRUE(secretService().pronto()) << secretService().falha();
  const std::string onde =
      arquivoDaSessao().string() + " (cifrado; a chave está em Secret Service (secret-tool))";
  // An ordinary command is enough to move the session: it reads the plain file, stores a key and
  // writes the file again encrypted.
  auto migrou = comando({"orgs", "list"});
  EXPECT_EQ(migrou.codigo, 0) << migrou.erro;
  EXPECT_FALSE(emClaro());
  EXPECT_EQ(modo(arquivoDaSessao()), 0600u);
  EXPECT_NE(auth({"status"}).saida.find("(sessão em " + onde + ")\n"), std::string::npos);

  const std::string cifrado = ler(arquivoDaSessao());
  const std::string conta = "sessao:" + arquivoDaSessao().string();
  struct Caso {
    const char* nome;
    std::vector<std::string> ambiente;
    std::function<void()> preparo;
  };
  // The order counts. The first case only points the run at a bus that does not exist and leaves
  // the key intact; the second deletes the key for good.
  const Caso casos[] = {
      {"chaveiro fora do alcance", {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nao/existe"}, [] {}},
      {"chave apagada",
       {},
       [&] {
         // An ASSERT in a lambda leaves the lambda only, so a failure here is recorded and the
         // loop still runs.
         ASSERT_EQ(
             secretService().secretTool({"clear", "servico", "tarv-cli", "conta", conta}).codigo,
             0);
       }},
  };
  for (const auto& c : casos) {
    c.preparo();
    raiz("DELETE", "/_plataforma/requisicoes");
    for (const auto& args :
         {std::vector<std::string>{"auth", "status"}, std::vector<std::string>{"orgs", "list"}}) {
      auto r = comando(args, comAmbiente(c.ambiente));
      EXPECT_EQ(r.erro, "erro: a sessão guardada em " + arquivoDaSessao().string() +
                            " não pôde ser aberta: o chaveiro não devolveu a chave (secret-tool "
                            "saiu com o código 1).\n"
                            "      Rode `tarv auth login` de novo, ou defina TARV_TOKEN.\n")
          << c.nome;
      EXPECT_EQ(r.saida, "") << c.nome;
      EXPECT_EQ(r.codigo, 1) << c.nome;
    }
    // Neither command falls back to a request without a credential: the failure comes before the
    // network.
    EXPECT_TRUE(requisicoes().empty()) << c.nome;
    EXPECT_EQ(ler(arquivoDaSessao()), cifrado) << c.nome;
    // With the variable set the stored session is not needed, so the unreachable key does not get
    // in the way.
    auto comToken = comando({"orgs", "list"}, comAmbiente({"TARV_TOKEN=" + plataforma().token()}));
    EXPECT_EQ(comToken.codigo, 0) << c.nome << comToken.erro;
  }

  roteiro("aprovar");
  auto denovo = auth({"login", "--email", "uma-org@acme.example"});
  // The keychain works again here, so the new session is encrypted under a new key and no warning
  // precedes the final message.
  EXPECT_EQ(denovo.erro, telaDeAprovacao(denovo.erro) + fimDaEntrada(onde));
  EXPECT_EQ(comando({"orgs", "list"}).codigo, 0);
}

// Ctrl-C while secret-tool hangs ends the run at once; the child is ended and reaped.
TEST_F(Auth, InterrupcaoDuranteOChaveiro) {
  // The shell writes its process number beside the script, then `exec` turns that same process
  // into the sleep, so the number read later is that of the child the command is waiting for.
  substituto("echo $$ > \"${0%/*}/pid\"\nexec /bin/sleep 300\n");
  // Base64 text in place of JSON is taken for an encrypted session, which makes the command ask
  // the keychain for a key. The content never has to decrypt, as the run is interrupted before
  // that.
  gravarSessao(tarv::CodificarBase64(std::string(60, 'x')) + "\n");
  const std::string cifrado = ler(arquivoDaSessao());
  const fs::path pid = bin() / "pid";
  for (const auto& args :
       {std::vector<std::string>{"orgs", "list"}, std::vector<std::string>{"auth", "logout"}}) {
    // The file from the previous round would satisfy the condition at once and interrupt before
    // the child had started.
    fs::remove(pid);
    auto r = comando(args, interrompidaQuando(Condicao{"secret-tool rodando", [&](const Execucao&) {
                                                         std::error_code e;
                                                         // For a missing file `file_size` returns the largest
                                                         // value and sets the error, so both halves are
                                                         // needed. The size test also skips the instant in
                                                         // which the shell has created the file but not yet
                                                         // written to it.
                                                         return fs::file_size(pid, e) > 0 && !e;
                                                       }}));
    EXPECT_EQ(r.erro, "\ninterrompido\n") << args[0];
    EXPECT_EQ(r.codigo, 130) << args[0];
    ASSERT_TRUE(r.aposInterrupcao);
    EXPECT_LE(*r.aposInterrupcao, testes::PrazoAposInterrupcao) << args[0];
    pid_t filho = 0;
    std::ifstream(pid) >> filho;
    // Guards the next call: `kill` with process 0 would address the test's own group and succeed.
    ASSERT_GT(filho, 0);
    // Signal 0 only asks whether the process exists. A child ended but not waited for would still
    // exist, so this failing proves both steps.
    EXPECT_NE(kill(filho, 0), 0) << args[0];
    EXPECT_EQ(ler(arquivoDaSessao()), cifrado) << args[0];
  }
}

// The platform rotates refresh tokens: a renewed session that did not reach the disk is told,
// the command goes on, and the next one finds the stored session spent.
TEST_F(Auth, SessaoRenovadaQueNaoSeGravaEAvisada) {
  admin("/_plataforma/tokens?validade=30");
  entrar();
  admin("/_plataforma/tokens?validade=7200");
  const std::string antes = ler(arquivoDaSessao());
  const std::string novo = arquivoDaSessao().string() + ".novo";
  // Opening a directory for writing fails whoever the user is, which taking away permissions would
  // not ensure for root.
  fs::create_directory(novo);  // in the way of the temporary file

  auto r = auth({"status"});
  EXPECT_EQ(r.erro, "atenção: a sessão renovada não pôde ser gravada (gravar " + novo + ": open " +
                        novo +
                        ": Is a directory); o próximo comando pode pedir `tarv auth login`.\n");
  // The command still finishes its work with the renewed token in memory; only the saving failed.
  EXPECT_NE(r.saida.find("organizações: 1\n"), std::string::npos) << r.saida;
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(ler(arquivoDaSessao()), antes);
  EXPECT_TRUE(fs::is_directory(novo));
}

// A renewal answered 200 without an access token fails as a renewal does, and the stored
// session stays as it was, still good for the next command.
TEST_F(Auth, RenovacaoSemTokenNaoTocaASessao) {
  admin("/_plataforma/tokens?validade=30");
  entrar();
  admin("/_plataforma/tokens?validade=7200");
  const std::string antes = ler(arquivoDaSessao());
  // The canned answer takes the place of the platform's, so the stored refresh token is not spent.
  // It carries a new refresh token, which must not be saved without an access token beside it.
  responderCom("POST", "/auth/dispositivo/renovar", 200,
               R"({"refresh_token":"rt-falso","expires_in":3600})");
  auto r = comando({"orgs", "list"});
  EXPECT_EQ(r.erro, "erro: tarv: credencial indisponível: tarv: a renovação respondeu sem token\n");
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(ler(arquivoDaSessao()), antes);
  // The same stored session now renews normally, which it could not do had the false refresh token
  // been written over it.
  auto depois = comando({"orgs", "list"});
  EXPECT_EQ(depois.codigo, 0) << depois.erro;
  EXPECT_NE(ler(arquivoDaSessao()), antes);
}

// At a terminal the pasted token is not echoed; what was typed ahead is still read, and the
// terminal echoes again afterwards, Ctrl-C included.
TEST_F(Auth, TokenColadoNoTerminalSemEco) {
  const std::string pergunta = "cole o token e pressione Enter (ele não é ecoado no histórico):\n";
  struct Caso {
    const char* nome;
    bool depoisDaPergunta, interromper;
    int codigo;
  };
  // The middle case types before the prompt, to catch a command that discards pending input when
  // it turns the echo off. In the last one the command is interrupted halfway through the token.
  const Caso casos[] = {
      {"digitado depois da pergunta", true, false, 0},
      {"digitado antes", false, false, 0},
      {"Ctrl-C na pergunta", false, true, 130},
  };
  for (const auto& c : casos) {
    Rodada r = c.interromper ? interrompidaQuando(erroContem(pergunta)) : Rodada{};
    r.entrada = ModoDeEntrada::Terminal;
    // The half token has no line break, so the read is still waiting when Ctrl-C arrives.
    r.texto = c.interromper ? "tok_pela_metade" : plataforma().token() + "\n";
    if (c.depoisDaPergunta) r.digitarQuando = erroContem(pergunta);
    auto ex = auth({"login", "--token"}, r);
    EXPECT_EQ(ex.codigo, c.codigo) << c.nome << ex.erro;
    EXPECT_TRUE(ex.erro.starts_with(pergunta)) << c.nome;
    // Text typed before the prompt may be echoed by the terminal before the command turns the echo
    // off, so its absence is demanded only when the typing came after.
    if (c.depoisDaPergunta) {
      EXPECT_EQ(ex.terminal.find(plataforma().token()), std::string::npos) << ex.terminal;
    }
    // Compared with a filled optional: no reading of the terminal's state would fail here as well.
    EXPECT_EQ(ex.ecoAoFim, std::optional<bool>(true)) << c.nome;
  }
}

// A token the platform refuses (401) is not kept: the configuration is put back as it was, so
// what worked before works again. Other failures keep the token, as before.
TEST_F(Auth, TokenColadoRecusadoNaoFicaGuardado) {
  entrar();
  const std::string comSessao = ler(arquivoDeConfig());
  const std::string cfg = arquivoDeConfig().string();
  const std::string recusado =
      "cole o token e pressione Enter (ele não é ecoado no histórico):\n"
      "credencial gravada em " +
      cfg + "\na plataforma recusou o token: ele não foi guardado, e " + cfg +
      " voltou a ser o que era.\nerro: ";
  auto r = auth({"login", "--token"}, comEntrada(ModoDeEntrada::Texto, "tok_errado\n"));
  EXPECT_TRUE(r.erro.starts_with(recusado)) << r.erro;
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(ler(arquivoDeConfig()), comSessao);
  EXPECT_NE(auth({"status"}).saida.find("(sessão em "), std::string::npos);

  // Over an earlier pasted token, that one comes back.
  ASSERT_EQ(
      auth({"login", "--token"}, comEntrada(ModoDeEntrada::Texto, plataforma().token())).codigo, 0);
  const std::string comToken = ler(arquivoDeConfig());
  r = auth({"login", "--token"}, comEntrada(ModoDeEntrada::Texto, "tok_errado\n"));
  EXPECT_TRUE(r.erro.starts_with(recusado)) << r.erro;
  EXPECT_EQ(ler(arquivoDeConfig()), comToken);

  // A platform that fails otherwise says nothing about the token: it stays.
  responderCom("GET", "/api/v1/organizations", 500, R"({"code":"INTERNO","title":"fora"})");
  r = auth({"login", "--token"}, comEntrada(ModoDeEntrada::Texto, "tok_outro\n"));
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.erro.find("não foi guardado"), std::string::npos) << r.erro;
  EXPECT_NE(ler(arquivoDeConfig()).find("tok_outro"), std::string::npos);
}

// Saved through a symbolic link (a dotfile manager's), the configuration and the session land
// in the link's target and the link stays; a link planted as the temporary file is not
// followed.
TEST_F(Auth, ArquivosGravadosPeloLink) {
  admin("/_plataforma/tokens?validade=30");
  entrar();
  admin("/_plataforma/tokens?validade=7200");
  const fs::path dotfiles = home() / "dotfiles";
  fs::create_directories(dotfiles);
  for (const fs::path& arquivo : {arquivoDeConfig(), arquivoDaSessao()}) {
    fs::rename(arquivo, dotfiles / arquivo.filename());
    // The target is relative to the link's own directory: two levels up from `tarv` is the home
    // directory, where `dotfiles` was made.
    fs::create_symlink("../../dotfiles/" + arquivo.filename().string(), arquivo);
  }
  const fs::path isca = home() / "isca";
  std::ofstream(isca) << "isca";
  // Placed under the name the program uses for its temporary file. Opening it without care would
  // write the configuration into the bait.
  fs::create_symlink(isca, dotfiles / "config.json.novo");
  const std::string sessaoAntes = ler(dotfiles / "sessao.json");

  // One command covers both files: it saves the new scope in config.json and, with the token near
  // its end, renews and saves the session.
  auto r =
      tarv({"orgs", "use", "org-acme"}, comAmbiente({"TARV_API_BASE_URL=" + plataforma().api()}));
  EXPECT_EQ(r.codigo, 0) << r.erro;
  for (const fs::path& arquivo : {arquivoDeConfig(), arquivoDaSessao()}) {
    EXPECT_TRUE(fs::is_symlink(arquivo)) << arquivo;
    const fs::path alvo = dotfiles / arquivo.filename();
    // `symlink_status` does not follow links, so this shows that the target itself is a plain file
    // and was not swapped for a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(alvo))) << alvo;
    EXPECT_EQ(modo(alvo), 0600u) << alvo;
    // Asks about the name itself, so a leftover link would count even if it pointed nowhere. The
    // planted one is gone too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(alvo.string() + ".novo"))) << alvo;
  }
  EXPECT_NE(ler(dotfiles / "sessao.json"), sessaoAntes);  // renewed, written back
  EXPECT_NE(ler(dotfiles / "config.json").find("\"organization\": \"org-acme\""),
            std::string::npos);
  EXPECT_EQ(ler(isca), "isca");
  EXPECT_EQ(auth({"status"}).codigo, 0);
}

TEST_F(Auth, SemCredencialNenhumaFalhaAntesDaRede) {
  auto r = auth({"status"});
  EXPECT_EQ(r.erro,
            "erro: nenhuma credencial configurada.\n"
            "      Rode `tarv auth login`, ou defina TARV_TOKEN.\n");
  EXPECT_EQ(r.codigo, 1);
  // No sign-in came before, so the log needs no clearing: an empty one means the missing
  // credential was noticed without asking the platform.
  EXPECT_TRUE(requisicoes().empty());
}

}  // namespace
}  // namespace e2e
