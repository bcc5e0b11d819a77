/*
 * Describes the `access` command and hands the description to registrar in one call: name,
 * summary, usage line, long help and the function to run. The words get, grant, update, revoke and
 * resend-notification, and the flags that go with them, exist here only as help text.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarAcesso() {
  // Designated initializers have to follow the order in which the members are declared, so
  // swapping two of these fields stops the build.
  registrar({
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
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
