/*
 * Adds the `users` command to the command table. The entry is data alone: one call to `registrar`
 * hands over the name, the summary, the usage line and the long help. The manual generator prints
 * the name, summary and usage on the command's page, and takes the body from the help printer, so
 * a change of wording here also changes that page.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarUsuarios() {
  // Designated initializers must follow the order in which the struct declares its fields, and a
  // field not named here keeps its default. Adjacent literals join with nothing between them, so
  // each help line carries its own \n. The columns are aligned with spaces, which the manual page
  // keeps because it sets help text in no-fill mode. Completion reads declared fields, not this
  // prose.
  registrar({
      .Nome = "users",
      .Resumo = "as pessoas do realm da organização, e o acesso de cada uma",
      .Uso = "users <list|search|get|create|resend-password-setup> [argumentos] [--json]",
      .Detalhe =
          "  list                      as pessoas do realm, com o acesso de cada uma ao Tarv\n"
          "  search <termo>            procura por nome, e-mail ou nome de usuário\n"
          "  get <id>                  uma pessoa: estado no realm e acesso aqui\n"
          "  create                    cria a pessoa no realm e concede o acesso\n"
          "  resend-password-setup <id>\n"
          "                            pede de novo ao provedor o e-mail de definição de senha\n"
          "\n"
          "Opções de list e search:\n"
          "  --first N                 quantos pular (paginação no provedor)\n"
          "  --max N                   quantos por página (1 a 100; padrão 20)\n"
          "\n"
          "Opções de create:\n"
          "  --email ENDERECO          obrigatório\n"
          "  --first-name NOME         obrigatório\n"
          "  --last-name SOBRENOME     obrigatório\n"
          "  --username USUARIO        sem ele, o usuário é o e-mail\n"
          "  --role PAPEL              admin, operator ou member (obrigatório)\n"
          "  --project ID              um Space; repita para mais de um. Obrigatório para member\n"
          "\n"
          "A conta nasce SEM senha. O provedor de identidade envia à pessoa o e-mail\n"
          "oficial com o link para defini-la; o Tarv envia outro, que só avisa do acesso.\n"
          "Nenhum dos dois carrega senha. Repetir o mesmo create com --idempotency-key\n"
          "retoma o que faltou em vez de criar outra conta.\n"
          "\n"
          "Se já existe alguém com esse e-mail no realm, nada é criado: a resposta mostra\n"
          "a pessoa, e o caminho é `tarv access grant <id>`.\n"
          "\n"
          "O reenvio do e-mail de senha só vale para quem o Tarv criou nesta organização e\n"
          "ainda não definiu a senha. Conceder acesso nunca redefine a senha de ninguém.",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
