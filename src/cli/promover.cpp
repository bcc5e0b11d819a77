/*
 * Describes two related commands to the CLI, `artifacts` and `promote`, each through its own
 * registrar call and each with naoDisponivel as the function to run.
 */
#include "cli/comandos.h"

namespace tarv::cli {

// The two entries sit together because their help texts lean on each other: the first presents the
// artifact and its digest as what can be promoted, and the second takes an artifact through
// --artifact. A change to that vocabulary has to be made in both.
void registrarPromover() {
  registrar({
      .Nome = "artifacts",
      .Resumo = "as versões já construídas de um serviço, com o digest de cada uma",
      .Uso = "artifacts <serviço> [--json]",
      .Detalhe =
          "Lista o que pode ser promovido: cada release do serviço com o artefato e o\n"
          "digest que ela colocou no ar.\n"
          "\n"
          "O artefato é a unidade de promoção. O digest é a identidade REAL da imagem —\n"
          "uma tag é um ponteiro que alguém pode mover, e por isso a plataforma nunca a usa\n"
          "para decidir o que executar.",
      .Executar = naoDisponivel,
  });
  // Uso is split into two literals that the compiler joins, so the space after `[--detach]` is
  // needed; without it the usage line would read `[--detach][--json]`. The identifiers in the
  // examples are cut short with dots and only show the shape of a call.
  registrar({
      .Nome = "promote",
      .Resumo = "sobe num serviço a versão já construída e verificada de outro",
      .Uso = "promote <serviço> [--from <serviço>] [--release <id>] [--artifact <id>] [--detach] "
             "[--json]",
      .Detalhe =
          "Promover NÃO reconstrói. O digest que sobe é exatamente o que já foi\n"
          "construído, verificado e testado no outro ambiente — não \"o mesmo commit\n"
          "compilado de novo\", que produziria outra imagem.\n"
          "\n"
          "  --from <serviço>    de onde vem a versão; sem isto, use --artifact ou --release\n"
          "  --release <id>      uma release específica da origem; sem isto, a ativa\n"
          "  --artifact <id>     o artefato direto, quando você já o tem em mãos\n"
          "  --detach            não acompanha; imprime o identificador e sai\n"
          "\n"
          "A versão precisa ter sido publicada por algum serviço do MESMO projeto.\n"
          "Promover é justamente mover entre ambientes — o serviço de `development` e o\n"
          "de `production` são diferentes —, e por isso a fronteira é o projeto, e não o\n"
          "serviço.\n"
          "\n"
          "A configuração NÃO viaja junto. A mesma imagem sobe com a escala, as variáveis\n"
          "e os secrets do ambiente que a recebe: é isso que permite promover sem revisar\n"
          "a configuração de destino.\n"
          "\n"
          "Exemplos:\n"
          "\n"
          "    tarv promote svc_prod --from svc_staging\n"
          "    tarv promote svc_prod --artifact art_01J8...\n"
          "    tarv promote svc_prod --from svc_staging --release rel_01J8...",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
