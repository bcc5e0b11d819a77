// `tarv deploy`: publishing a service and following it to the end.
#include <chrono>
#include <ostream>

#include "cli/cache_de_nomes.h"
#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/comandos/publicacao.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/escolha.h"
#include "cli/saida.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kDetach{"--detach"};
constexpr Opcao kReason{"--reason"};
constexpr Opcao kRef{"--ref"};
constexpr Opcao kSubdir{"--subdir"};
constexpr Opcao kTimeout{"--timeout"};

}  // namespace

namespace {

// What the command line asked for, already checked, so that executarDeploy() works without going
// back to the flags.
struct PedidoDePublicacao {
  std::string servico;
  tarv::DeploymentCreate corpo;
  bool desacoplar = false;
  // Zero: the follow has no bound.
  std::chrono::seconds timeout{0};
};

const NomeQueFalta kServico{"deploy", Lista::Servicos,
                            "diga qual serviço: `tarv deploy <serviço>`"};

Resultado<void> conferirDeploy(const Execucao& run, const Lidos& lidos) {
  return conferirNome(run, lidos, kServico);
}

Resultado<PedidoDePublicacao> lerPedido(const Lidos& lidos) {
  PedidoDePublicacao p;
  p.servico = lidos.posicional(0);
  p.desacoplar = lidos.tem(kDetach);
  tarv::SourceAdjustment origem;
  origem.Branch = lidos.valor(kRef);
  origem.Subdirectory = lidos.valor(kSubdir);
  p.corpo.Reason = lidos.valor(kReason);
  if (const auto timeout = lidos.valor(kTimeout)) {
    TRY(d, lerTimeout(*timeout));
    p.timeout = d;
  }
  if (origem.Branch || origem.Subdirectory) p.corpo.Source = origem;
  return p;
}

Resultado<void> executarDeploy(const Contexto& ctx, Execucao& run, const Lidos& digitados) {
  TRY(lidos, escolherSeFaltar(ctx, run, digitados, kServico));
  TRY(pedido, lerPedido(lidos));
  // The bound covers the whole command, the publication request and the final read included.
  const auto espera = LimiteDaEspera::aPartirDeAgora(pedido.timeout);
  TRY(api, clienteComEscopo(ctx, run));
  const auto& [cliente, org, orgID] = api;
  const std::string comoVerOServico = "tarv services get " + pedido.servico;
  auto pedida = cliente.CreateDeployment(ctx, pedido.servico, pedido.corpo,
                                         espera.opcoes(comIdempotencia(org)));
  if (!pedida)
    return falha(
        espera.relatar(espera.visto(std::move(pedida.error())), "a publicação", comoVerOServico));
  const tarv::OperationRef& ref = *pedida;
  esquecerNomes(run.Variaveis, run.Perfil,
                {Lista::Implantacoes, Lista::Releases, Lista::Artefatos});
  if (lidos.Json) return emitirJSON(*run.Saida, ref);
  if (pedido.desacoplar) {
    *run.Saida << inerte(ref.OperationID) << '\n';
    run.Saida->flush();
    *run.SaidaDeErro << formatar("publicação enfileirada (operação %s).\n",
                                 {inerte(ref.OperationID)});
    return {};
  }
  *run.SaidaDeErro << formatar("publicação enfileirada (operação %s)\n", {inerte(ref.OperationID)});
  run.SaidaDeErro->flush();

  auto achada =
      publicacaoDaOperacao(ctx, run, cliente, pedido.servico, ref.OperationID, org, espera);
  if (!achada)
    return falha(espera.relatar(run, std::move(achada.error()),
                                formatar("a publicação (operação %s)", {ref.OperationID}),
                                comoVerOServico));
  const std::string& implantacao = *achada;
  return seguirAteOFim(ctx, run, cliente, implantacao, org, "publicação",
                       formatar("publicação %s — acompanhando ao vivo\n\n", {inerte(implantacao)}),
                       espera);
}

}  // namespace

Comando comandoDeploy() {
  return {
      .Nome = "deploy",
      .Resumo = "publica um serviço e acompanha até o fim",
      .Uso =
          "deploy <serviço> [--ref NOME] [--subdir CAMINHO] [--timeout DURAÇÃO] [--detach] "
          "[--json]",
      .Detalhe =
          "Publicar é assíncrono e durável: a API responde 202 com uma OPERAÇÃO, e é ela\n"
          "que este comando acompanha — ao vivo, por Server-Sent Events, e não por\n"
          "sondagem.\n"
          "\n"
          "Publica a ORIGEM DO PROJETO — o repositório é dele, e todos os serviços do\n"
          "projeto publicam do mesmo. Sem opções, vale a referência da origem e a pasta\n"
          "que o serviço declarou. As opções só AJUSTAM essas duas coisas:\n"
          "\n"
          "  --ref NOME        branch, tag ou commit desta publicação (`--branch` é sinônimo);\n"
          "                    sem valor, a referência da origem do projeto\n"
          "  --subdir CAMINHO  a pasta que o serviço constrói dentro do repositório; a API\n"
          "                    grava essa pasta como a do serviço\n"
          "  --reason TEXTO    por que esta publicação está acontecendo\n"
          "  --timeout DURAÇÃO\n"
          "                    acompanha por no máximo esse tempo (90s, 10m, 1h); passado\n"
          "                    ele, sai com 1, e a publicação continua na plataforma\n"
          "  --detach          não acompanha; imprime o identificador da publicação e sai\n"
          "\n"
          "Não há `--repo` nem `--image`: o repositório é da origem do projeto\n"
          "(`tarv source set <projeto>`). Para publicar de outro repositório, crie\n"
          "outro projeto.\n"
          "\n"
          "O código de saída reflete o RESULTADO: 0 quando a publicação fica `ready`,\n"
          "1 quando ela falha. É o que permite encadear `tarv deploy … && …` num\n"
          "pipeline sem inspecionar a saída.",
      // The service comes first, whatever it looks like; a stray last word is taken for a flag
      // that lacks its value before its name is checked.
      .Subcomandos = {{.Posicionais = {{"serviço", Lista::Servicos}},
                       .Flags = {{.Nome = kRef, .Sinonimos = {"--branch"}, .ComValor = true},
                                 {.Nome = kSubdir, .ComValor = true},
                                 {.Nome = kReason, .ComValor = true},
                                 {.Nome = kTimeout, .ComValor = true, .Validar = validarTimeout},
                                 {.Nome = kDetach},
                                 {.Nome = "--json"},
                                 {.Nome = "--repo", .Recusar = recusarRepositorioNaPublicacao},
                                 {.Nome = "--image", .Recusar = recusarRepositorioNaPublicacao}},
                       .FaltaAntesDoNome = true,
                       .Escreve = true,
                       .Conferir = conferirDeploy,
                       .Rodar = executarDeploy}},
      .Json = true,
  };
}

}  // namespace tarv::cli
