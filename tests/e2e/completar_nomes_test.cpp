// Completion of the platform's names in the real shells, through the scripts this build
// generated: what each shell offers, its cache (no request when fresh, refreshed when stale), a
// platform that never answers, and a person with no credential.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "plataforma_observada.h"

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

class CompletarNomes : public PlataformaObservada {
 protected:
  void SetUp() override {
    PlataformaObservada::SetUp();
    fs::create_symlink(TARV_BINARIO, bin() / "tarv");
  }

  // What `shell` offers for `linha` (the words after "tarv", the last under completion).
  Execucao completar(Shell shell, const std::vector<std::string>& palavras,
                     bool comCredencial = true) {
    std::vector<std::string> ambiente{"HOME=" + home().string(),
                                      "XDG_CONFIG_HOME=" + configuracao().string(),
                                      "PATH=" + bin().string() + ":/usr/bin:/bin", "LANG=C.UTF-8"};
    auto& p = plataforma();
    EXPECT_TRUE(p.pronta()) << p.falha();
    ambiente.push_back("TARV_API_BASE_URL=" + p.api());
    ambiente.push_back("TARV_ORGANIZATION=org-acme");
    if (comCredencial) ambiente.push_back("TARV_TOKEN=" + p.token());
    Pedido pedido;
    pedido.ambiente = ambiente;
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
};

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
      {Shell::Bash, {"deploy", ""}, "svc-api\nsvc-worker\nsvc-site\nsvc-relatorios\n"},
      {Shell::Bash, {"deploy", "svc-w"}, "svc-worker\n"},
      {Shell::Bash, {"orgs", "use", ""}, "org-acme\norg-boreal\n"},
      // The most recent first.
      {Shell::Bash,
       {"logs", "--follow", ""},
       "dep-api-3\ndep-relatorios-1\ndep-api-2\ndep-worker-2\ndep-api-1\ndep-longa\n"},
      {Shell::Bash,
       {"promote", "svc-site", "--from", ""},
       "svc-api\nsvc-worker\nsvc-site\nsvc-relatorios\n"},
      {Shell::Bash,
       {"promote", "svc-site", "--from", "svc-api", "--release", ""},
       "rel-api-3\nrel-api-2\nrel-api-1\n"},
      {Shell::Bash, {"access", "grant", ""}, "usr-ana\nusr-bruno\nusr-carla\nusr-davi\n"},
      // Not a name of the platform: nothing, and tarv's subcommands and flags as before.
      {Shell::Bash, {"deploy", "svc-api", "--ref", ""}, ""},
      {Shell::Bash, {"projects", ""}, "list\ncreate\nget\ndelete\n"},
      {Shell::Zsh,
       {"status", ""},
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
  fs::create_directories(cache());
  fs::permissions(cache(), fs::perms::all);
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
  envelhecer("services", "svc-site", "svc-velho");
  semRequisicoes();
  auto ex = completar(Shell::Bash, {"deploy", ""});
  EXPECT_EQ(ex.saida, "svc-api\nsvc-worker\nsvc-site\nsvc-relatorios\n");
  EXPECT_EQ(requisicoes("GET").size(), 1u);
  // Renewed: the next one asks nothing.
  semRequisicoes();
  EXPECT_EQ(completar(Shell::Bash, {"deploy", ""}).saida, ex.saida);
  EXPECT_TRUE(requisicoes().empty());
}

// A platform that holds every answer: the stale names within the bound, or nothing.
TEST_F(CompletarNomes, PlataformaQueNuncaResponde) {
  completar(Shell::Bash, {"deploy", ""});
  envelhecer("services", "svc-site", "svc-velho");
  ASSERT_EQ(raiz("POST", "/_plataforma/falhas?tipo=lenta&ms=8000&caminho=/api/v1/&vezes=0").status,
            200);
  const std::chrono::milliseconds limite{3000};  // 1.5 s, the shell's start and a loaded machine

  auto velha = completar(Shell::Fish, {"deploy", ""});
  EXPECT_EQ(velha.saida.substr(0, velha.saida.find('\t')), "svc-api");
  EXPECT_NE(velha.saida.find("svc-velho\t"), std::string::npos) << velha.saida;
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
  envelhecer("services", "svc-site", "svc-velho");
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
  EXPECT_EQ(completar(Shell::Bash, {"deploy", ""}, false).saida,
            "svc-api\nsvc-worker\nsvc-site\nsvc-relatorios\n");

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
  ASSERT_NE(completar(Shell::Bash, {"status", ""}).saida.find("prj-loja"), std::string::npos);
  auto criado = tarvNaPlataforma({"projects", "create", "vitrine"},
                                 comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  ASSERT_EQ(criado.codigo, 0) << criado.erro;
  const std::string id = criado.saida.substr(0, criado.saida.find('\n'));
  EXPECT_NE(completar(Shell::Bash, {"status", ""}).saida.find(id + "\n"), std::string::npos);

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

}  // namespace
}  // namespace e2e
