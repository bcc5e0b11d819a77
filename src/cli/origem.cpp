/*
 * Describes the `source` command to the CLI: one registrar call carries the name, the summary, the
 * usage line and a long help text, and names naoDisponivel as the function to run.
 */
#include "cli/comandos.h"

namespace tarv::cli {

// The defaults the help mentions, `main` for --ref and `git` for --kind, are prose here; nothing
// in this function sets them. The same holds for the error code it quotes, which is text that must
// match what the API answers.
void registrarOrigem() {
  // Option descriptions start at column 21, and their continuation lines are padded with 21 spaces
  // to match. Count visible characters, not bytes, when editing: ENDEREÇO fills 8 columns but
  // takes 9 bytes in UTF-8.
  registrar({
      .Nome = "source",
      .Resumo = "de onde o projeto publica",
      .Uso = "source <get|set|disconnect> <projeto> [opções] [--json]",
      .Detalhe =
          "  get <projeto>         mostra a origem, ou diz que não há\n"
          "  set <projeto>         configura ou troca a origem\n"
          "  disconnect <projeto>  desconecta\n"
          "\n"
          "A origem é do PROJETO. Todos os serviços dele publicam do mesmo repositório e\n"
          "diferem apenas na pasta que constroem (`services create --subdir`).\n"
          "Para publicar de outro repositório, crie outro projeto.\n"
          "\n"
          "Opções de set:\n"
          "  --provider NOME    github, gitlab ou bitbucket. Obrigatório quando o\n"
          "                     endereço não diz o host (`dono/repo`); quando diz, o host\n"
          "                     decide, e um provedor diferente dele é recusado\n"
          "  --repo ENDEREÇO    `dono/repo`, a URL completa ou o endereço SSH. GitHub e\n"
          "                     Bitbucket são `dono/repositório`; o GitLab aceita subgrupos\n"
          "                     (`grupo/subgrupo/projeto`). Guarda-se a forma canônica:\n"
          "                     sem host, sem `.git`, em minúsculas\n"
          "  --ref NOME         branch, tag ou commit; sem valor, `main`\n"
          "  --account NOME     a identidade da credencial no provedor — não o dono do\n"
          "                     repositório; opcional com token\n"
          "  --kind git|image   `image` publica uma imagem já construída; sem valor, `git`\n"
          "  --token            lê o token da ENTRADA PADRÃO\n"
          "\n"
          "O endereço é conferido pela API, com a mesma regra que a publicação usa: um\n"
          "host fora de GitHub, GitLab e Bitbucket é `SOURCE_PROVIDER_NOT_ALLOWED`; um\n"
          "endereço incompleto ou malformado volta com a frase do que falta.\n"
          "\n"
          "O token entra por stdin, nunca por argumento: o argumento inteiro fica no\n"
          "histórico do shell e na lista de processos, onde qualquer usuário local o lê.\n"
          "Sem token, a origem vale para repositório público.",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
