/*
 * Describes the `logs` command to the CLI in a single registrar call, giving its help text and
 * naoDisponivel as the function to run.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarLogs() {
  // The adjacent literals of Detalhe join into one string, so each help line except the last has
  // to carry its own newline.
  registrar({
      .Nome = "logs",
      .Resumo = "acompanha a saída de uma publicação ou da aplicação",
      .Uso = "logs <deployment|--project ID> [--build] [--follow] [--json]",
      .Detalhe =
          "Três origens, e a CLI não as confunde:\n"
          "\n"
          "  narrativa    o que a PLATAFORMA registrou publicando (padrão)\n"
          "  --build      o que o CONSTRUTOR produziu montando a imagem\n"
          "  --project    o que a APLICAÇÃO escreveu em stdout/stderr\n"
          "\n"
          "A terceira é a que mais causa confusão: \"a plataforma disse que está no ar\" e\n"
          "\"a aplicação disse que não conectou no banco\" são frases de autores diferentes.\n"
          "\n"
          "  --follow   acompanha ao vivo, por SSE, até a publicação terminar\n"
          "  --since ID retoma de um evento específico (o `id` da linha anterior)",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
