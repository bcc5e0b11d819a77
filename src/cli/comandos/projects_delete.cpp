// `tarv projects delete`: the confirmation, the request and following the deletion.
#include <chrono>
#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos/projects.h"
#include "cli/cor.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/mensagem_de_erro.h"
#include "cli/saida.h"
#include "cli/seguimento.h"
#include "cli/tempo.h"
#include "cli/texto.h"
#include "tarv/http/erros_api.h"

namespace tarv::cli {

namespace {

// Deletes a project in a fixed order: read the options, fetch the project, ask for its name unless
// --yes was given, send the request, then poll the operation every two seconds until it ends. The
// fetched project supplies the name to type and the id to delete. One time limit, started after
// the confirmation, covers both the request and the polling. The operation id or the JSON goes to
// standard output, while the prompt and progress go to the error stream. A followed deletion
// succeeds only when its status is "succeeded".
constexpr std::chrono::seconds kIntervaloDeSondagem{2};

// Zero when no bound was given: the follow has none.
Resultado<std::chrono::seconds> limiteDoSeguimento(const Lidos& lidos) {
  const auto valor = lidos.valor(kTimeout);
  if (!valor) return std::chrono::seconds{0};
  return lerTimeout(*valor);
}

// Why a failed operation failed, worded like any API error but without a request id.
std::string motivoDaFalha(const tarv::Operation& op) {
  if (!op.Error) return "a operação não disse por quê";
  tarv::Error erro;
  // Copies only the Problem part; the remaining fields of erro keep their defaults.
  static_cast<tarv::Problem&>(erro) = *op.Error;
  return mensagemDeErro(tarv::erroDaAPI(std::move(erro)));
}

}  // namespace

Resultado<void> confirmarExclusao(Execucao& run, const tarv::Project& projeto) {
  // Without a terminal nobody could answer, so it fails before prompting instead of waiting for
  // input.
  if (!entradaInterativa(run))
    return usoInvalido(
        "excluir %q pede confirmação, e a entrada não é um terminal.\n"
        "      Num script, confirme explicitamente com --yes.",
        {projeto.Name});
  std::string aviso = formatar("Isto exclui o projeto %q (%s) e tudo que existe dentro dele:\n",
                               {inerte(projeto.Name), inerte(projeto.ID)}) +
                      "ambientes, serviços, a origem e a credencial dela, e o endereço.\n"
                      "O histórico — auditoria, operações e publicações — continua registrado.\n";
  const std::string operacao = textoOuTraco(projeto.DeletionOperationID);
  if (projeto.LifecycleState == "deletion_failed")
    aviso += "\nA exclusão anterior falhou (operação " + operacao + "); confirmar tenta de novo.\n";
  else if (projeto.LifecycleState == "deleting" || projeto.LifecycleState == "deletion_requested")
    aviso +=
        "\nUma exclusão já está em curso (operação " + operacao + "); confirmar só a acompanha.\n";
  aviso += "\nDigite o nome do projeto para confirmar: ";
  *run.SaidaDeErro << aviso;
  // The prompt does not end in a newline, so it is flushed before the read blocks.
  run.SaidaDeErro->flush();
  // A read error counts as whatever was typed before it, but an interrupt stays an interrupt.
  const Linha resposta = run.LerLinha();
  if (resposta.erro && resposta.erro->contem(ErrCancelado)) return falha(*resposta.erro);
  // Covers Enter alone as well as input that ended before anything was typed.
  if (resposta.texto.empty()) return falha("nenhuma confirmação — nada foi excluído");
  // The match is exact: for a project "Loja", typing "loja" deletes nothing.
  if (resposta.texto != projeto.Name)
    return falha(formatar("%q não é o nome do projeto (%q) — nada foi excluído",
                          {resposta.texto, projeto.Name}));
  return {};
}

Resultado<tarv::Operation> acompanharOperacao(const Contexto& ctx, Execucao& run,
                                              const tarv::Client& cliente,
                                              std::string_view operacao,
                                              const tarv::CallOption& organizacao,
                                              const LimiteDaEspera& espera) {
  TRYV(tarv::identificadorDaResposta("a operação", operacao));
  const auto inicio = run.Cronometro();
  const tarv::Opcoes opcoes = espera.opcoes({organizacao});
  std::string ultimoRotulo;
  LinhaDeEspera linha(run);
  for (;;) {
    auto lida = cliente.GetOperation(ctx, operacao, opcoes);
    if (!lida) return falha(espera.visto(lida.error()));
    const tarv::Operation& op = *lida;
    const std::string rotulo =
        op.DisplayStatus && !vazioOuEspacos(*op.DisplayStatus) ? *op.DisplayStatus : op.Status;
    if (rotulo != ultimoRotulo) {
      *run.SaidaDeErro << "  " << segundosDecorridos(run.Cronometro() - inicio) << "  "
                       << pintarEstado(estiloDe(run, Fluxo::Erro), op.Status, inerte(rotulo))
                       << '\n';
      ultimoRotulo = rotulo;
    }
    if (tarv::terminada(op)) return op;
    TRYV(espera.pausar(ctx, run, kIntervaloDeSondagem, &linha));
  }
}

Resultado<void> excluirProjeto(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                               const tarv::CallOption& organizacao, const Lidos& lidos) {
  TRY(timeout, limiteDoSeguimento(lidos));
  TRY(projeto, cliente.GetProject(ctx, lidos.posicional(0), {organizacao}));
  TRYV(tarv::identificadorDaResposta("o projeto", projeto.ID));
  if (!lidos.tem(kYes)) TRYV(confirmarExclusao(run, projeto));

  std::optional<tarv::ProjectDeleteRequest> pedido;
  if (const auto motivo = lidos.valor(kReason))
    pedido = tarv::ProjectDeleteRequest{.Reason = motivo};
  // Counted from the confirmation on: a person typing the name is not the platform's wait.
  const auto espera = LimiteDaEspera::aPartirDeAgora(timeout);
  const std::string oQue = formatar("a exclusão de %q", {projeto.Name});
  const std::string comoVer = "tarv projects get " + projeto.ID;
  auto pedida =
      cliente.DeleteProject(ctx, projeto.ID, pedido, espera.opcoes(comIdempotencia(organizacao)));
  if (!pedida) return falha(espera.relatar(espera.visto(std::move(pedida.error())), oQue, comoVer));
  const tarv::OperationRef& ref = *pedida;

  const bool json = lidos.Json;
  if (lidos.tem(kDetach)) {
    if (json) return emitirJSON(*run.Saida, ref);
    *run.Saida << inerte(ref.OperationID) << '\n';
    run.Saida->flush();
    *run.SaidaDeErro << formatar(
        "exclusão de %q pedida (operação %s). Acompanhe com `tarv projects get %s`.\n",
        {inerte(projeto.Name), inerte(ref.OperationID), inerte(projeto.ID)});
    return {};
  }
  if (!json) {
    *run.Saida << inerte(ref.OperationID) << '\n';
    run.Saida->flush();
  }
  *run.SaidaDeErro << formatar("excluindo %q — operação %s\n\n",
                               {inerte(projeto.Name), inerte(ref.OperationID)});

  auto seguida = acompanharOperacao(ctx, run, cliente, ref.OperationID, organizacao, espera);
  if (!seguida) return falha(espera.relatar(run, std::move(seguida.error()), oQue, comoVer));
  const tarv::Operation& op = *seguida;
  if (json) TRYV(emitirJSON(*run.Saida, op));

  if (op.Status == "succeeded") {
    *run.SaidaDeErro << formatar(
        "\nprojeto %q excluído. O histórico — auditoria, operações e publicações — continua "
        "registrado.\n",
        {inerte(projeto.Name)});
    return {};
  }
  if (op.Status == "failed")
    return falha(formatar(
        "a exclusão de %q falhou: %s\n\n      O projeto continua existindo, em `deletion_failed`. "
        "Rodar\n      `tarv projects delete %s` de novo tenta outra vez.",
        {projeto.Name, motivoDaFalha(op), projeto.ID}));
  return falha(
      formatar("a exclusão de %q terminou em %q, e não em `succeeded`", {projeto.Name, op.Status}));
}

}  // namespace tarv::cli
