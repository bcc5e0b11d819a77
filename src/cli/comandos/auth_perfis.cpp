// `tarv auth profiles`: every profile kept on this machine, what each one holds, and which one
// is in force for this run.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <system_error>
#include <tuple>

#include "cli/comandos/auth.h"
#include "cli/config.h"
#include "cli/emitir_json.h"
#include "cli/pessoa.h"
#include "cli/saida.h"
#include "cli/texto.h"
#include "tarv/http/endereco.h"
#include "tarv/sessao/credencial.h"

namespace tarv::cli {

namespace {

namespace fs = std::filesystem;

// One profile as listed: what its files say, never the credential itself.
struct PerfilListado {
  // Empty for the default profile.
  std::string Nome{};
  // Padrao says which profile this is, EmVigor whether this run uses it; both can be true at once.
  bool Padrao = false;
  bool EmVigor = false;
  std::string API{};
  std::string Organizacao{};
  std::string NomeDaOrganizacao{};
  // "sessao", "token", "credencial_de_aplicacao" or "nenhuma".
  std::string Credencial = "nenhuma";
  // "ok", "vazio" or "danificado".
  std::string Estado = "ok";
  // Filled by danificado() alone, so an empty text means there is nothing to explain.
  std::string Problema{};

  // Ties each member to its JSON key. Scripts read these keys, so renaming one changes the
  // command's output for them.
  static constexpr auto campos = std::tuple{
      campo("nome", &PerfilListado::Nome),
      campo("padrao", &PerfilListado::Padrao),
      campo("em_vigor", &PerfilListado::EmVigor),
      campo("api", &PerfilListado::API),
      campo("organizacao", &PerfilListado::Organizacao),
      campo("nome_da_organizacao", &PerfilListado::NomeDaOrganizacao),
      campo("credencial", &PerfilListado::Credencial),
      campo("estado", &PerfilListado::Estado),
      campo("problema", &PerfilListado::Problema),
  };
};

// Follows symbolic links, and counts any stat failure as absence, a denied permission included.
bool existe(const std::string& caminho) {
  struct stat st;
  return stat(caminho.c_str(), &st) == 0;
}

// Keeps the name and flags already set in `p`, so a broken profile still shows up as a row and
// does not stop the listing.
PerfilListado danificado(PerfilListado p, std::string problema) {
  p.Estado = "danificado";
  p.Problema = std::move(problema);
  return p;
}

// What the configuration file at `caminho` and the session beside it hold.
PerfilListado lerPerfil(PerfilListado p, const std::string& caminho) {
  // The session path comes from the configuration that was read, so this has to succeed before the
  // session can be looked for.
  auto cfg = LerConfigGravada(caminho);
  if (!cfg) return danificado(std::move(p), cfg.error().mensagem());
  const bool comConfig = existe(caminho);
  const bool comSessao = existe(cfg->CaminhoDaSessao());
  // A successful read does not prove that the file is there, hence the look at the disk. One of
  // the two files is enough to leave "vazio": a session without a configuration is still listed.
  if (!comConfig && !comSessao) {
    p.Estado = "vazio";
    return p;
  }
  // A blank address is shown as the default one. A custom address may carry a password, which is
  // masked before it can reach the table or the JSON.
  p.API = vazioOuEspacos(cfg->BaseURL) ? std::string(kEnderecoPadrao)
                                       : tarv::mascararSenha(cfg->BaseURL);
  p.Organizacao = cfg->Organization;
  p.NomeDaOrganizacao = cfg->OrganizationName;
  // A pasted token comes before the session file, the same order origemDaCredencial() uses: a
  // profile with both is listed by its token. The token only picks the label and is not kept in
  // `p`.
  if (const std::string token = cfg->TokenColado(); !token.empty())
    p.Credencial = tarv::EhCredencialDeAplicacao(token) ? "credencial_de_aplicacao" : "token";
  else if (comSessao)
    p.Credencial = "sessao";
  return p;
}

PerfilListado perfilNomeado(const fs::path& pasta, const std::string& nome) {
  PerfilListado p{.Nome = nome};
  // The name is checked before it is joined to the folder, so an unacceptable one never becomes
  // part of a path that is opened.
  if (!ehNomeDePerfil(nome)) return danificado(std::move(p), "nome que não pode ser escolhido");
  // With the error_code overload a failed lookup gives false instead of throwing, so it ends as a
  // damaged row.
  std::error_code erro;
  if (!fs::is_directory(pasta / nome, erro)) return danificado(std::move(p), "não é um diretório");
  return lerPerfil(std::move(p), (pasta / nome / "config.json").string());
}

// The named profiles, by name; none when the folder does not exist.
Resultado<std::vector<PerfilListado>> perfisNomeados(const Variaveis& variaveis) {
  TRY(pasta, diretorioDosPerfis(variaveis));
  TRY(nomes, entradasDosPerfis(variaveis));
  std::vector<PerfilListado> perfis;
  // Trouble inside one profile becomes its row; failing to get the folder or its entries, above,
  // fails the whole command.
  for (const std::string& nome : nomes) perfis.push_back(perfilNomeado(pasta, nome));
  return perfis;
}

// Prefers the readable name, then the identifier, then a dash.
std::string organizacaoMostrada(const PerfilListado& p) {
  if (!p.NomeDaOrganizacao.empty()) return inerte(p.NomeDaOrganizacao);
  return p.Organizacao.empty() ? "—" : inerte(p.Organizacao);
}

// Display wording for the table; the JSON keeps the stored values, such as "sessao".
std::string credencialMostrada(const PerfilListado& p) {
  if (p.Credencial == "sessao") return "sessão";
  if (p.Credencial == "credencial_de_aplicacao") return "credencial de aplicação";
  return p.Credencial;
}

// `paraUmaPessoa`: a profile that holds an address but no credential is said to be so, not "ok":
// it cannot sign a call until someone signs in to it.
std::string estadoMostrado(const PerfilListado& p, bool paraUmaPessoa) {
  if (paraUmaPessoa && p.Estado == "ok" && p.Credencial == "nenhuma") return "sem credencial";
  if (p.Problema.empty()) return p.Estado;
  return p.Estado + " (" + inerte(p.Problema) + ")";
}

void mostrar(Execucao& run, const std::vector<PerfilListado>& perfis) {
  const bool pessoa = paraUmaPessoa(run, Fluxo::Saida);
  std::vector<std::vector<std::string>> linhas;
  for (const PerfilListado& p : perfis)
    linhas.push_back({p.EmVigor ? "*" : " ", p.Padrao ? "(padrão)" : inerte(p.Nome),
                      p.API.empty() ? "—" : inerte(p.API), organizacaoMostrada(p),
                      credencialMostrada(p), estadoMostrado(p, pessoa)});
  tabela(run,
         {"", identificador("PERFIL"), "API", identificador("ORGANIZAÇÃO"), "CREDENCIAL", "ESTADO"},
         linhas);
}

}  // namespace

Resultado<void> authProfiles(Execucao& run, const Lidos& lidos) {
  TRY(caminhoPadrao, CaminhoDaConfig(run.Variaveis));
  std::vector<PerfilListado> perfis{
      lerPerfil(PerfilListado{.Padrao = true, .EmVigor = run.Perfil.padrao()}, caminhoPadrao)};
  TRY(nomeados, perfisNomeados(run.Variaveis));
  for (PerfilListado& p : nomeados) {
    p.EmVigor = p.Nome == run.Perfil.Nome;
    perfis.push_back(std::move(p));
  }
  if (lidos.tem(kJson)) return emitirJSON(*run.Saida, perfis);
  mostrar(run, perfis);
  return {};
}

}  // namespace tarv::cli
