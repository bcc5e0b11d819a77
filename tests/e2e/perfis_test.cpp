// Profiles end to end: two installations side by side, each signed in under its own profile,
// and every run reaching only the installation its profile names, with that profile's
// credential; the choice by flag, variable and pin file; names and combinations refused before
// anything is read or written; writes saying where they go; sign-out, listing and completion
// kept per profile.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "plataforma_observada.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kRegraDoNome =
    ": o nome de um perfil tem de 1 a 32 caracteres entre a-z, 0-9, - e _,\n"
    "      e começa por letra ou dígito\n\n";

std::string ler(const fs::path& arquivo) {
  std::ifstream in(arquivo);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void gravar(const fs::path& arquivo, const std::string& texto) {
  fs::create_directories(arquivo.parent_path());
  std::ofstream(arquivo, std::ios::trunc) << texto;
}

// Every path under `dir`, to tell that a run made nothing anywhere.
std::set<std::string> arvore(const fs::path& dir) {
  std::set<std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(dir)) r.insert(e.path().string());
  return r;
}

class Perfis : public PlataformaObservada {
 protected:
  void SetUp() override {
    PlataformaObservada::SetUp();
    // The fixture's platform is the installation of the profile "casa".
    opcoesDaPlataforma.token = "tok_casa";
  }

  // A second installation, with its own credential: the one of the profile "cliente".
  PlataformaLocal& outra() {
    if (!outra_) {
      OpcoesDaPlataforma opcoes;
      opcoes.token = "tok_cliente";
      outra_ = std::make_unique<PlataformaLocal>(opcoes);
    }
    EXPECT_TRUE(outra_->pronta()) << outra_->falha();
    return *outra_;
  }
  void pararOutra() { outra_.reset(); }

  fs::path raizTemporaria() const { return home().parent_path(); }
  fs::path pastaDoPerfil(const std::string& nome) const {
    return configuracao() / "tarv" / "perfis" / nome;
  }
  fs::path cacheDoPerfil(const std::string& nome) const {
    return home() / ".cache" / "tarv" / "perfis" / nome;
  }

  Execucao login(const std::string& nome, PlataformaLocal& p, Rodada r = {}) {
    r.entrada = ModoDeEntrada::Texto;
    r.texto = p.token() + "\n";
    return tarv({"auth", "login", "--token", "--api", p.api(), "--profile", nome}, std::move(r));
  }

  // Signs `nome` in to `p` with its pasted token and puts org-acme in scope.
  void entrar(const std::string& nome, PlataformaLocal& p) {
    auto r = login(nome, p);
    ASSERT_EQ(r.codigo, 0) << r.erro;
    r = tarv({"orgs", "use", "org-acme", "--profile", nome});
    ASSERT_EQ(r.codigo, 0) << r.erro;
  }
  void entrarNasDuas() {
    entrar("casa", plataforma());
    entrar("cliente", outra());
  }

  // The Authorization header of every request each installation received since the last call.
  struct Recebidas {
    std::vector<std::string> casa, cliente;
  };
  Recebidas recebidas() {
    Recebidas r;
    for (const auto& q : requisicoes()) r.casa.push_back(q.cabecalho("authorization"));
    if (outra_)
      for (const auto& q : requisicoesDe(*outra_))
        r.cliente.push_back(q.cabecalho("authorization"));
    esquecerRequisicoes();
    return r;
  }
  void esquecerRequisicoes() {
    raiz("DELETE", "/_plataforma/requisicoes");
    if (!outra_) return;
    PedidoCru limpar;
    limpar.metodo = "DELETE";
    limpar.url = outra_->raiz() + "/_plataforma/requisicoes";
    pedir(limpar);
  }

  // A directory two levels below one pinned to `nome` (the file's whole contents).
  fs::path abaixoDaFixacao(const std::string& conteudo) {
    const fs::path obra = raizTemporaria() / "obra";
    gravar(obra / ".tarv-perfil", conteudo);
    fs::create_directories(obra / "src" / "web");
    return obra / "src" / "web";
  }
  std::string fixacao() const { return (raizTemporaria() / "obra" / ".tarv-perfil").string(); }

  // What completion offers for the words after "tarv".
  Execucao completar(std::vector<std::string> palavras, Rodada r = {}) {
    palavras.insert(palavras.begin(), {"__completar", "bash"});
    return tarv(std::move(palavras), std::move(r));
  }

 private:
  std::unique_ptr<PlataformaLocal> outra_;
};

// Each run reaches only the installation of the profile in force, with that profile's
// credential: the flag wins over the variable, and both over a pin file two directories up.
TEST_F(Perfis, CadaExecucaoChegaSoASuaInstalacao) {
  entrarNasDuas();
  const fs::path fixadoNaCasa = abaixoDaFixacao("  casa \r\noutra linha\n");
  // A nearer pin, beside the farther one: the nearest chooses.
  const fs::path vizinha = raizTemporaria() / "obra" / "vizinha";
  gravar(vizinha / ".tarv-perfil", "cliente");
  fs::create_directories(vizinha / "fundo");
  const std::string casa = "Bearer tok_casa", cliente = "Bearer tok_cliente";
  struct Caso {
    std::string nome;
    std::vector<std::string> args;
    std::vector<std::string> ambiente;
    fs::path diretorio;
    std::string credencial;  // and so the installation: each token is one installation's
  };
  const std::vector<Caso> casos = {
      {"flag", {"--profile", "cliente"}, {}, {}, cliente},
      {"flag com =", {"--profile=casa"}, {}, {}, casa},
      {"variável", {}, {"TARV_PROFILE=cliente"}, {}, cliente},
      {"fixação", {}, {}, fixadoNaCasa, casa},
      {"variável vazia é ausente", {}, {"TARV_PROFILE="}, fixadoNaCasa, casa},
      {"flag vence variável", {"--profile", "casa"}, {"TARV_PROFILE=cliente"}, {}, casa},
      {"flag vence fixação", {"--profile", "cliente"}, {}, fixadoNaCasa, cliente},
      {"variável vence fixação", {}, {"TARV_PROFILE=cliente"}, fixadoNaCasa, cliente},
      {"fixação mais próxima", {}, {}, vizinha / "fundo", cliente},
      {"fixação no próprio diretório", {}, {}, vizinha, cliente},
      {"a da vizinha não vale no pai", {}, {}, vizinha.parent_path(), casa},
  };
  esquecerRequisicoes();
  for (const auto& c : casos) {
    std::vector<std::string> args{"projects", "list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Rodada r = comAmbiente(c.ambiente);
    r.diretorio = c.diretorio.string();
    auto ex = tarv(args, r);
    EXPECT_EQ(ex.codigo, 0) << c.nome << ": " << ex.erro;
    EXPECT_EQ(ex.erro, "") << c.nome;
    auto recebido = recebidas();
    const auto& dela = c.credencial == casa ? recebido.casa : recebido.cliente;
    const auto& daOutra = c.credencial == casa ? recebido.cliente : recebido.casa;
    EXPECT_EQ(dela, std::vector<std::string>{c.credencial}) << c.nome;
    EXPECT_TRUE(daOutra.empty()) << c.nome;
  }

  // With none of them, the default profile: not signed in here, it reaches no one.
  auto ex = tarv({"projects", "list"});
  EXPECT_EQ(ex.erro,
            "erro: nenhuma credencial configurada.\n"
            "      Rode `tarv auth login`, ou defina TARV_TOKEN.\n");
  EXPECT_EQ(ex.codigo, 1);
  auto recebido = recebidas();
  EXPECT_TRUE(recebido.casa.empty());
  EXPECT_TRUE(recebido.cliente.empty());
}

// A profile's status begins by naming it and why it is in force.
TEST_F(Perfis, StatusDizOPerfilEDeOnde) {
  entrar("casa", plataforma());
  const fs::path fixado = abaixoDaFixacao("casa\n");
  const std::string resto = "API:          " + plataforma().api() +
                            "\ncredencial:   válida (token colado em " +
                            (pastaDoPerfil("casa") / "config.json").string() +
                            ")\norganizações: 2\nem escopo:    Acme Comércio (org-acme, papel "
                            "owner)\n";
  Rodada naFixacao;
  naFixacao.diretorio = fixado.string();
  const std::vector<std::pair<Execucao, std::string>> casos = {
      {tarv({"auth", "status", "--profile", "casa"}), "--profile"},
      {tarv({"auth", "status"}, comAmbiente({"TARV_PROFILE=casa"})), "TARV_PROFILE"},
      {tarv({"auth", "status"}, naFixacao), fixacao()},
  };
  for (const auto& [ex, origem] : casos) {
    EXPECT_EQ(ex.saida, "perfil:       casa (de " + origem + ")\n" + resto);
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
}

// Names that could leave the profiles' folder, or that a person could not type back, are
// refused whatever their source: usage error, nothing read, created or asked.
TEST_F(Perfis, NomesRecusadosAntesDeTudo) {
  auto& p = plataforma();
  const std::string longo(33, 'a');
  const std::vector<std::string> nomes = {"..", "../x", "/etc", "Maiuscula", "",
                                          "-x", "_x",   "a b",  longo};
  enum class Fonte { Flag, Variavel, Fixacao };
  for (const auto& nome : nomes) {
    for (Fonte fonte : {Fonte::Flag, Fonte::Variavel, Fonte::Fixacao}) {
      // Empty, the variable is unset: that is the default profile, not a refusal.
      if (fonte == Fonte::Variavel && nome.empty()) continue;
      Rodada r = comEntrada(ModoDeEntrada::Texto, p.token() + "\n");
      std::vector<std::string> args{"auth", "login", "--token", "--api", p.api()};
      std::string origem;
      if (fonte == Fonte::Flag) {
        args.insert(args.end(), {"--profile", nome});
        origem = "--profile";
      } else if (fonte == Fonte::Variavel) {
        r.ambiente = {"TARV_PROFILE=" + nome};
        origem = "TARV_PROFILE";
      } else {
        r.diretorio = abaixoDaFixacao(nome + "\n").string();
        origem = fixacao();
      }
      const auto antes = arvore(raizTemporaria());
      auto ex = tarv(args, r);
      // What a pin holds is never quoted: it may not be the user's words at all.
      const std::string erro =
          fonte == Fonte::Fixacao
              ? "tarv auth: " + origem + " não traz um nome de perfil válido" + kRegraDoNome
              : "tarv auth: perfil inválido \"" + nome + "\" (de " + origem + ")" + kRegraDoNome;
      EXPECT_EQ(ex.erro, erro) << nome;
      EXPECT_EQ(ex.codigo, 2) << nome;
      EXPECT_EQ(arvore(raizTemporaria()), antes) << nome << " de " << origem;
    }
  }
  EXPECT_FALSE(fs::exists(configuracao() / "tarv"));
  EXPECT_TRUE(requisicoes().empty());

  // On the other side of each rule: one character, a digit first, "-" and "_" inside, 32.
  for (const std::string& nome : {std::string("a"), std::string("9-_z"), std::string(32, 'z')}) {
    auto ex = login(nome, p);
    EXPECT_EQ(ex.codigo, 0) << nome << ": " << ex.erro;
    EXPECT_EQ(fs::status(pastaDoPerfil(nome)).permissions(), fs::perms::owner_all) << nome;
  }
}

// A pin file chooses only when it is the user's own: one someone else left in a shared parent
// does not pick where a write goes, and the refusal says how to go around it.
TEST_F(Perfis, FixacaoDeOutroUsuarioNaoEscolhe) {
  if (geteuid() != 0) GTEST_SKIP() << "só root entrega um arquivo a outro usuário";
  entrar("casa", plataforma());
  const fs::path dir = abaixoDaFixacao("casa\n");
  const fs::path pino = fixacao();
  Rodada r;
  r.diretorio = dir.string();
  esquecerRequisicoes();

  ASSERT_EQ(chown(pino.c_str(), 65534, 65534), 0);
  auto ex = tarv({"projects", "list"}, r);
  EXPECT_EQ(ex.erro, "erro: " + pino.string() +
                         " é de outro usuário: ele não escolhe o perfil.\n"
                         "      Escolha o perfil com --profile ou TARV_PROFILE.\n");
  EXPECT_EQ(ex.codigo, 1);
  EXPECT_TRUE(requisicoes().empty());

  // What it says works.
  ex = tarv({"projects", "list", "--profile", "casa"}, r);
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
}

// The search goes up to the root directory itself: a pin there chooses for every directory
// below. Seen in a private mount namespace whose root is the system's with one file added.
TEST_F(Perfis, FixacaoNaRaizVale) {
  entrar("casa", plataforma());
  const fs::path fundo = raizTemporaria() / "obra" / "a" / "b";
  fs::create_directories(fundo);
  // Every entry of / mounted or linked under a fresh tmpfs, the pin beside them, then chroot.
  const std::string raizComFixacao =
      "/bin/mount -t tmpfs raiz /mnt || exit 97\n"
      "for e in /* /.[!.]*; do\n"
      "  [ -e \"$e\" ] || [ -L \"$e\" ] || continue\n"
      "  n=${e#/}; [ \"$n\" = mnt ] && continue\n"
      "  if [ -L \"$e\" ]; then /bin/cp -P \"$e\" \"/mnt/$n\"\n"
      "  elif [ -d \"$e\" ]; then /bin/mkdir \"/mnt/$n\" && /bin/mount --rbind \"$e\" "
      "\"/mnt/$n\"\n"
      "  else : > \"/mnt/$n\" && /bin/mount --bind \"$e\" \"/mnt/$n\"; fi || exit 97\n"
      "done\n"
      "echo casa > /mnt/.tarv-perfil\n"
      "exec /usr/sbin/chroot /mnt /bin/sh -c 'cd \"$0\" && exec \"$@\"' \"$PWD\" \"$@\"\n";
  Rodada r;
  r.diretorio = fundo.string();
  r.envoltorio = {"/usr/bin/unshare", "-m", "--propagation", "private",
                  "/bin/sh",          "-c", raizComFixacao,  "sh"};
  auto ex = tarv({"auth", "status"}, r);
  if (ex.codigo == 97 || ex.erro.find("unshare") != std::string::npos)
    GTEST_SKIP() << "sem namespace de montagem: " << ex.erro;
  EXPECT_EQ(ex.saida.substr(0, ex.saida.find('\n') + 1), "perfil:       casa (de /.tarv-perfil)\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
}

// A pin that is a symbolic link is never followed, whoever owns it and whatever it points to
// (a repository can ship one aimed at the user's credentials): refused by its own path, with
// nothing of the target read or shown.
TEST_F(Perfis, FixacaoQueEhLinkNuncaEscolhe) {
  entrar("casa", plataforma());
  const fs::path dir = abaixoDaFixacao("casa\n");
  const fs::path pino = fixacao();
  const fs::path segredo = home() / ".git-credentials";
  gravar(segredo, "https://u:ghp_segredo@github.example\n");
  const fs::path nomeValido = home() / "meu-perfil";
  gravar(nomeValido, "casa\n");
  const std::vector<fs::path> alvos = {segredo, nomeValido, "/proc/self/environ",
                                       raizTemporaria() / "nada", dir};
  const std::string recusa = "erro: " + pino.string() +
                             " é um link simbólico: ele não escolhe o perfil.\n"
                             "      Ponha no lugar dele um arquivo com o nome do perfil, ou "
                             "escolha com\n      --profile ou TARV_PROFILE.\n";
  Rodada r = comAmbiente({"SEGREDO_DO_AMBIENTE=env_segredo"});
  r.diretorio = dir.string();
  esquecerRequisicoes();
  for (const fs::path& alvo : alvos) {
    fs::remove(pino);
    fs::create_symlink(alvo, pino);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"projects", "list"}, {"auth", "status"}, {"auth", "profiles"}}) {
      auto ex = tarv(args, r);
      EXPECT_EQ(ex.erro, recusa) << alvo << " " << args[0];
      EXPECT_EQ(ex.saida, "") << alvo;
      EXPECT_EQ(ex.codigo, 1) << alvo;
    }
  }
  EXPECT_TRUE(requisicoes().empty());
}

// `r` with the platform's token on standard input.
Rodada comEntradaNa(Rodada r, PlataformaLocal& p) {
  r.entrada = ModoDeEntrada::Texto;
  r.texto = p.token() + "\n";
  return r;
}

// A well-formed name with no directory: said how to create it, and only sign-in with
// `--profile` does.
TEST_F(Perfis, PerfilQueNaoExiste) {
  auto& p = plataforma();
  const std::string longo(32, 'n');
  const std::string comoCriar = "      Crie-o entrando nele: `tarv auth login --profile ";
  Rodada naFixacao;
  naFixacao.diretorio = abaixoDaFixacao("nenhum\n").string();
  const std::vector<std::pair<Execucao, std::string>> casos = {
      {tarv({"projects", "list", "--profile", longo}), "erro: o perfil \"" + longo +
                                                           "\" não existe (de --profile).\n" +
                                                           comoCriar + longo + "`.\n"},
      {tarv({"orgs", "use", "org-acme"}, comAmbiente({"TARV_PROFILE=nenhum"})),
       "erro: o perfil \"nenhum\" não existe (de TARV_PROFILE).\n" + comoCriar + "nenhum`.\n"},
      {tarv({"auth", "logout"}, naFixacao),
       "erro: o perfil \"nenhum\" não existe (de " + fixacao() + ").\n" + comoCriar + "nenhum`.\n"},
      // Only a profile named on the command line is created by signing in: not one a pin or
      // a variable left around names.
      {tarv({"auth", "login", "--token", "--api", p.api()}, comEntradaNa(naFixacao, p)),
       "erro: o perfil \"nenhum\" não existe (de " + fixacao() + ").\n" + comoCriar + "nenhum`.\n"},
      {tarv({"auth", "login", "--token", "--api", p.api()},
            comEntradaNa(comAmbiente({"TARV_PROFILE=nenhum"}), p)),
       "erro: o perfil \"nenhum\" não existe (de TARV_PROFILE).\n" + comoCriar + "nenhum`.\n"},
      {tarv({"deploy", "api", "--detach", "--profile", "nenhum"},
            comAmbiente({"TARV_API_BASE_URL=" + p.api(), "TARV_TOKEN=" + p.token()})),
       "erro: o perfil \"nenhum\" não existe (de --profile).\n" + comoCriar + "nenhum`.\n"},
  };
  for (const auto& [ex, erro] : casos) {
    EXPECT_EQ(ex.erro, erro);
    EXPECT_EQ(ex.saida, "");
    EXPECT_EQ(ex.codigo, 1);
  }
  EXPECT_EQ(completar({"projects", "get", "--profile", "nenhum", ""}).saida, "");
  EXPECT_FALSE(fs::exists(configuracao() / "tarv"));
  EXPECT_FALSE(fs::exists(home() / ".cache"));
  EXPECT_TRUE(requisicoes().empty());
}

// TARV_CONFIG already names one configuration: with a profile from any source it is a usage
// error, before anything is read or written. Empty, TARV_PROFILE names none.
TEST_F(Perfis, TarvConfigNaoCombinaComPerfil) {
  entrar("casa", plataforma());
  const std::string configDaCasa = ler(pastaDoPerfil("casa") / "config.json");
  const fs::path avulsa = raizTemporaria() / "avulsa.json";
  const std::string comConfig = "TARV_CONFIG=" + avulsa.string();
  const std::string explicacao =
      "): ela já diz qual configuração usar.\n"
      "      Tire TARV_CONFIG do ambiente, ou não nomeie o perfil.\n\n";
  Rodada naFixacao = comAmbiente({comConfig});
  naFixacao.diretorio = abaixoDaFixacao("casa\n").string();
  esquecerRequisicoes();
  const std::vector<std::pair<Execucao, std::string>> casos = {
      {login("casa", plataforma(), comAmbiente({comConfig})), "--profile"},
      {tarv({"projects", "list"}, comAmbiente({comConfig, "TARV_PROFILE=casa"})), "TARV_PROFILE"},
      {tarv({"projects", "list"}, naFixacao), fixacao()},
  };
  for (const auto& [ex, origem] : casos) {
    const std::string comando = ex.erro.substr(0, ex.erro.find(':'));
    EXPECT_EQ(ex.erro, comando + ": TARV_CONFIG não combina com um perfil (\"casa\", de " + origem +
                           explicacao);
    EXPECT_EQ(ex.codigo, 2);
  }
  EXPECT_FALSE(fs::exists(avulsa));
  EXPECT_EQ(ler(pastaDoPerfil("casa") / "config.json"), configDaCasa);
  EXPECT_TRUE(requisicoes().empty());

  Rodada semPerfil = comEntrada(ModoDeEntrada::Texto, plataforma().token() + "\n");
  semPerfil.ambiente = {comConfig, "TARV_PROFILE="};
  auto ex = tarv({"auth", "login", "--token", "--api", plataforma().api()}, semPerfil);
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_TRUE(fs::exists(avulsa));
}

// A change under a named profile says first where it goes; reads say nothing, nor does the
// default profile.
TEST_F(Perfis, EscritasAnunciamOPerfil) {
  entrar("casa", plataforma());
  const std::string anuncio = "perfil casa · organização Acme Comércio\n";

  auto ex = tarv({"projects", "create", "--profile", "casa", "web"});
  EXPECT_EQ(ex.saida, "prj-web\n");
  ASSERT_EQ(ex.codigo, 0) << ex.erro;
  const std::regex criado(
      anuncio +
      "projeto \"web\" criado\\.\n  ambiente production \\(env-[0-9]+\\) — provisionando\n");
  EXPECT_TRUE(std::regex_match(ex.erro, criado)) << ex.erro;

  // Said before the request: a refused change was still seen to be aimed here.
  ex = tarv({"projects", "create", "web", "--profile", "casa"});
  EXPECT_TRUE(ex.erro.starts_with(anuncio + "erro: Já existe um projeto com este nome\n"))
      << ex.erro;
  EXPECT_EQ(ex.codigo, 1);

  ex = tarv({"deploy", "api", "--detach", "--profile", "casa"});
  EXPECT_EQ(semIdentificadores(ex.erro), anuncio + "publicação enfileirada (operação op-N).\n");
  EXPECT_EQ(ex.codigo, 0);

  // Every other change says it first too, whatever the platform then answers; reads do not.
  const std::vector<std::vector<std::string>> escritas = {
      {"projects", "delete", "blog", "--yes", "--detach"},
      {"environments", "create", "staging", "--project", "loja"},
      {"services", "create", "nova", "--env", "env-x"},
      {"source", "set", "loja", "--repo", "x/y"},
      {"source", "disconnect", "loja", "--yes"},
      {"users", "create", "--email", "a@b.example", "--first-name", "A", "--last-name", "B",
       "--role", "viewer"},
      {"users", "resend-password-setup", "usr-x"},
      {"access", "grant", "usr-x", "--role", "viewer", "--project", "loja"},
      {"access", "update", "usr-x", "--role", "viewer"},
      {"access", "revoke", "usr-x", "--yes"},
      {"access", "resend-notification", "usr-x"},
      {"promote", "api", "--from", "api", "--detach"},
  };
  for (auto args : escritas) {
    const std::string nome = args[0] + " " + args[1];
    args.insert(args.end(), {"--profile", "casa"});
    ex = tarv(args);
    EXPECT_TRUE(ex.erro.starts_with(anuncio)) << nome << ": " << ex.erro;
    EXPECT_EQ(ex.erro.find(anuncio, 1), std::string::npos) << nome;
  }

  // Without the organization's stored name (scope from the environment), its id.
  ex = tarv({"deploy", "api", "--detach"},
            comAmbiente({"TARV_PROFILE=casa", "TARV_ORGANIZATION=org-acme"}));
  EXPECT_EQ(semIdentificadores(ex.erro),
            "perfil casa · organização org-acme\npublicação enfileirada (operação op-N).\n");
  EXPECT_EQ(ex.codigo, 0);

  for (const std::vector<std::string>& leitura : {std::vector<std::string>{"projects", "list"},
                                                  {"projects", "get", "web"},
                                                  {"orgs", "list"},
                                                  {"services", "list"},
                                                  {"users", "list"}}) {
    auto args = leitura;
    args.insert(args.end(), {"--profile", "casa"});
    ex = tarv(args);
    EXPECT_EQ(ex.erro, "") << leitura[0] << " " << leitura[1];
    EXPECT_EQ(ex.codigo, 0);
  }

  ex = tarvNaPlataforma({"projects", "create", "loja2"},
                        comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  EXPECT_TRUE(std::regex_match(
      ex.erro,
      std::regex(
          "projeto \"loja2\" criado\\.\n  ambiente production \\(env-[0-9]+\\) — provisionando\n")))
      << ex.erro;
  EXPECT_EQ(ex.codigo, 0);
}

// Signing one profile out leaves the other signed in, and each one's cache is its own.
TEST_F(Perfis, SairDeUmPerfilDeixaOOutro) {
  entrarNasDuas();
  for (const std::string perfil : {"casa", "cliente"})
    ASSERT_NE(completar({"projects", "get", "--profile", perfil, ""}).saida, "");
  ASSERT_TRUE(fs::exists(cacheDoPerfil("casa")));

  auto ex = tarv({"auth", "logout", "--profile", "casa"});
  EXPECT_EQ(ex.erro,
            "credencial removida de " + (pastaDoPerfil("casa") / "sessao.json").string() + "\n");
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_EQ(ler(pastaDoPerfil("casa") / "config.json").find("tok_casa"), std::string::npos);
  EXPECT_FALSE(fs::exists(cacheDoPerfil("casa")));
  EXPECT_TRUE(fs::exists(cacheDoPerfil("cliente")));
  ex = tarv({"auth", "status", "--profile", "casa"});
  EXPECT_EQ(ex.codigo, 1) << ex.saida;

  esquecerRequisicoes();
  ex = tarv({"auth", "status", "--profile", "cliente"});
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_EQ(recebidas().cliente, std::vector<std::string>{"Bearer tok_cliente"});

  // The default profile's sign-out keeps the named profiles' caches, which live inside its own.
  gravar(home() / ".cache" / "tarv" / "do-padrao.json", "{}");
  ex = tarv({"auth", "logout"});
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_FALSE(fs::exists(home() / ".cache" / "tarv" / "do-padrao.json"));
  EXPECT_TRUE(fs::exists(cacheDoPerfil("cliente")));
  EXPECT_EQ(tarv({"auth", "status", "--profile", "cliente"}).codigo, 0);
}

TEST_F(Perfis, ListaDosPerfis) {
  // Only the default, empty.
  auto ex = tarv({"auth", "profiles"});
  EXPECT_EQ(ex.saida,
            "   PERFIL    API  ORGANIZAÇÃO  CREDENCIAL  ESTADO\n"
            "*  (padrão)  —    —            nenhuma     vazio\n");
  EXPECT_EQ(ex.codigo, 0);

  entrarNasDuas();
  fs::create_directories(pastaDoPerfil("vazio"));
  gravar(pastaDoPerfil("quebrado") / "config.json", "{nao json\n");
  fs::create_directories(pastaDoPerfil("Maiuscula"));
  const std::string quebrado = (pastaDoPerfil("quebrado") / "config.json").string() +
                               " não é JSON válido: esperava uma chave entre aspas, veio 'n' "
                               "(posição 2)";
  const std::string a = plataforma().api(), b = outra().api();
  ASSERT_EQ(a.size(), b.size());
  const std::string traco(a.size() - 1, ' ');

  ex = tarv({"auth", "profiles", "--profile", "cliente"});
  EXPECT_EQ(ex.saida,
            "   PERFIL     API" + std::string(a.size() - 3, ' ') +
                "  ORGANIZAÇÃO    CREDENCIAL  ESTADO\n"
                "   (padrão)   —" +
                traco +
                "  —              nenhuma     vazio\n"
                "   Maiuscula  —" +
                traco +
                "  —              nenhuma     danificado (nome que não pode ser escolhido)\n"
                "   casa       " +
                a +
                "  Acme Comércio  token       ok\n"
                "*  cliente    " +
                b +
                "  Acme Comércio  token       ok\n"
                "   quebrado   —" +
                traco + "  —              nenhuma     danificado (" + quebrado +
                ")\n"
                "   vazio      —" +
                traco + "  —              nenhuma     vazio\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);

  const auto item = [](const std::string& nome, bool padrao, bool emVigor, const std::string& api,
                       const std::string& credencial, const std::string& estado,
                       const std::string& problema) {
    const bool comOrg = !api.empty();
    return std::string("  {\n    \"nome\": \"") + nome +
           "\",\n    \"padrao\": " + (padrao ? "true" : "false") +
           ",\n    \"em_vigor\": " + (emVigor ? "true" : "false") + ",\n    \"api\": \"" + api +
           "\",\n    \"organizacao\": \"" + (comOrg ? "org-acme" : "") +
           "\",\n    \"nome_da_organizacao\": \"" + (comOrg ? "Acme Comércio" : "") +
           "\",\n    \"credencial\": \"" + credencial + "\",\n    \"estado\": \"" + estado +
           "\",\n    \"problema\": \"" + problema + "\"\n  }";
  };
  Rodada naFixacao;
  naFixacao.diretorio = abaixoDaFixacao("casa\n").string();
  ex = tarv({"auth", "profiles", "--json"}, naFixacao);
  EXPECT_EQ(ex.saida, "[\n" + item("", true, false, "", "nenhuma", "vazio", "") + ",\n" +
                          item("Maiuscula", false, false, "", "nenhuma", "danificado",
                               "nome que não pode ser escolhido") +
                          ",\n" + item("casa", false, true, a, "token", "ok", "") + ",\n" +
                          item("cliente", false, false, b, "token", "ok", "") + ",\n" +
                          item("quebrado", false, false, "", "nenhuma", "danificado", quebrado) +
                          ",\n" + item("vazio", false, false, "", "nenhuma", "vazio", "") +
                          "\n]\n");
  EXPECT_EQ(ex.codigo, 0);
}

// Completion offers the names of the profile the completed command would run under, and never
// another profile's, even from a cache.
TEST_F(Perfis, CompletarNaoMisturaPerfis) {
  entrarNasDuas();
  ASSERT_EQ(tarv({"projects", "create", "so-da-casa", "--profile", "casa"}).codigo, 0);
  const std::string daCasa = completar({"projects", "get", "--profile", "casa", ""}).saida;
  ASSERT_NE(daCasa.find("so-da-casa\n"), std::string::npos) << daCasa;
  ASSERT_TRUE(fs::exists(cacheDoPerfil("casa")));

  const std::string doCliente = "loja\nblog\nlegado\n";
  Rodada naFixacao;
  naFixacao.diretorio = abaixoDaFixacao("cliente\n").string();
  EXPECT_EQ(completar({"projects", "get", "--profile", "cliente", ""}).saida, doCliente);
  EXPECT_EQ(completar({"projects", "get", ""}, comAmbiente({"TARV_PROFILE=cliente"})).saida,
            doCliente);
  EXPECT_EQ(completar({"projects", "get", ""}, naFixacao).saida, doCliente);
  // The line's own profile wins over the pin, as it would when the command runs.
  EXPECT_EQ(completar({"projects", "get", "--profile=casa", ""}, naFixacao).saida, daCasa);
  // The default profile, never signed in, has nothing of anyone's.
  EXPECT_EQ(completar({"projects", "get", ""}).saida, "");

  // A change forgets its own profile's names, and no one else's (the client's answer below).
  ASSERT_EQ(tarv({"projects", "create", "nova-da-casa", "--profile", "casa"}).codigo, 0);
  EXPECT_NE(completar({"projects", "get", "--profile", "casa", ""}).saida.find("nova-da-casa\n"),
            std::string::npos);

  // With the client's installation gone, only its own cache answers.
  pararOutra();
  EXPECT_EQ(completar({"projects", "get", "--profile", "cliente", ""}).saida, doCliente);
  fs::remove_all(cacheDoPerfil("cliente"));
  EXPECT_EQ(completar({"projects", "get", "--profile", "cliente", ""}).saida, "");
}

// After --profile, the names of the profiles that can be chosen; entries that cannot be are
// not offered.
TEST_F(Perfis, CompletarOfereceOsPerfis) {
  EXPECT_EQ(completar({"auth", "status", "--profile", ""}).saida, "");
  entrar("casa", plataforma());
  fs::create_directories(pastaDoPerfil("vazio"));
  fs::create_directories(pastaDoPerfil("Maiuscula"));
  gravar(pastaDoPerfil("arquivo"), "não é um perfil\n");
  EXPECT_EQ(completar({"auth", "status", "--profile", ""}).saida, "casa\nvazio\n");
  EXPECT_EQ(completar({"projects", "list", "--profile", ""}).saida, "casa\nvazio\n");
}

}  // namespace
}  // namespace e2e
