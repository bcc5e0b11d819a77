// `tarv auth status` and `tarv auth logout`.
#include <cstdio>
#include <ostream>

#include "cli/auth.h"
#include "cli/cliente.h"
#include "cli/texto.h"
#include "tarv/credencial.h"
#include "tarv/dispositivo_tarv.h"
#include "tarv/endereco.h"

namespace tarv::cli {

namespace {

// The session lines of the report; nothing when the vault cannot be read.
void linhasDaSessao(const Contexto& ctx, Ambiente& amb, const Config& cfg) {
  // A failed read just leaves these lines out: authStatus has already had an answer from the API
  // by now, so the report stands without them.
  auto sessao = cfg.CofreDaSessao(amb.chaveiro(&ctx))->Ler();
  if (!sessao) return;
  // Time left is measured against the local clock, and a negative result is what daquiA reports as
  // expired. A session with no expiry gets no line.
  if (sessao->ExpiraEm.definido())
    *amb.Saida << "expira:       "
               << daquiA(sessao->ExpiraEm.desde(tarv::Instante::local(amb.Relogio()))) << "\n";
  if (!sessao->RefreshToken.empty()) *amb.Saida << "renovação:    automática\n";
}

// Ends the session where it was opened: the platform, or the provider's revocation.
Resultado<void> encerrarRemotamente(const Contexto& ctx, const tarv::ClienteHTTP* http,
                                    const tarv::Sessao& sessao) {
  // A brokered session is ended through the API and needs no discovery. For the others the
  // revocation endpoint must first be found from the session's own issuer, and a failed discovery
  // returns before revogar is tried.
  if (sessao.Intermediada()) return tarv::EncerrarPelaAPI(ctx, http, sessao);
  TRY(endpoints, tarv::Descobrir(ctx, http, sessao.Emissor));
  return revogar(ctx, http, endpoints, sessao);
}

}  // namespace

// Units are cut, not rounded: 59.9 s gives "em 59s", 3599 s gives "em 59min", and 3725 s gives 1
// hour and 62 % 60 = 2 minutes, padded to "em 1h02min".
std::string daquiA(std::chrono::nanoseconds resta) {
  using namespace std::chrono;
  if (resta <= nanoseconds::zero()) return "vencida (renova na próxima chamada)";
  const int64_t s = duration_cast<seconds>(resta).count();
  if (s < 60) return "em " + std::to_string(s) + "s";
  if (s < 3600) return "em " + std::to_string(s / 60) + "min";
  char minutos[8];
  std::snprintf(minutos, sizeof minutos, "%02d", static_cast<int>(s / 60 % 60));
  return "em " + std::to_string(s / 3600) + "h" + minutos + "min";
}

// The order of the tests is the precedence: environment variable, then pasted token, then stored
// session. authStatus picks emUso in the same order, and the two must change together or the
// report would describe one credential and name another.
std::string origemDaCredencial(const Ambiente& amb, const Config& cfg) {
  if (cfg.TokenDoAmbiente())
    return tarv::EhCredencialDeAplicacao(cfg.tokenDoAmbiente)
               ? "credencial de aplicação na variável TARV_TOKEN"
               : "variável TARV_TOKEN";
  if (!cfg.TokenColado().empty()) return "token colado em " + cfg.Caminho();
  return "sessão em " + cfg.CofreDaSessao(amb.chaveiro(nullptr))->Onde();
}

// The organization listing is the proof that the credential works. Both TRY lines return before
// anything is printed, so "válida" appears only after the API has answered.
Resultado<void> authStatus(const Contexto& ctx, Ambiente& amb, const Config& cfg) {
  TRY(cliente, clienteDe(ctx, amb, cfg));
  TRY(resposta, cliente.ListOrganizations(ctx));
  const std::vector<Organization>& orgs = resposta.Items;
  std::ostream& out = *amb.Saida;
  out << "API:          " << inerte(tarv::mascararSenha(cfg.BaseURL)) << "\n";
  out << "credencial:   válida (" << inerte(origemDaCredencial(amb, cfg)) << ")\n";
  // Empty means that neither the variable nor a pasted token is in use, which leaves the stored
  // session as the one to describe.
  const std::string emUso = cfg.TokenDoAmbiente() ? cfg.tokenDoAmbiente : cfg.TokenColado();
  if (tarv::EhCredencialDeAplicacao(emUso)) {
    out << "tipo:         credencial de aplicação (de máquina)\n";
    out << "renovação:    não renova — rotacione no console antes de vencer\n";
  } else if (emUso.empty()) {
    linhasDaSessao(ctx, amb, cfg);
  }
  out << "organizações: " << orgs.size() << "\n";
  if (cfg.Organization.empty()) {
    out << "em escopo:    nenhuma — rode `tarv orgs use <id>`\n";
    return {};
  }
  // The bare id stays when the configured organization is not among those returned; otherwise it
  // becomes, say, "Acme (org1, papel admin)".
  std::string escopo = cfg.Organization;
  for (const Organization& o : orgs)
    if (o.ID == cfg.Organization) {
      escopo = o.Name + " (" + o.ID + ", papel " + o.Role + ")";
      break;
    }
  out << "em escopo:    " << inerte(escopo) << "\n";
  return {};
}

Resultado<void> authLogout(const Contexto& ctx, Ambiente& amb, Config& cfg) {
  auto cofre = cfg.CofreDaSessao(amb.chaveiro(&ctx));
  auto sessao = cofre->Ler();
  // Cancelling stops the logout with nothing erased. Any other read failure goes on, so a session
  // that cannot be read can still be removed.
  if (!sessao && sessao.error().contem(ErrCancelado)) return falha(sessao.error());
  if (sessao) {
    // Failing to end the session remotely is only a warning; the local copy is erased either way.
    if (auto encerrada = encerrarRemotamente(ctx, amb.Rede.get(), *sessao); !encerrada)
      *amb.Erro << "atenção: não foi possível encerrar a sessão no provedor ("
                << inerte(encerrada.error().mensagem())
                << ").\n         Ela continua guardada lá até expirar.\n";
    else
      *amb.Erro << "sessão encerrada no provedor de identidade\n";
  }
  // Where it was, before the erasure leaves nothing to tell plain from encrypted.
  const std::string onde = cofre->Onde();
  // If the erasure fails, the function returns here and the pasted token stays in the
  // configuration.
  TRYV(cofre->Apagar());
  if (!cfg.TokenColado().empty()) {
    cfg.Token.clear();
    TRYV(cfg.Salvar());
  }
  *amb.Erro << "credencial removida de " << inerte(onde) << "\n";
  if (cfg.TokenDoAmbiente())
    *amb.Erro << "atenção: TARV_TOKEN continua definida no ambiente e continua valendo.\n";
  return {};
}

}  // namespace tarv::cli
