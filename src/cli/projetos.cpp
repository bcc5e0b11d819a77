/*
 * Describes the `projects` command to the CLI in one registrar call, with help for its four
 * subcommands and naoDisponivel as the function to run.
 */
#include "cli/comandos.h"

namespace tarv::cli {

// Most of this function is user-facing text that makes promises: that --yes is obligatory when the
// input is not a terminal, and that deletion exits with 0 on completion and 1 on failure. Scripts
// may rely on such statements, so treat a change of wording there as a change of contract.
void registrarProjetos() {
  // Two alignments live in one string: subcommand descriptions start at column 17 and option
  // descriptions at column 25, each with continuation lines padded to the same column. A longer
  // option name means shifting its whole block.
  registrar({
      .Nome = "projects",
      .Resumo = "lista, cria e exclui projetos",
      .Uso = "projects <list|create|get|delete> [nome|id] [--json]",
      .Detalhe =
          "  list           os projetos da organização em escopo\n"
          "  create <nome>  cria um projeto; o ambiente `production` nasce junto\n"
          "  get <id>       o projeto e os ambientes dele\n"
          "  delete <id>    exclui o projeto e acompanha até o fim\n"
          "\n"
          "Criar um projeto é síncrono: é registro no control plane, não trabalho de\n"
          "worker. O ambiente `production` nasce na MESMA transação e vem embutido na\n"
          "resposta — é o que garante que não existe projeto sem lugar onde publicar.\n"
          "\n"
          "Opções de create:\n"
          "  --display-name TEXTO   nome de exibição\n"
          "  --description TEXTO    descrição\n"
          "  --hostname LABEL       o endereço público escolhido; é intenção, não reserva\n"
          "\n"
          "Opções de delete:\n"
          "  --reason TEXTO         por que o projeto está sendo excluído; vai para a auditoria\n"
          "  --yes                  não pede confirmação — obrigatório quando a entrada não\n"
          "                         é um terminal\n"
          "  --detach               não acompanha; imprime a operação e sai\n"
          "\n"
          "Excluir encerra ambientes e serviços, revoga a origem e destrói a credencial\n"
          "dela e remove as cargas. O endereço público deixa de servir o projeto e\n"
          "permanece reservado à sua organização: nenhuma outra organização pode usá-lo,\n"
          "um projeto novo seu pode. Links, callbacks e webhooks que apontam para ele\n"
          "deixam de responder. O HISTÓRICO fica: auditoria, operações e\n"
          "publicações passadas. Sem `--yes`, a CLI pede o NOME do projeto,\n"
          "digitado. A exclusão é assíncrona, e o código de saída reflete o RESULTADO:\n"
          "0 quando ela termina, 1 quando falha — repetir o comando tenta de novo.",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
