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
#include "tarv/texto_ascii.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kYes{"--yes"};

}  // namespace

namespace {

// What every subcommand works on: the person, in the organization in scope.
struct Alvo {
  // Only the options are owned here. The client, organization and person are borrowed, so they
  // must outlive this value; executarAccess keeps them as locals.
  const tarv::Client& cliente;
  std::string_view org;
  std::string_view pessoa;
  tarv::Opcoes escopo;
};

Resultado<void> mostrarAcesso(Execucao& run, const tarv::UserAccess& acesso, bool json) {
  // JSON replaces the two text lines, so the output holds either one form or the other.
  if (json) return emitirJSON(*run.Saida, acesso);
  *run.Saida << inerte(acesso.UserID) << "  " << descreverAcesso(acesso) << '\n'
             << "aviso:  " << descreverAviso(acesso.Notification.texto()) << '\n';
  return {};
}

Resultado<void> concederOuAlterar(const Contexto& ctx, Execucao& run, const Alvo& alvo,
                                  const Lidos& lidos, bool conceder) {
  const tarv::UserAccessInput entrada = acessoDe(lidos);
  TRY(acesso,
      conceder ? alvo.cliente.GrantUserAccess(ctx, alvo.org, alvo.pessoa, entrada, alvo.escopo)
               : alvo.cliente.UpdateUserAccess(ctx, alvo.org, alvo.pessoa, entrada, alvo.escopo));
  if (conceder && !lidos.Json)
    *run.SaidaDeErro << "acesso concedido — vale na próxima entrada da pessoa, sem aceite.\n";
  return mostrarAcesso(run, acesso, lidos.Json);
}

// Only "s" or "sim", in any letter case, confirm; anything else, the end of input included, is
// a refusal.
Resultado<bool> confirmarRevogacao(Execucao& run, std::string_view pessoa) {
  *run.SaidaDeErro << "revogar o acesso de " << inerte(pessoa)
                   << " a esta organização? A conta no realm continua existindo. [s/N] ";
  run.SaidaDeErro->flush();
  Linha resposta = run.LerLinha();
  if (resposta.erro && resposta.erro->contem(ErrCancelado)) return falha(*resposta.erro);
  const std::string r = minusculasASCII(resposta.texto);
  return r == "s" || r == "sim";
}

Resultado<void> revogar(const Contexto& ctx, Execucao& run, const Alvo& alvo, const Lidos& lidos) {
  if (!lidos.tem(kYes)) {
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

Resultado<void> conferirPapel(const Execucao&, const Lidos& lidos) {
  if (acessoDe(lidos).Role.empty())
    return usoInvalido("%s precisa de --role", {lidos.Declaracao->Nome});
  return {};
}

// Without a terminal nobody can answer the question.
Resultado<void> conferirRevogacao(const Execucao& run, const Lidos& lidos) {
  if (!lidos.tem(kYes) && !entradaInterativa(run))
    return usoInvalido("revogar sem terminal exige --yes");
  return {};
}

// The subcommand and the person come before anything else is looked at.
Resultado<void> subcomandoEPessoa(const Args& palavras) {
  // lerComando has already taken out "--json", "--jq" and the profile, so `access get --json`
  // arrives as the single word "get" and is rejected. Only the number of words is checked here,
  // not whether the second is an identifier.
  if (palavras.size() < 2)
    return usoInvalido("diga o que fazer e com quem: `tarv access <get|grant|update|revoke> <id>`");
  return {};
}

Resultado<void> detalharAcesso(const Contexto& ctx, Execucao& run, const Alvo& alvo,
                               const Lidos& lidos) {
  TRY(acesso, alvo.cliente.GetUserAccess(ctx, alvo.org, alvo.pessoa, alvo.escopo));
  return mostrarAcesso(run, acesso, lidos.Json);
}

Resultado<void> conceder(const Contexto& ctx, Execucao& run, const Alvo& alvo, const Lidos& lidos) {
  return esquecendoNomes(run.Variaveis, run.Perfil, concederOuAlterar(ctx, run, alvo, lidos, true),
                         {Lista::Pessoas});
}

Resultado<void> alterar(const Contexto& ctx, Execucao& run, const Alvo& alvo, const Lidos& lidos) {
  return esquecendoNomes(run.Variaveis, run.Perfil, concederOuAlterar(ctx, run, alvo, lidos, false),
                         {Lista::Pessoas});
}

Resultado<void> revogarEEsquecer(const Contexto& ctx, Execucao& run, const Alvo& alvo,
                                 const Lidos& lidos) {
  return esquecendoNomes(run.Variaveis, run.Perfil, revogar(ctx, run, alvo, lidos),
                         {Lista::Pessoas});
}

Resultado<void> reenviarAviso(const Contexto& ctx, Execucao& run, const Alvo& alvo,
                              const Lidos& lidos) {
  TRY(aviso, alvo.cliente.ResendAccessNotification(ctx, alvo.org, alvo.pessoa, alvo.escopo));
  if (lidos.Json) return emitirJSON(*run.Saida, aviso);
  *run.SaidaDeErro << "o aviso de acesso voltou para a fila de envio.\n";
  return {};
}

using AcaoNoAlvo = Resultado<void> (*)(const Contexto&, Execucao&, const Alvo&, const Lidos&);

// Runs `Fazer` on the person named, in the organization in scope.
template <AcaoNoAlvo Fazer>
Resultado<void> noAlvo(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  const auto& [cliente, escopo, orgID] = api;
  const std::string pessoa = lidos.posicional(0);
  return Fazer(ctx, run, Alvo{cliente, orgID, pessoa, {escopo}}, lidos);
}

// The subcommands, in the order of the help, each on one person; words after the person are
// not read by get and resend-notification.
std::vector<Subcomando> subcomandosDeAccess() {
  const Flag json{.Nome = "--json"};
  const Posicional pessoa{"id", Lista::Pessoas};
  std::vector<Flag> acesso = flagsDeAcesso();
  acesso.push_back(json);
  return {
      {.Nome = "get",
       .Posicionais = {pessoa},
       .Flags = {json},
       .Leitura = Ordem::SoPosicionais,
       .Rodar = noAlvo<detalharAcesso>},
      {.Nome = "grant",
       .Posicionais = {pessoa},
       .Flags = acesso,
       .Escreve = true,
       .Conferir = conferirPapel,
       .Rodar = noAlvo<conceder>},
      {.Nome = "update",
       .Posicionais = {pessoa},
       .Flags = acesso,
       .Escreve = true,
       .Conferir = conferirPapel,
       .Rodar = noAlvo<alterar>},
      {.Nome = "revoke",
       .Posicionais = {pessoa},
       .Flags = {{.Nome = kYes}},
       .Escreve = true,
       .Conferir = conferirRevogacao,
       .Rodar = noAlvo<revogarEEsquecer>},
      {.Nome = "resend-notification",
       .Posicionais = {pessoa},
       .Flags = {json},
       .Leitura = Ordem::SoPosicionais,
       .Escreve = true,
       .Rodar = noAlvo<reenviarAviso>},
  };
}

}  // namespace

Comando comandoAcesso() {
  return {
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
      .Subcomandos = subcomandosDeAccess(),
      .Json = true,
      .Preverificar = subcomandoEPessoa,
  };
}

}  // namespace tarv::cli
