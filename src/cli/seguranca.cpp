/*
 * Registers the `security` command: its name, summary, usage and a long help that sets out the
 * outcomes of an image analysis and the options of the list. Running it goes to `naoDisponivel`;
 * the options and exit codes are here only as text.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarSeguranca() {
  // The adjacent literals of the help are joined into one string, so each shown line needs its own
  // `\n`. The columns are aligned by spaces inside the literals: a longer left-hand text means
  // realigning its neighbours.
  registrar({
      .Nome = "security",
      .Resumo = "a análise de vulnerabilidades da imagem que está no ar",
      .Uso = "security <serviço> [--findings] [--severity NÍVEL] [--limit N] [--json]",
      .Detalhe =
          "  security <serviço>             o resumo da análise do digest que está executando\n"
          "  security <serviço> --findings  a lista de vulnerabilidades encontradas\n"
          "\n"
          "A análise é sempre do DIGEST publicado, nunca de uma tag: tag é apelido, e\n"
          "apelido muda. O que se lê aqui descreve exatamente os bytes que estão rodando.\n"
          "\n"
          "Três respostas diferentes, que este comando nunca mistura:\n"
          "\n"
          "  análise concluída, nada encontrado   sai 0, e diz \"nenhuma vulnerabilidade\n"
          "                                       encontrada NESTA análise\"\n"
          "  análise concluída, com achados       sai 0, e mostra as contagens\n"
          "  análise não concluiu                 sai 3, e diz por quê\n"
          "\n"
          "Contagem zero com análise que não concluiu NÃO é imagem sem vulnerabilidade —\n"
          "é ausência de informação.\n"
          "\n"
          "Opções de --findings:\n"
          "  --severity NÍVEL   critical, high, medium, low ou unknown\n"
          "  --limit N          quantos por página (1 a 200; padrão 50)\n"
          "  --cursor MARCADOR  continua da página anterior",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
