// `tarv access`: a person's access to Tarv in the organization (get, grant, update, revoke,
// resend the notification).
#include <algorithm>
#include <ostream>

#include "cli/cache_de_nomes.h"
#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/comandos/users.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// What every subcommand works on: the person, in the organization in scope.
struct Alvo {
  const tarv::Client& cliente;
  std::string_view org;
  std::string_view pessoa;
  tarv::Opcoes escopo;
};

Resultado<void> mostrarAcesso(Execucao& run, const tarv::UserAccess& acesso, bool json) {
  if (json) return emitirJSON(*run.Saida, acesso);
  *run.Saida << inerte(acesso.UserID) << "  " << descreverAcesso(acesso) << '\n'
             << "aviso:  " << descreverAviso(acesso.Notification.texto()) << '\n';
  return {};
}

Resultado<void> concederOuAlterar(const Contexto& ctx, Execucao& run, const Alvo& alvo,
                                  const std::string& sub, const Args& args, bool json) {
  TRY(opcoes, opcoesDeAcesso(args));
  if (!opcoes.Resto.empty()) return usoInvalido("argumento desconhecido: %q", {opcoes.Resto[0]});
  if (opcoes.Acesso.Role.empty()) return usoInvalido("%s precisa de --role", {sub});
  const bool conceder = sub == "grant";
  TRY(acesso,
      conceder
          ? alvo.cliente.GrantUserAccess(ctx, alvo.org, alvo.pessoa, opcoes.Acesso, alvo.escopo)
          : alvo.cliente.UpdateUserAccess(ctx, alvo.org, alvo.pessoa, opcoes.Acesso, alvo.escopo));
  if (conceder && !json)
    *run.SaidaDeErro << "acesso concedido — vale na próxima entrada da pessoa, sem aceite.\n";
  return mostrarAcesso(run, acesso, json);
}

// Only "s" or "sim", in any letter case, confirm; anything else, the end of input included, is
// a refusal.
Resultado<bool> confirmarRevogacao(Execucao& run, std::string_view pessoa) {
  if (!entradaInterativa(run)) return usoInvalido("revogar sem terminal exige --yes");
  *run.SaidaDeErro << "revogar o acesso de " << inerte(pessoa)
                   << " a esta organização? A conta no realm continua existindo. [s/N] ";
  run.SaidaDeErro->flush();
  Linha resposta = run.LerLinha();
  if (resposta.erro && resposta.erro->contem(ErrCancelado)) return falha(*resposta.erro);
  std::string r = std::move(resposta.texto);
  std::ranges::transform(r, r.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return r == "s" || r == "sim";
}

Resultado<void> revogar(const Contexto& ctx, Execucao& run, const Alvo& alvo, const Args& args) {
  for (const auto& a : args)
    if (a != "--yes") return usoInvalido("argumento desconhecido: %q", {a});
  if (args.empty()) {
    TRY(confirmou, confirmarRevogacao(run, alvo.pessoa));
    if (!confirmou) {
      *run.SaidaDeErro << "nada foi revogado.\n";
      return {};
    }
  }
  TRYV(alvo.cliente.RevokeUserAccess(ctx, alvo.org, alvo.pessoa, alvo.escopo));
  *run.SaidaDeErro << "acesso revogado. A conta no realm continua existindo.\n";
  return {};
}

Resultado<void> executarAccess(const Contexto& ctx, Execucao& run, Args args) {
  auto [resto, json] = recortarFlagJSON(std::move(args));
  if (resto.size() < 2)
    return usoInvalido("diga o que fazer e com quem: `tarv access <get|grant|update|revoke> <id>`");
  TRY(api, clienteComEscopo(ctx, run));
  const auto& [cliente, escopo, orgID] = api;
  const std::string& sub = resto[0];
  const Alvo alvo{cliente, orgID, resto[1], {escopo}};
  const Args opcoes(resto.begin() + 2, resto.end());
  if (sub == "get") {
    TRY(acesso, cliente.GetUserAccess(ctx, alvo.org, alvo.pessoa, alvo.escopo));
    return mostrarAcesso(run, acesso, json);
  }
  if (sub == "grant" || sub == "update")
    return esquecendoNomes(run.Variaveis, concederOuAlterar(ctx, run, alvo, sub, opcoes, json),
                           {Lista::Pessoas});
  if (sub == "revoke")
    return esquecendoNomes(run.Variaveis, revogar(ctx, run, alvo, opcoes), {Lista::Pessoas});
  if (sub == "resend-notification") {
    TRY(aviso, cliente.ResendAccessNotification(ctx, alvo.org, alvo.pessoa, alvo.escopo));
    if (json) return emitirJSON(*run.Saida, aviso);
    *run.SaidaDeErro << "o aviso de acesso voltou para a fila de envio.\n";
    return {};
  }
  return usoInvalido("subcomando desconhecido: %q", {sub});
}

}  // namespace

void registrarAcesso() {
  registrar({
      .Nome = "access",
      .Resumo = "concede, altera e revoga o acesso de alguém ao Tarv",
      .Uso = "access <get|grant|update|revoke|resend-notification> <id> [opções] [--json]",
      .Detalhe =
          "  get <id>                  o acesso da pessoa a esta organização\n"
          "  grant <id>                concede acesso a quem JÁ existe no realm; vale na hora\n"
          "  update <id>               troca o papel ou os Spaces de quem já tem acesso\n"
          "  revoke <id>               tira o acesso; a conta no realm continua existindo\n"
          "  resend-notification <id>  reenvia o e-mail do Tarv que avisa do acesso\n"
          "\n"
          "Opções de grant e update:\n"
          "  --role PAPEL              admin, operator ou member (obrigatório)\n"
          "  --project ID              um Space; repita para mais de um. Obrigatório para member\n"
          "\n"
          "Opções de revoke:\n"
          "  --yes                     não pede confirmação\n"
          "\n"
          "Conceder não tem aceite: a próxima entrada da pessoa já cai na organização. O\n"
          "e-mail que vai depois é aviso, e não o que dá acesso — falhar o envio não\n"
          "desfaz nada. Conta desabilitada no realm não recebe acesso.",
      .Executar = executarAccess,
  });
}

}  // namespace tarv::cli
