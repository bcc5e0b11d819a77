/*
 * Hands registrar the description of the `auth` command, with help that explains where a
 * credential may come from and how it is stored. The precedence it promises for TARV_TOKEN is the
 * one origemDaCredencial follows when it names the credential in use, and what it says of logout
 * corresponds to the steps of authLogout. A change to either behaviour has to be carried into this
 * text by hand.
 */
#include "cli/comandos.h"

namespace tarv::cli {

void registrarAuth() {
  // The adjacent literals of .Detalhe are joined into a single string, so a line that loses its
  // newline escape runs into the next one. The quotes around $TOKEN are escaped for C++ only; the
  // user sees them plain in the shell example.
  registrar({
      .Nome = "auth",
      .Resumo = "guarda a credencial e prova que ela funciona",
      .Uso = "auth <login|status|logout> [--email E-MAIL] [--api URL] [--token]",
      .Detalhe =
          "  login    pergunta o seu e-mail, abre a aprovação no navegador e guarda a sessão\n"
          "  status   chama a API e diz quem você é, ou por que não é ninguém\n"
          "  logout   encerra a sessão no provedor e apaga o que está guardado\n"
          "\n"
          "    tarv auth login\n"
          "    tarv auth login --email maria@empresa.example\n"
          "\n"
          "Só isso. Você não precisa saber realm, issuer, client OIDC nem qualquer\n"
          "configuração do provedor: o Tarv descobre para onde mandar o seu login a partir\n"
          "do e-mail, com a mesma regra que o console usa. O endereço da instalação oficial\n"
          "já vem no binário — `--api` existe para quem opera outra.\n"
          "\n"
          "O e-mail serve para descobrir o destino e preencher a tela de login. Ele não\n"
          "autentica nada: quem autentica é o provedor, no navegador, com o MFA e as\n"
          "políticas dele inteiras.\n"
          "\n"
          "O terminal mostra um link e um código curto; você confere o código na tela do\n"
          "provedor e aprova. A sessão fica guardada num arquivo de modo 0600 cujo conteúdo\n"
          "é CIFRADO com uma chave de 32 bytes no chaveiro do sistema. Onde não há chaveiro\n"
          "— contêiner, CI, Linux sem `secret-tool` — sobra o arquivo 0600 em claro, e\n"
          "`tarv auth status` diz qual dos dois está valendo. A sessão renova sozinha.\n"
          "\n"
          "`--token` mantém o caminho antigo, para um token de serviço colado: ele é lido\n"
          "da entrada padrão, nunca de argumento — o argumento inteiro fica no histórico\n"
          "do shell e na lista de processos da máquina.\n"
          "\n"
          "    echo \"$TOKEN\" | tarv auth login --token\n"
          "\n"
          "A variável `TARV_TOKEN` tem precedência sobre tudo e NÃO é gravada. Ela é o\n"
          "modo de CI: um pipeline que gravasse a credencial a deixaria no disco do\n"
          "runner, onde ela sobrevive ao job.",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
