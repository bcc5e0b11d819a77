// `tarv auth status` and `tarv auth logout`.
#include <cstdio>
#include <ostream>

#include "cli/cache_de_nomes.h"
#include "cli/cliente_com_escopo.h"
#include "cli/comandos/auth.h"
#include "cli/mensagem_de_erro.h"
#include "cli/pessoa.h"
#include "cli/texto.h"
#include "tarv/http/endereco.h"
#include "tarv/sessao/credencial.h"
#include "tarv/sessao/renovacao.h"

namespace tarv::cli {

namespace {

// Who the stored session says it is, for a person: its name (an e-mail, as the identity
// provider tells it) and its subject; empty when it says neither.
std::string quemDaSessao(const tarv::Sessao& sessao) {
  const std::string& nome = sessao.Nome;
  const std::string& assinante = sessao.Assinante;
  if (nome.empty() || assinante.empty() || nome == assinante)
    return nome.empty() ? assinante : nome;
  return nome + " (" + assinante + ")";
}

// The session lines of the report; nothing when the vault cannot be read.
void linhasDaSessao(Execucao& run, tarv::Cofre& cofre) {
  auto sessao = cofre.Ler();
  if (!sessao) return;
  if (const std::string quem = quemDaSessao(*sessao);
      !quem.empty() && paraUmaPessoa(run, Fluxo::Saida))
    *run.Saida << "conta:        " << inerte(quem) << "\n";
  if (sessao->ExpiraEm.definido())
    *run.Saida << "expira:       "
               << daquiA(sessao->ExpiraEm.desde(tarv::Instante::local(run.Relogio()))) << "\n";
  if (!sessao->RefreshToken.empty()) *run.Saida << "renovação:    automática\n";
}

}  // namespace

// Each unit is rounded down: 59.9s gives "em 59s" and 3599s gives "em 59min".
std::string daquiA(std::chrono::nanoseconds resta) {
  using namespace std::chrono;
  // Exactly zero already counts as expired.
  if (resta <= nanoseconds::zero()) return "vencida (renova na próxima chamada)";
  const int64_t s = duration_cast<seconds>(resta).count();
  if (s < 60) return "em " + std::to_string(s) + "s";
  if (s < 3600) return "em " + std::to_string(s / 60) + "min";
  char minutos[8];
  // Minutes past the full hour, padded to two digits: 3900s is 65 minutes, 65 % 60 is 5, and the
  // text becomes "em 1h05min".
  std::snprintf(minutos, sizeof minutos, "%02d", static_cast<int>(s / 60 % 60));
  return "em " + std::to_string(s / 3600) + "h" + minutos + "min";
}

// Tests the sources in order of precedence: the environment variable, then the pasted token, then
// the session. authStatus() picks `emUso` in the same order, and the two must agree or the report
// would describe one credential and name another.
std::string origemDaCredencial(const Config& cfg, const tarv::Cofre& cofre) {
  if (cfg.TokenDoAmbiente())
    return tarv::EhCredencialDeAplicacao(cfg.tokenDoAmbiente)
               ? "credencial de aplicação na variável TARV_TOKEN"
               : "variável TARV_TOKEN";
  if (!cfg.TokenColado().empty()) return "token colado em " + cfg.Caminho();
  return "sessão em " + cofre.Onde();
}

Resultado<void> authStatus(const Contexto& ctx, Execucao& run, const Config& cfg,
                           const RecursosDaExecucao& recursos) {
  std::ostream& out = *run.Saida;
  // First, and before the call: a refused credential is then seen to be this profile's.
  if (!cfg.perfil.padrao())
    out << "perfil:       " << cfg.perfil.Nome << " (de " << inerte(cfg.perfil.origem()) << ")\n";
  // A person sees where before the call: when it fails, the address is the first thing to
  // check.
  const bool ondeAntes = paraUmaPessoa(run, Fluxo::Saida);
  const std::string onde = "API:          " + inerte(tarv::mascararSenha(cfg.BaseURL)) + "\n";
  if (ondeAntes) out << onde << std::flush;
  TRY(cliente, clienteDe(run, cfg, recursos));
  TRY(resposta, cliente.ListOrganizations(ctx));
  const std::vector<Organization>& orgs = resposta.Items;
  if (!ondeAntes) out << onde;
  out << "credencial:   válida (" << semControles(origemDaCredencial(cfg, *recursos.cofre))
      << ")\n";
  const std::string emUso = cfg.TokenDoAmbiente() ? cfg.tokenDoAmbiente : cfg.TokenColado();
  if (tarv::EhCredencialDeAplicacao(emUso)) {
    out << "tipo:         credencial de aplicação (de máquina)\n";
    out << "renovação:    não renova — rotacione no console antes de vencer\n";
  } else if (emUso.empty()) {
    linhasDaSessao(run, *recursos.cofre);
  }
  out << "organizações: " << orgs.size() << "\n";
  if (cfg.Organization.empty()) {
    out << "em escopo:    nenhuma — rode `tarv orgs use <id>`\n";
    return {};
  }
  std::string escopo = cfg.Organization;
  for (const Organization& o : orgs)
    if (o.ID == cfg.Organization) {
      escopo = o.Name + " (" + o.ID + ", papel " + o.Role + ")";
      break;
    }
  out << "em escopo:    " << inerte(escopo) << "\n";
  return {};
}

Resultado<void> authLogout(const Contexto& ctx, Execucao& run, Config& cfg,
                           const RecursosDaExecucao& recursos) {
  tarv::Cofre& cofre = *recursos.cofre;
  auto sessao = cofre.Ler();
  if (!sessao && sessao.error().contem(ErrCancelado)) return falha(sessao.error());
  if (sessao) {
    if (auto encerrada = tarv::Encerrar(ctx, recursos.http.get(), *sessao); !encerrada)
      escreverAtencao(run, "não foi possível encerrar a sessão no provedor (" +
                               semControles(encerrada.error().mensagem()) +
                               ").\n         Ela continua guardada lá até expirar.");
    else
      *run.SaidaDeErro << "sessão encerrada no provedor de identidade\n";
  }
  // Where it was, before the erasure leaves nothing to tell plain from encrypted.
  const std::string onde = cofre.Onde();
  // The names completion kept belong to whoever was signed in.
  if (auto apagado = apagarCacheDeNomes(run.Variaveis, run.Perfil); !apagado)
    escreverAtencao(run, semControles(apagado.error().mensagem()));
  TRYV(cofre.Apagar());
  if (!cfg.TokenColado().empty()) {
    cfg.Token.clear();
    TRYV(cfg.Salvar());
  }
  *run.SaidaDeErro << "credencial removida de " << semControles(onde) << "\n";
  if (cfg.TokenDoAmbiente())
    escreverAtencao(run, "TARV_TOKEN continua definida no ambiente e continua valendo.");
  return {};
}

}  // namespace tarv::cli
