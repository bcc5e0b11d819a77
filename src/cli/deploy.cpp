/*
 * Registers the `deploy` command's entry: its name, summary, usage line and long help, with
 * `naoDisponivel` as the function to execute. The options appear here as help text only.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarDeploy() {
  // The help printers in despacho.cpp shape these strings. "tarv " is put before `Uso`, which
  // therefore starts with the command's own name. `Detalhe` is printed with the line breaks
  // written here, less any trailing ones, so its lines must be wrapped by hand. In the general
  // list the name is padded to 12 columns: "deploy" gets 6 spaces, then one more before `Resumo`.
  registrar({
      .Nome = "deploy",
      .Resumo = "publica um serviço e acompanha até o fim",
      .Uso = "deploy <serviço> [--ref NOME] [--subdir CAMINHO] [--detach] [--json]",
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
          "  --detach          não acompanha; imprime o identificador da publicação e sai\n"
          "\n"
          "Não há `--repo` nem `--image`: o repositório é da origem do projeto\n"
          "(`tarv source set <projeto>`). Para publicar de outro repositório, crie\n"
          "outro projeto.\n"
          "\n"
          "O código de saída reflete o RESULTADO: 0 quando a publicação fica `ready`,\n"
          "1 quando ela falha. É o que permite encadear `tarv deploy … && …` num\n"
          "pipeline sem inspecionar a saída.",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
