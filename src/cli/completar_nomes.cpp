#include "cli/completar_nomes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "cli/alvo_da_completacao.h"
#include "cli/comando.h"
#include "cli/comandos.h"
#include "cli/config.h"
#include "cli/nomes_da_plataforma.h"
#include "cli/tempo.h"
#include "cli/texto.h"
#include "tarv/http/cliente.h"
#include "tarv/instante.h"

namespace tarv::cli {

namespace {

// One field of a line: shown, never obeyed, and never more than one field.
std::string campo(std::string_view s) {
  std::string r = inerte(s);
  for (char& c : r)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return r;
}

std::string descricao(const NomeOferecido& n, std::chrono::system_clock::time_point agora) {
  return campo(descricaoDoNome(n, agora));
}

// Whether the command would have a credential, told without opening the session: the cache
// answers for signed-in people only, and opening an encrypted session costs a child process.
bool temCredencial(const Config& cfg) {
  if (cfg.TokenDoAmbiente() || !cfg.TokenColado().empty()) return true;
  return access(cfg.CaminhoDaSessao().c_str(), F_OK) == 0;
}

// The session's vault as the command would open it, except that a keychain that does not
// answer waits only for what is left of the completion's time, not for its usual limit.
std::shared_ptr<tarv::Cofre> cofreNoPrazo(const Contexto& ctx, const Execucao& run,
                                          const Config& cfg, const PrazoDaCompletacao& prazo) {
  const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(prazo.resta());
  return cfg.CofreDaSessao(run.chaveiro(&ctx, std::max(resta, std::chrono::milliseconds(1))));
}

// The credential the command would use, without ever renewing: a renewal interrupted by the
// completion's bound would spend the refresh token and lose the new one. A session that needs
// renewing gives no credential here; the next ordinary command renews it.
Resultado<tarv::TokenSource> credencial(const Contexto& ctx, const Execucao& run, const Config& cfg,
                                        const PrazoDaCompletacao& prazo) {
  if (cfg.TokenDoAmbiente()) return tarv::StaticToken(cfg.tokenDoAmbiente);
  if (std::string colado = cfg.TokenColado(); !colado.empty())
    return tarv::StaticToken(std::move(colado));
  TRY(sessao, cofreNoPrazo(ctx, run, cfg, prazo)->Ler());
  if (sessao.Vencido(tarv::Instante::local(run.Relogio())))
    return falha("tarv: a sessão precisa ser renovada");
  return tarv::StaticToken(sessao.AccessToken);
}

Resultado<std::vector<NomeOferecido>> buscar(const Contexto& ctx, const Execucao& run,
                                             const Config& cfg, const AlvoDaCompletacao& alvo,
                                             const PrazoDaCompletacao& prazo) {
  // Completion answers within its short bound, or not at all: nothing is sent again, and
  // nothing is written beside a prompt.
  if (!run.Rede) return falha(ErrSemRede);
  std::shared_ptr<const tarv::ClienteHTTP> rede = run.Rede;
  TRY(fonte, credencial(ctx, run, cfg, prazo));
  TRY(cliente, tarv::New(tarv::NormalizarBase(cfg.BaseURL), std::move(fonte), cfg.Organization,
                         kPrazoDaCompletacao, std::move(rede), "tarv-cli"));
  return buscarNomes(ctx, cliente, cfg.Organization, alvo, prazo);
}

int64_t segundosAgora(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::vector<NomeOferecido> nomesPara(const Contexto& ctx, const Execucao& run,
                                     const AlvoDaCompletacao& alvo,
                                     const PrazoDaCompletacao& prazo) {
  auto cfg = CarregarConfig(run.Variaveis, run.Perfil);
  if (!cfg || !temCredencial(*cfg)) return {};
  return nomesComCache(run, *cfg, alvo, prazo, [&] { return buscar(ctx, run, *cfg, alvo, prazo); });
}

}  // namespace

std::string descricaoDoNome(const NomeOferecido& n, std::chrono::system_clock::time_point agora) {
  std::string d;
  for (const std::string& parte :
       {n.Titulo, n.Estado, n.Desde.empty() ? std::string() : quandoEm(n.Desde, agora)}) {
    if (parte.empty()) continue;
    if (!d.empty()) d += " · ";
    d += parte;
  }
  return d;
}

std::vector<NomeOferecido> nomesComCache(const Execucao& run, const Config& cfg,
                                         const AlvoDaCompletacao& alvo,
                                         const PrazoDaCompletacao& prazo,
                                         const BuscaDeNomes& buscarNaPlataforma) {
  if (vazioOuEspacos(cfg.BaseURL)) return {};
  const bool daOrganizacao = alvo.lista != Lista::Organizacoes;
  if (daOrganizacao && vazioOuEspacos(cfg.Organization)) return {};
  const ListaDeNomes lista{tarv::NormalizarBase(cfg.BaseURL),
                           daOrganizacao ? std::string(cfg.Organization) : std::string(),
                           alvo.lista, alvo.servico};
  auto pasta = abrirCache(run.Variaveis, run.Perfil, false);
  auto guardada = pasta ? lerEntrada(*pasta, lista) : std::nullopt;
  if (guardada && fresca(guardada->BuscadoEm, segundosAgora(run.Relogio()))) return guardada->Itens;

  auto buscados = buscarNaPlataforma();
  if (!buscados) return guardada ? guardada->Itens : std::vector<NomeOferecido>{};
  // A list cut short by the bound (environments come project by project) is offered, but kept
  // as stale: the next completion asks again instead of trusting it for a minute.
  const bool cortada = prazo.esgotado();
  EntradaDeNomes nova{chaveDe(lista), cortada ? int64_t{0} : segundosAgora(run.Relogio()),
                      limitarNomes(std::move(*buscados))};
  if (!pasta) pasta = abrirCache(run.Variaveis, run.Perfil, true);
  if (pasta) (void)gravarEntrada(*pasta, lista, nova);
  return std::move(nova.Itens);
}

std::vector<NomeOferecido> pelosNomes(std::vector<NomeOferecido> nomes) {
  for (NomeOferecido& n : nomes) {
    if (n.NomeLegivel.empty()) continue;
    std::string titulo = std::move(n.Nome);
    if (!n.Titulo.empty() && n.Titulo != n.NomeLegivel) titulo += " · " + n.Titulo;
    n.Titulo = std::move(titulo);
    n.Nome = std::move(n.NomeLegivel);
    n.NomeLegivel.clear();
  }
  return nomes;
}

namespace {

// Only what `--profile` would accept: a name of the rule whose entry is a directory.
std::vector<NomeOferecido> perfisOferecidos(const Execucao& run) {
  std::vector<NomeOferecido> nomes;
  auto entradas = entradasDosPerfis(run.Variaveis);
  if (!entradas) return nomes;
  for (std::string& nome : *entradas) {
    if (!ehNomeDePerfil(nome)) continue;
    if (!exigirPerfil(run.Variaveis, Perfil{nome, Perfil::Origem::Flag})) continue;
    nomes.push_back({.Nome = std::move(nome)});
  }
  return nomes;
}

// The profile of the command line, its words taken out of `palavras` (the word under
// completion stays); none when the line names one that cannot be used.
std::optional<Perfil> perfilDaLinha(const Execucao& run, const Tabela& tabela,
                                    std::vector<std::string>& palavras) {
  if (palavras.empty()) return std::nullopt;
  std::optional<std::string> nomeado;
  const auto cmd = tabela.find(palavras[0]);
  if (palavras.size() >= 2 && cmd != tabela.end()) {
    Args anteriores(palavras.begin() + 1, palavras.end() - 1);
    auto tirado = tirarPerfil(cmd->second, anteriores);
    if (!tirado) return std::nullopt;
    nomeado = std::move(*tirado);
    anteriores.insert(anteriores.begin(), palavras[0]);
    anteriores.push_back(palavras.back());
    palavras = std::move(anteriores);
  }
  auto perfil = perfilEmVigor(run.Variaveis, nomeado, run.Diretorio);
  if (!perfil || !exigirPerfil(run.Variaveis, *perfil)) return std::nullopt;
  return std::move(*perfil);
}

}  // namespace

void silenciarParaCompletar() {
  const int nulo = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nulo < 0) return;
  dup2(nulo, STDIN_FILENO);
  dup2(nulo, STDERR_FILENO);
  if (nulo > STDERR_FILENO) close(nulo);
}

std::string ofertas(const std::vector<NomeOferecido>& nomes, std::string_view shell,
                    std::chrono::system_clock::time_point agora) {
  std::string s;
  for (const auto& n : nomes) {
    std::string nome = campo(n.Nome);
    if (nome.empty()) continue;
    if (shell == "bash") {
      s += nome + '\n';
    } else if (shell == "fish") {
      s += nome + '\t' + descricao(n, agora) + '\n';
    } else if (shell == "zsh") {
      for (char c : nome) {
        if (c == ':' || c == '\\') s += '\\';
        s += c;
      }
      s += ':' + descricao(n, agora) + '\n';
    }
  }
  return s;
}

int CompletarNomes(const Contexto& ctx, Execucao& run, const std::vector<std::string>& args) {
  const PrazoDaCompletacao prazo{run.Cronometro() + kPrazoDaCompletacao, run.Cronometro};
  if (args.empty()) return 0;
  const std::string& shell = args[0];
  if (shell != "bash" && shell != "zsh" && shell != "fish") return 0;
  std::vector<std::string> palavras(args.begin() + 1, args.end());
  if (palavras.size() >= 2 && palavras[palavras.size() - 2] == kFlagDoPerfil) {
    *run.Saida << ofertas(perfisOferecidos(run), shell, run.Relogio()) << std::flush;
    return 0;
  }
  // Names come from the profile the completed command would run under, and only from it.
  // Only the command being completed is read.
  const Tabela tabela = palavras.empty() ? Tabela{} : tabelaSoCom(palavras[0]);
  auto perfil = perfilDaLinha(run, tabela, palavras);
  if (!perfil) return 0;
  run.Perfil = std::move(*perfil);
  const auto alvo = alvoDaCompletacao(tabela, palavras);
  if (!alvo) return 0;
  auto nomes = nomesPara(ctx, run, *alvo, prazo);
  if (alvo->porNome) nomes = pelosNomes(std::move(nomes));
  *run.Saida << ofertas(nomes, shell, run.Relogio()) << std::flush;
  return 0;
}

}  // namespace tarv::cli
