#include <ostream>

#include "cli/cliente.h"
#include "cli/comandos.h"
#include "cli/config.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida.h"

namespace tarv::cli {

namespace {

// The overview is shown as the platform composed it; without --json the document is the same,
// only with "<", ">" and "&" escaped.
constexpr OpcoesDeEscrita OpcoesDoRetrato{
    .indentar = true, .escaparHTML = true, .novaLinhaFinal = true};

Resultado<void> executarStatus(const Contexto& ctx, Ambiente& amb, Args args) {
  auto [resto, json] = recortarFlagJSON(std::move(args));
  if (resto.empty()) return usoInvalido("diga qual projeto: `tarv status <projeto>`");
  TRY(cfg, CarregarConfig());
  TRY(cliente, clienteDe(ctx, amb, cfg));
  TRY(org, exigirOrganizacao(cfg));
  TRY(retrato, cliente.GetProjectOverview(ctx, resto[0], {org}));
  if (json) return emitirJSON(*amb.Saida, retrato);
  return escreverEmJSON(*amb.Saida, retrato, OpcoesDoRetrato);
}

}  // namespace

void registrarStatus() {
  registrar({
      .Nome = "status",
      .Resumo = "o retrato de um projeto: ambientes, serviços e o que está no ar",
      .Uso = "status <projeto> [--json]",
      .Detalhe = "",
      .Executar = executarStatus,
  });
}

}  // namespace tarv::cli
