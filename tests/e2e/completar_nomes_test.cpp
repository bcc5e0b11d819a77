// Completion of the platform's names in the real shells, through the scripts this build
// generated: what each shell offers, its cache (no request when fresh, refreshed when stale), a
// platform that never answers, and a person with no credential.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "plataforma_observada.h"
#include "tarv/cofres/cifra.h"

#ifndef TARV_DOCS_DIR
#error "TARV_DOCS_DIR must name the folder of the generated completion scripts"
#endif

namespace e2e {
namespace {

namespace fs = std::filesystem;

enum class Shell { Bash, Zsh, Fish };

// bash through bash-completion and the generated function, with COMP_* as the shell sets them.
const char* const kBash = R"(
source /usr/share/bash-completion/bash_completion
source "$0"
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
_tarv tarv "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}")";

// zsh with the function autoloaded from the generated folder (compinit's registration of it is
// the installation test's; here it would cost seconds a run); compadd and _describe are
// recorders, so the test sees exactly what the function offers, _describe's items whole.
const char* const kZsh = R"(
fpath=("$1" $fpath); shift
autoload -Uz _tarv
local -a ofertas
compadd() { while [[ $1 == -* && $1 != -- ]]; do shift; done; [[ $1 == -- ]] && shift; ofertas+=("$@"); }
_describe() { while [[ $1 == -* ]]; do [[ $1 == -t ]] && shift; shift; done; ofertas+=("${(@P)2}"); }
words=("$@"); CURRENT=$#; PREFIX=${words[-1]}
_tarv
(( ! $#ofertas )) || print -rl -- "${ofertas[@]}")";

std::string ler(const fs::path& arquivo) {
  std::ifstream in(arquivo);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every file under `dir` with its contents, links as "-> target".
std::map<std::string, std::string> conteudo(const fs::path& dir) {
  std::map<std::string, std::string> r;
  for (const auto& e : fs::directory_iterator(dir))
    r[e.path().filename().string()] =
        e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : ler(e.path());
  return r;
}

class CompletarNomes : public PlataformaObservada {
 protected:
  void SetUp() override {
    PlataformaObservada::SetUp();
    fs::create_symlink(TARV_BINARIO, bin() / "tarv");
  }

  // The environment a person's shell would give tarv, the platform's address included.
  std::vector<std::string> ambiente(bool comCredencial = true) {
    std::vector<std::string> ambiente{"HOME=" + home().string(),
                                      "XDG_CONFIG_HOME=" + configuracao().string(),
                                      "PATH=" + bin().string() + ":/usr/bin:/bin", "LANG=C.UTF-8"};
    auto& p = plataforma();
    EXPECT_TRUE(p.pronta()) << p.falha();
    ambiente.push_back("TARV_API_BASE_URL=" + p.api());
    ambiente.push_back("TARV_ORGANIZATION=org-acme");
    if (comCredencial) ambiente.push_back("TARV_TOKEN=" + p.token());
    return ambiente;
  }

  // What `shell` offers for `linha` (the words after "tarv", the last under completion).
  Execucao completar(Shell shell, const std::vector<std::string>& palavras,
                     bool comCredencial = true) {
    Pedido pedido;
    pedido.ambiente = ambiente(comCredencial);
    const std::string docs = TARV_DOCS_DIR;
    if (shell == Shell::Bash) {
      pedido.programa = "/bin/bash";
      pedido.args = {"--norc", "--noprofile", "-c", kBash, docs + "/tarv.bash", "tarv"};
      pedido.args.insert(pedido.args.end(), palavras.begin(), palavras.end());
    } else if (shell == Shell::Zsh) {
      pedido.programa = "/usr/bin/zsh";
      pedido.args = {"-f", "-c", kZsh, "zsh", docs, "tarv"};
      pedido.args.insert(pedido.args.end(), palavras.begin(), palavras.end());
    } else {
      std::string linha = "tarv";
      for (const auto& w : palavras) linha += " " + w;
      pedido.programa = "/usr/bin/fish";
      pedido.args = {"--no-config", "-c",
                     "source " + docs + "/tarv.fish; complete -C '" + linha + "'"};
    }
    return executar(pedido);
  }

  fs::path cache() const { return home() / ".cache" / "tarv"; }

  // The one entry file of `lista` ("services", "deployments"...).
  fs::path entrada(const std::string& lista) const {
    for (const auto& e : fs::directory_iterator(cache()))
      if (e.path().filename().string().ends_with("-" + lista + ".json")) return e.path();
    ADD_FAILURE() << "nenhuma entrada de " << lista;
    return {};
  }

  // Makes the entry of `lista` two minutes old and puts `velho` in place of `nome`.
  void envelhecer(const std::string& lista, const std::string& nome, const std::string& velho) {
    const fs::path arquivo = entrada(lista);
    std::ifstream in(arquivo);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    const auto agora = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    s = std::regex_replace(s, std::regex("\"buscado_em\":[0-9]+"),
                           "\"buscado_em\":" + std::to_string(agora - 120));
    s = std::regex_replace(s, std::regex("\"" + nome + "\""), "\"" + velho + "\"");
    std::ofstream(arquivo, std::ios::trunc) << s;
  }

  void semRequisicoes() { raiz("DELETE", "/_plataforma/requisicoes"); }

  // A fresh services entry in which the service `site` is named `nome` (a JSON string's
  // contents), and its file name; fetched through a cache that is then removed.
  struct Plantada {
    fs::path arquivo;
    std::string texto;
  };
  Plantada entradaPlantada(const std::string& nome) {
    EXPECT_NE(completar(Shell::Bash, {"deploy", ""}).saida, "");
    Plantada p{entrada("services").filename(), ler(entrada("services"))};
    const std::string site = "\"nome_legivel\":\"site\"";
    p.texto.replace(p.texto.find(site), site.size(), "\"nome_legivel\":\"" + nome + "\"");
    fs::remove_all(cache());
    return p;
  }

  // `dir` with mode `modo` and the planted entry in it.
  void pastaCom(const fs::path& dir, fs::perms modo, const Plantada& p) {
    fs::create_directories(dir);
    fs::permissions(dir, modo);
    std::ofstream(dir / p.arquivo) << p.texto;
  }
};

// Services are offered by the names people type.
const char* const kServicos = "api\nworker\nsite\nrelatorios\n";

// Dates past a month depend on the day the platform started.
std::string semDias(const std::string& s) {
  return std::regex_replace(s, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"), "<data>");
}

TEST_F(CompletarNomes, NomesEmCadaShell) {
  struct Caso {
    Shell shell;
    std::vector<std::string> palavras;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {Shell::Bash, {"deploy", ""}, kServicos},
      {Shell::Bash, {"deploy", "w"}, "worker\n"},
      {Shell::Bash, {"deploy", "svc-w"}, ""},
      {Shell::Bash, {"orgs", "use", ""}, "org-acme\norg-boreal\n"},
      // The most recent first.
      {Shell::Bash,
       {"logs", "--follow", ""},
       "dep-api-3\ndep-relatorios-1\ndep-api-2\ndep-worker-2\ndep-api-1\ndep-longa\n"},
      {Shell::Bash, {"promote", "site", "--from", ""}, kServicos},
      {Shell::Bash,
       {"promote", "site", "--from", "api", "--release", ""},
       "rel-api-3\nrel-api-2\nrel-api-1\n"},
      {Shell::Bash, {"access", "grant", ""}, "usr-ana\nusr-bruno\nusr-carla\nusr-davi\n"},
      // Not a name of the platform: nothing, and tarv's subcommands and flags as before.
      {Shell::Bash, {"deploy", "svc-api", "--ref", ""}, ""},
      {Shell::Bash, {"projects", ""}, "list\ncreate\nget\ndelete\n"},
      // Projects by name too, the identifier first in the description.
      {Shell::Zsh,
       {"status", ""},
       "loja:prj-loja · Loja virtual · active · 12d atrás\nblog:prj-blog · active · <data>\n"
       "legado:prj-legado · deletion_failed · <data>\n"},
      // Where the value goes out as an identifier, identifiers.
      {Shell::Zsh,
       {"users", "create", "--project", ""},
       "prj-loja:Loja virtual · active · 12d atrás\nprj-blog:blog · active · <data>\n"
       "prj-legado:legado · deletion_failed · <data>\n"},
      {Shell::Zsh,
       {"promote", "svc-site", "--from", "svc-api", "--artifact", ""},
       "art-api-3:revisão 3 · active · 2h atrás\nart-api-2:revisão 2 · superseded · 3d atrás\n"},
      {Shell::Fish,
       {"environments", "get", ""},
       "env-loja-prod\tloja/production · ativo · 12d atrás\n"
       "env-loja-stg\tloja/staging · ativo · 11d atrás\n"
       "env-blog-prod\tblog/production · ativo · <data>\n"
       "env-legado-prod\tlegado/production · deleting · <data>\n"},
      {Shell::Fish,
       {"promote", "api", "--from", "s"},
       "site\tsvc-site · nunca publicado · 2d atrás\n"},
      {Shell::Fish,
       {"users", "get", "usr-"},
       "usr-ana\tAna Souza · granted · <data>\nusr-bruno\tBruno Lima · granted · <data>\n"
       "usr-carla\tCarla Mendes · none · <data>\nusr-davi\tdavi · none · <data>\n"},
  };
  for (const auto& c : casos) {
    auto ex = completar(c.shell, c.palavras);
    const std::string nome = ::testing::PrintToString(c.palavras);
    EXPECT_EQ(semDias(ex.saida), c.esperado) << nome;
    EXPECT_EQ(ex.erro, "") << nome;
    EXPECT_EQ(ex.codigo, 0) << nome;
  }
}

// Fresh, the entry answers alone; it sits in a 0700 directory, 0600, with no credential in it.
TEST_F(CompletarNomes, EntradaFrescaNaoPedeNada) {
  const auto primeira = completar(Shell::Zsh, {"deploy", ""});
  ASSERT_NE(primeira.saida, "");
  semRequisicoes();
  for (Shell shell : {Shell::Bash, Shell::Zsh, Shell::Fish}) {
    auto ex = completar(shell, {"deploy", ""});
    EXPECT_NE(ex.saida, "");
    EXPECT_EQ(ex.erro, "");
  }
  EXPECT_EQ(completar(Shell::Zsh, {"deploy", ""}).saida, primeira.saida);
  EXPECT_TRUE(requisicoes().empty());

  struct stat st {};
  ASSERT_EQ(stat(cache().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const fs::path arquivo = entrada("services");
  ASSERT_EQ(stat(arquivo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(arquivo);
  std::stringstream conteudo;
  conteudo << in.rdbuf();
  EXPECT_EQ(conteudo.str().find(plataforma().token()), std::string::npos);
  EXPECT_EQ(conteudo.str().find("tarv.example"), std::string::npos) << "nada além do endereço";
}

TEST_F(CompletarNomes, EntradaVelhaEhRenovada) {
  completar(Shell::Bash, {"deploy", ""});
  envelhecer("services", "site", "velho");
  semRequisicoes();
  auto ex = completar(Shell::Bash, {"deploy", ""});
  EXPECT_EQ(ex.saida, kServicos);
  EXPECT_EQ(requisicoes("GET").size(), 1u);
  // Renewed: the next one asks nothing.
  semRequisicoes();
  EXPECT_EQ(completar(Shell::Bash, {"deploy", ""}).saida, ex.saida);
  EXPECT_TRUE(requisicoes().empty());
}

// A platform that holds every answer: the stale names within the bound, or nothing.
TEST_F(CompletarNomes, PlataformaQueNuncaResponde) {
  completar(Shell::Bash, {"deploy", ""});
  envelhecer("services", "site", "velho");
  ASSERT_EQ(raiz("POST", "/_plataforma/falhas?tipo=lenta&ms=8000&caminho=/api/v1/&vezes=0").status,
            200);
  const std::chrono::milliseconds limite{3000};  // 1.5 s, the shell's start and a loaded machine

  auto velha = completar(Shell::Fish, {"deploy", ""});
  EXPECT_EQ(velha.saida.substr(0, velha.saida.find('\t')), "api");
  EXPECT_NE(velha.saida.find("\nvelho\tsvc-site · "), std::string::npos) << velha.saida;
  EXPECT_EQ(velha.erro, "");
  EXPECT_LT(velha.duracao, limite);

  auto nada = completar(Shell::Bash, {"status", ""});
  EXPECT_EQ(nada.saida, "");
  EXPECT_EQ(nada.erro, "");
  EXPECT_LT(nada.duracao, limite);
  raiz("DELETE", "/_plataforma/falhas");
}

// Nobody signed in: nothing offered, nothing printed, nothing asked, even with entries kept.
TEST_F(CompletarNomes, SemCredencial) {
  completar(Shell::Bash, {"deploy", ""});
  envelhecer("services", "site", "velho");
  semRequisicoes();
  for (Shell shell : {Shell::Bash, Shell::Zsh, Shell::Fish}) {
    for (const std::vector<std::string>& palavras :
         {std::vector<std::string>{"deploy", ""}, {"orgs", "use", ""}}) {
      auto ex = completar(shell, palavras, false);
      EXPECT_EQ(ex.saida, "");
      EXPECT_EQ(ex.erro, "");
      EXPECT_EQ(ex.codigo, 0);
    }
  }
  EXPECT_TRUE(requisicoes().empty());
  // The entry point itself, with a word it does not know and with none.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"__completar", "bash", "deploy", ""},
        {"__completar"},
        {"__completar", "tcsh", "deploy", ""}}) {
    auto ex = tarv(args);
    EXPECT_EQ(ex.saida, "");
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
}

// The stored session serves completion as it serves commands; one that needs renewing is not
// renewed here (a renewal cut by the bound would spend its refresh token): nothing is offered.
TEST_F(CompletarNomes, SessaoGuardadaSemRenovar) {
  auto emitida = raiz("POST", "/_plataforma/oidc/sessao?email=ana@acme.example");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      emitida.corpo, m,
      std::regex(R"re("access_token":\s*"([^"]+)".*"refresh_token":\s*"([^"]+)")re")))
      << emitida.corpo;
  const fs::path arquivo = configuracao() / "tarv" / "sessao.json";
  const auto gravar = [&](const std::string& expira) {
    fs::create_directories(arquivo.parent_path());
    std::ofstream(arquivo) << R"({"emissor": ")" + plataforma().raiz() +
                                  R"(/oidc", "client_id": "tarv-cli", "access_token": ")" +
                                  m[1].str() + R"(", "refresh_token": ")" + m[2].str() +
                                  R"(", "expira_em": ")" + expira + R"("})";
    fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write);
  };
  gravar("2999-01-01T00:00:00Z");
  EXPECT_EQ(completar(Shell::Bash, {"deploy", ""}, false).saida, kServicos);

  fs::remove_all(cache());
  gravar("2000-01-01T00:00:00Z");
  semRequisicoes();
  auto ex = completar(Shell::Bash, {"deploy", ""}, false);
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, "");
  EXPECT_TRUE(requisicoes().empty());
}

// A command that creates something drops the entry at once; signing out drops them all.
TEST_F(CompletarNomes, CriarEsqueceEAuthLogoutApaga) {
  ASSERT_NE(completar(Shell::Bash, {"status", ""}).saida.find("loja\n"), std::string::npos);
  auto criado = tarvNaPlataforma({"projects", "create", "vitrine"},
                                 comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  ASSERT_EQ(criado.codigo, 0) << criado.erro;
  EXPECT_NE(completar(Shell::Bash, {"status", ""}).saida.find("\nvitrine\n"), std::string::npos);

  ASSERT_TRUE(fs::exists(cache()));
  auto saiu = tarvNaPlataforma({"auth", "logout"});
  EXPECT_EQ(saiu.codigo, 0) << saiu.erro;
  EXPECT_FALSE(fs::exists(cache()));
}

// Each command that changes a list drops that list's entry (and only the lists it changes).
TEST_F(CompletarNomes, CadaEscritaEsqueceSuaLista) {
  struct Caso {
    std::vector<std::string> comando;
    std::string lista;
  };
  const std::vector<Caso> casos = {
      {{"environments", "create", "qa", "--project", "prj-loja"}, "environments"},
      {{"services", "create", "fila", "--env", "env-loja-stg"}, "services"},
      {{"users", "create", "--email", "eva@acme.example", "--first-name", "Eva", "--last-name",
        "Reis", "--role", "admin"},
       "users"},
      {{"access", "revoke", "usr-bruno", "--yes"}, "users"},
  };
  for (const auto& c : casos) {
    for (const std::vector<std::string>& palavras :
         {std::vector<std::string>{"environments", "get", ""},
          {"deploy", ""},
          {"users", "get", ""},
          {"orgs", "use", ""}})
      completar(Shell::Bash, palavras);
    const std::string nome = ::testing::PrintToString(c.comando);
    auto ex = tarvNaPlataforma(c.comando, comAmbiente({"TARV_ORGANIZATION=org-acme"}));
    ASSERT_EQ(ex.codigo, 0) << nome << "\n" << ex.erro;
    for (const std::string lista : {"environments", "services", "users", "orgs"}) {
      bool existe = false;
      for (const auto& e : fs::directory_iterator(cache()))
        existe = existe || e.path().filename().string().ends_with("-" + lista + ".json");
      EXPECT_EQ(existe, lista != c.lista) << nome << ": " << lista;
    }
  }
}

// A name offered in an interactive bash, TAB then Enter: it reaches tarv as one argument and
// nothing in it runs, whatever shell syntax it holds.
TEST_F(CompletarNomes, NomeHostilNaoRodaNoBash) {
  const std::string hostil = "x$(touch P)`touch Q`;touch R|touch S&touch T 'a\\\"b!*";
  pastaCom(cache(), fs::perms::owner_all, entradaPlantada(hostil));
  semRequisicoes();

  const fs::path rc = home() / "rc";
  std::ofstream(rc) << "source '" << TARV_DOCS_DIR << "/tarv.bash'\ncd \"$HOME\"\nPS1='pronto> '\n";
  Pedido pedido;
  pedido.programa = "/bin/bash";
  pedido.args = {"--noprofile", "--rcfile", rc.string(), "-i"};
  pedido.ambiente = ambiente();
  pedido.entrada = ModoDeEntrada::Terminal;
  pedido.texto = "tarv deploy x\t\n\x04";
  pedido.digitarQuando = erroContem("pronto> ");
  auto ex = executar(pedido);
  EXPECT_FALSE(ex.estourou) << ex.terminal << ex.erro;

  for (const char* f : {"P", "Q", "R", "S", "T"}) EXPECT_FALSE(fs::exists(home() / f)) << f;
  // tarv asked for the service by the whole name, as one argument.
  bool pedido_inteiro = false;
  for (const auto& q : requisicoes())
    pedido_inteiro =
        pedido_inteiro || q.alvo.find("touch%20T%20%27a%22b%21%2A") != std::string::npos;
  EXPECT_TRUE(pedido_inteiro) << ex.erro;
}

// A cache directory that is not the user's own, or that others may write, is not used: nothing
// read from it or written to it, and completion answers from the platform all the same. Nor is
// a link, as the directory or as an entry: its target is neither read nor written.
TEST_F(CompletarNomes, SoUsaOCacheDoProprioUsuario) {
  if (geteuid() != 0) GTEST_SKIP() << "dar a pasta a outro usuário pede root";
  const Plantada plantada = entradaPlantada("svc-plantado");
  const fs::path fora = home() / "fora";
  const fs::path arquivo = plantada.arquivo;
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    // What must stay as it was: where the planted entry lies.
    fs::path observada;
  };
  const Caso casos[] = {
      {"de outro usuário",
       [&] {
         pastaCom(cache(), fs::perms::owner_all, plantada);
         ASSERT_EQ(chown(cache().c_str(), 65534, 65534), 0);
       },
       cache()},
      {"gravável pelo grupo",
       [&] { pastaCom(cache(), fs::perms::owner_all | fs::perms::group_all, plantada); }, cache()},
      {"gravável por todos", [&] { pastaCom(cache(), fs::perms::all, plantada); }, cache()},
      {"link para uma pasta minha",
       [&] {
         pastaCom(fora, fs::perms::owner_all, plantada);
         fs::create_directories(cache().parent_path());
         fs::create_directory_symlink(fora, cache());
       },
       fora},
      {"entrada que é link",
       [&] {
         pastaCom(fora, fs::perms::owner_all, plantada);
         fs::create_directories(cache());
         fs::permissions(cache(), fs::perms::owner_all);
         fs::create_symlink(fora / arquivo, cache() / arquivo);
       },
       fora},
  };
  for (const auto& c : casos) {
    fs::remove_all(cache());
    fs::remove_all(fora);
    c.preparar();
    const auto antes = conteudo(c.observada);
    const auto modo = fs::symlink_status(cache()).permissions();
    semRequisicoes();

    auto ex = completar(Shell::Bash, {"deploy", ""});
    EXPECT_EQ(ex.saida, kServicos) << c.nome;
    EXPECT_EQ(requisicoes("GET").size(), 1u) << c.nome;
    EXPECT_EQ(conteudo(c.observada), antes) << c.nome;
    EXPECT_EQ(fs::symlink_status(cache()).permissions(), modo) << c.nome;
  }
  // The link planted as an entry is replaced by the entry itself.
  EXPECT_FALSE(fs::is_symlink(cache() / arquivo));
  EXPECT_NE(ler(cache() / arquivo).find("\"site\""), std::string::npos);
}

// Signing out empties the user's own cache, and leaves alone what never was it: a link in its
// place (and the link's target), someone else's directory.
TEST_F(CompletarNomes, AuthLogoutNaoSegueLinkNemApagaOAlheio) {
  if (geteuid() != 0) GTEST_SKIP() << "dar a pasta a outro usuário pede root";
  const fs::path fora = home() / "fora";
  for (bool link : {true, false}) {
    fs::remove_all(cache());
    fs::remove_all(fora);
    fs::create_directories(fora);
    std::ofstream(fora / "guardado") << "fica";
    if (link) {
      fs::create_directories(cache().parent_path());
      fs::create_directory_symlink(fora, cache());
    } else {
      fs::rename(fora, cache());
      ASSERT_EQ(chown(cache().c_str(), 65534, 65534), 0);
    }
    auto saiu = tarvNaPlataforma({"auth", "logout"});
    EXPECT_EQ(saiu.codigo, 0) << saiu.erro;
    EXPECT_EQ(saiu.erro.find("apagar"), std::string::npos) << saiu.erro;
    EXPECT_EQ(fs::is_symlink(cache()), link);
    EXPECT_EQ(ler(cache() / "guardado"), "fica") << link;
  }
}

// Environments are asked project by project; the projects answered within the bound are
// offered, those past it left out.
TEST_F(CompletarNomes, AmbientesAteOLimite) {
  ASSERT_EQ(raiz("POST",
                 "/_plataforma/falhas?tipo=lenta&ms=8000&caminho=/api/v1/projects/prj-blog&vezes=0")
                .status,
            200);
  auto ex = completar(Shell::Bash, {"environments", "get", ""});
  EXPECT_EQ(ex.saida, "env-loja-prod\nenv-loja-stg\n");
  EXPECT_LT(ex.duracao, std::chrono::milliseconds(3000));
  raiz("DELETE", "/_plataforma/falhas");
  // What came within the bound is not taken for the whole list: the next completion asks again.
  ex = completar(Shell::Bash, {"environments", "get", ""});
  EXPECT_NE(ex.saida.find("env-blog-prod\n"), std::string::npos) << ex.saida;
}

// A keychain that never answers costs what is left of the completion's bound, not its own.
TEST_F(CompletarNomes, ChaveiroQueNaoRespondeCabeNoLimite) {
  const fs::path substituto = bin() / "secret-tool";
  std::ofstream(substituto) << "#!/bin/sh\nexec /bin/sleep 30\n";
  fs::permissions(substituto, fs::perms::owner_all);
  const fs::path sessao = configuracao() / "tarv" / "sessao.json";
  fs::create_directories(sessao.parent_path());
  // Encrypted: the vault asks the keychain for its key.
  std::ofstream(sessao) << *tarv::Cifrar(*tarv::BytesAleatorios(32), "{}");
  auto ex = completar(Shell::Bash, {"deploy", ""}, false);
  EXPECT_EQ(ex.saida, "");
  EXPECT_LT(ex.duracao, std::chrono::milliseconds(3000));
}

// A command that changes a list drops its entries of every service, not only the one without.
TEST_F(CompletarNomes, EscritaEsqueceAsEntradasDeCadaServico) {
  for (const char* opcao : {"--release", "--artifact"})
    completar(Shell::Bash, {"promote", "svc-site", "--from", "svc-api", opcao, ""});
  completar(Shell::Bash, {"deploy", ""});
  const auto comParte = [&](const std::string& parte) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(cache()))
      n += e.path().filename().string().find(parte) != std::string::npos;
    return n;
  };
  ASSERT_EQ(comParte("-releases-"), 1);
  ASSERT_EQ(comParte("-artifacts-"), 1);
  auto ex = tarvNaPlataforma({"deploy", "svc-api", "--detach"},
                             comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  ASSERT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_EQ(comParte("-releases-"), 0);
  EXPECT_EQ(comParte("-artifacts-"), 0);
  EXPECT_EQ(comParte("-services.json"), 1);
}

}  // namespace
}  // namespace e2e
