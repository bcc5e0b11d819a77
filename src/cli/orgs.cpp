/*
 * Describes the `orgs` command to the CLI, with its three subcommands explained in the help text
 * and naoDisponivel as the function to run.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarOrgs() {
  // Uso names the subcommands again, so adding or renaming one means changing both Uso and
  // Detalhe.
  registrar({
      .Nome = "orgs",
      .Resumo = "lista as organizações e escolhe a que fica em escopo",
      .Uso = "orgs <list|use|current> [id] [--json]",
      .Detalhe = "  list      as organizações de que você participa, com o seu papel\n"
                 "  use <id>  fixa a organização em escopo para os próximos comandos\n"
                 "  current   qual está em escopo agora\n"
                 "\n"
                 "Toda chamada da API carrega o escopo de tenant. A única que não carrega é a\n"
                 "listagem — ela responde justamente \"de quais organizações eu faço parte?\", e\n"
                 "exigir escopo nela seria exigir a resposta como pergunta.",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
