/*
 * Hands registrar the description of the `environments` command, whose long help carries rules a
 * reader would otherwise have to discover by trying. Creation is synchronous yet starts in
 * `provisioning`, preview environments come from pull requests, and a route counts as `active`
 * only with `public_edge` verification. These are statements to the user, and no code here
 * enforces them.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarAmbientes() {
  // No Subcomandos are set in this entry. When alvoDaCompletacao finds that list empty it offers
  // nothing, so an environment id is completed only if the entry in the table declares the
  // subcommand and what its positional argument names.
  registrar({
      .Nome = "environments",
      .Resumo = "lista, cria e detalha ambientes",
      .Uso = "environments <list|create|get|route> [id] [--json]",
      .Detalhe = "  list <projeto>   os ambientes do projeto\n"
                 "  create <nome>    cria um ambiente no projeto informado\n"
                 "  get <id>         o ambiente: tipo, região, provisionamento, serviços\n"
                 "  route <id>       o mundo alcança este ambiente? com a evidência\n"
                 "\n"
                 "O ambiente é a fronteira de isolamento: namespace, quota, limites e políticas\n"
                 "de rede próprios. Nada disso é configurável.\n"
                 "\n"
                 "Opções de create:\n"
                 "  --project ID           o projeto que recebe o ambiente (obrigatório)\n"
                 "  --kind TIPO            development, staging ou production\n"
                 "\n"
                 "Criar é síncrono: é registro no control plane, não trabalho de worker. O\n"
                 "estado nasce `provisioning` porque ninguém materializou o namespace ainda.\n"
                 "\n"
                 "O ambiente de PREVIEW não se cria por aqui: ele nasce de um pull request na\n"
                 "origem do projeto, e um criado à mão pareceria preview sem estar ligado a\n"
                 "nenhum PR.\n"
                 "\n"
                 "`route` responde três coisas separadas de propósito: o ENDEREÇO, que vem da\n"
                 "reserva e nunca é composto pelo cliente; o ESTADO, que é o que a plataforma\n"
                 "sabe; e a EVIDÊNCIA, que é até onde ela sabe. O estado só chega a `active`\n"
                 "com verificação `public_edge` — tráfego externo medido. Enquanto isso, a\n"
                 "rota é `pending_edge`, e anunciá-la como ativa prometeria o que ninguém\n"
                 "mediu.\n"
                 "\n"
                 "Não existe `delete`: o servidor não serve a exclusão de ambiente.",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
