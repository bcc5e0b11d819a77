/*
 * Registers the `releases` command with its summary, usage and help; running it goes to the
 * `naoDisponivel` handler, so this is description alone.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarReleases() {
  registrar({
      .Nome = "releases",
      .Resumo = "o histórico imutável de ativações de um serviço",
      .Uso = "releases <serviço|--get id> [--json]",
      .Detalhe = "O histórico é append-only: uma release é um FATO, e o que ela diz nunca muda\n"
                 "depois de gravado — nem quando ela deixa de ser a ativa.",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
