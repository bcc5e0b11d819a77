/*
 * Registers the `services` command, whose help covers its subcommands `list`, `create` and `get`
 * and the options of the first two. Running it goes to `naoDisponivel`, so the subcommands are
 * described here but not told apart by code.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarServicos() {
  // Designated initializers must follow the order in which the struct declares its fields; moving
  // one of these lines can stop the build. Inside the help, the backquotes are plain characters of
  // the text shown to the user.
  registrar({
      .Nome = "services",
      .Resumo = "lista e cria serviços",
      .Uso = "services <list|create|get> [nome|id] [--json]",
      .Detalhe = "  list           os serviços da organização, ou de um ambiente\n"
                 "  create <nome>  cria um serviço no ambiente informado\n"
                 "  get <id>       o serviço, com a configuração declarada e o que está no ar\n"
                 "\n"
                 "Criar um serviço grava INTENÇÃO, não publica nada. A publicação é\n"
                 "`tarv deploy`, e é ela que devolve uma operação para acompanhar.\n"
                 "\n"
                 "Opções de list:\n"
                 "  --env ID               recorta por ambiente\n"
                 "\n"
                 "Opções de create:\n"
                 "  --env ID               ambiente que recebe o serviço (obrigatório)\n"
                 "  --type TIPO            web, private_service, worker ou scheduled_job\n"
                 "  --subdir CAMINHO       a pasta que ESTE serviço constrói dentro do\n"
                 "                         repositório do projeto (`source_path`)\n"
                 "\n"
                 "O repositório é do PROJETO, e todos os serviços dele publicam do mesmo.\n"
                 "Configure em `tarv source set <projeto>`. Para publicar de outro\n"
                 "repositório, crie outro projeto.",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
