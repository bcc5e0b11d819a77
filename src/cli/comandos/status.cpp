// `tarv status`: one project's overview.
#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/escolha.h"
#include "cli/saida.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// The overview is shown as the platform composed it; without --json the document is the same,
// only with "<", ">" and "&" escaped.
constexpr OpcoesDeEscrita OpcoesDoRetrato{
    .indentar = true, .escaparHTML = true, .novaLinhaFinal = true};

const NomeQueFalta kProjeto{"status", Lista::Projetos,
                            "diga qual projeto: `tarv status <projeto>`"};

Resultado<void> conferirStatus(const Execucao& run, const Lidos& lidos) {
  return conferirNome(run, lidos, kProjeto);
}

Resultado<void> executarStatus(const Contexto& ctx, Execucao& run, const Lidos& digitados) {
  TRY(lidos, escolherSeFaltar(ctx, run, digitados, kProjeto));
  TRY(api, clienteComEscopo(ctx, run));
  const auto& [cliente, org, orgID] = api;
  TRY(retrato, cliente.GetProjectOverview(ctx, lidos.posicional(0), {org}));
  if (lidos.Json) return emitirJSON(*run.Saida, retrato);
  // JSON escapes C0 but lets DEL and C1 through; for a person they go through `inerte`.
  TRY(texto, paraJSON(retrato, OpcoesDoRetrato));
  *run.Saida << inerte(texto);
  if (const int f = falhaDaSaida(*run.Saida)) return falha(erroDeSaida(f));
  return {};
}

}  // namespace

Comando comandoStatus() {
  return {
      .Nome = "status",
      .Resumo = "o retrato de um projeto: ambientes, serviços e o que está no ar",
      .Uso = "status <projeto> [--json]",
      .Detalhe = "",
      // The first word is the project, whatever it looks like; the words after it are ignored.
      .Subcomandos = {{.Posicionais = {{"projeto", Lista::Projetos}},
                       .Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Conferir = conferirStatus,
                       .Rodar = executarStatus}},
      .Json = true,
  };
}

}  // namespace tarv::cli
