// `tarv source`: a project's source repository (get, set with its access token, disconnect).
#include <algorithm>
#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida.h"
#include "cli/sem_eco.h"
#include "cli/texto.h"
#include "tarv/texto_ascii.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kAccount{"--account"};
constexpr Opcao kKind{"--kind"};
constexpr Opcao kProvider{"--provider"};
constexpr Opcao kRef{"--ref"};
constexpr Opcao kRepo{"--repo"};
constexpr Opcao kToken{"--token"};

}  // namespace

namespace {

// Trims first and then lowers the case, so " GitHub " becomes "github".
std::string nomeDoProvedor(std::string_view valor) {
  return minusculasASCII(apararEspacosUnicode(valor));
}

// The token comes from standard input only: as an argument it would stay in the shell history
// and in the process list. At a terminal it is not echoed either.
Resultado<std::string> lerToken(Execucao& run) {
  // Declared outside the block so that the line read outlives the echo guard, whose scope ends
  // right after the reading and before any error is returned.
  Linha linha;
  {
    // Off before the prompt shows: a token pasted as soon as it appears is not echoed either.
    EcoDesligado semEco(run);
    *run.SaidaDeErro << "cole o token e pressione Enter:\n";
    // The next call waits for input. Without the flush, a buffered stream could hold the prompt
    // back while the program is already waiting for the token.
    run.SaidaDeErro->flush();
    linha = run.LerLinha();
  }
  // Text wins over an error: a line that brought characters is accepted even when `erro` is also
  // set. The error matters just when nothing was read, and it is then wrapped so the cause stays
  // in the message.
  if (linha.texto.empty() && linha.erro)
    return falha(Erro::embrulhar(*linha.erro, "nenhum token na entrada: "));
  if (linha.texto.empty()) return falha("nenhum token na entrada");
  // The text is a member of `linha`, not a local variable of its own, so returning it without the
  // move would copy the token.
  return std::move(linha.texto);
}

Resultado<tarv::ProjectSourceInput> montarOrigem(Execucao& run, const Lidos& lidos) {
  tarv::ProjectSourceInput corpo;
  corpo.Repository = lidos.valor(kRepo).value_or("");
  if (auto provedor = lidos.valor(kProvider)) corpo.Provider = nomeDoProvedor(*provedor);
  if (auto ref = lidos.valor(kRef)) corpo.Ref = std::move(*ref);
  if (auto conta = lidos.valor(kAccount)) corpo.Account = std::move(*conta);
  if (auto tipo = lidos.valor(kKind)) corpo.Kind = std::move(*tipo);
  if (lidos.tem(kToken)) {
    TRY(token, lerToken(run));
    corpo.Credential = std::move(token);
  }
  return corpo;
}

// Prints a source for a person. Both get and set end here, so a change in these lines shows in
// both.
void mostrarOrigem(Execucao& run, const tarv::ProjectSource& origem) {
  std::ostream& saida = *run.Saida;
  // An unconfigured project is an answer, not a failure, so the sentence goes to standard output.
  // The fields below are not looked at in that case.
  if (!origem.Configured) {
    saida << "este projeto ainda não tem origem configurada\n"
             "      Configure com `tarv source set <projeto> --provider github --repo "
             "dono/repo`.\n";
    return;
  }
  saida << "provedor:      " << textoOuTraco(origem.Provider) << '\n';
  saida << "repositório:   " << textoOuTraco(origem.Repository) << '\n';
  saida << "referência:    " << textoOuTraco(origem.Ref) << '\n';
  // An absent account and an empty one are treated alike: the line is omitted instead of showing a
  // dash as the fields above may do.
  if (origem.Account && !origem.Account->empty())
    saida << "conta:         " << inerte(*origem.Account) << '\n';
  // A missing `Authenticated` counts as false, so it is shown as "não (repositório público)".
  saida << "autenticada:   "
        << (origem.Authenticated.value_or(false) ? "sim" : "não (repositório público)") << '\n';
}

// The action and the project come before anything else is looked at, whatever the action.
Resultado<void> acaoEProjeto(const Args& palavras) {
  // Counts the words without judging them: `source get` alone has one and is refused with the
  // usage, while `source get loja` has two and goes on.
  if (palavras.size() < 2)
    return usoInvalido("informe a ação e o projeto: source <get|set|disconnect> <projeto>");
  return {};
}

Resultado<void> conferirSet(const Execucao&, const Lidos& lidos) {
  if (vazioOuEspacos(lidos.valor(kRepo).value_or("")))
    return usoInvalido("--repo é obrigatório: é ele que diz de onde o projeto publica");
  return {};
}

Resultado<void> rodarGet(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  TRY(origem, api.Cliente.GetProjectSource(ctx, lidos.Posicionais[0], {api.Organizacao}));
  if (lidos.Json) return emitirJSON(*run.Saida, origem);
  mostrarOrigem(run, origem);
  return {};
}

Resultado<void> rodarSet(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  TRY(corpo, montarOrigem(run, lidos));
  TRY(origem, api.Cliente.SetProjectSource(ctx, lidos.Posicionais[0], corpo, {api.Organizacao}));
  if (lidos.Json) return emitirJSON(*run.Saida, origem);
  mostrarOrigem(run, origem);
  return {};
}

Resultado<void> rodarDisconnect(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  TRYV(api.Cliente.DisconnectProjectSource(ctx, lidos.Posicionais[0], {api.Organizacao}));
  // A sentence even with --json: the answer carries nothing a script could use.
  *run.Saida << "origem desconectada; nenhuma publicação nova até configurar outra\n";
  return {};
}

}  // namespace

Comando comandoOrigem() {
  return {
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
      // get and disconnect ignore the words after the project.
      .Subcomandos =
          {{.Nome = "get",
            .Posicionais = {{"projeto", Lista::Projetos}},
            .Flags = {{.Nome = "--json"}},
            .Leitura = Ordem::SoPosicionais,
            .Rodar = rodarGet},
           {.Nome = "set",
            .Posicionais = {{"projeto", Lista::Projetos}},
            .Flags = {{.Nome = kProvider,
                       .ComValor = true,
                       .Palavras = {"github", "gitlab", "bitbucket"}},
                      {.Nome = kRepo, .ComValor = true},
                      {.Nome = kRef, .ComValor = true},
                      {.Nome = kAccount, .ComValor = true},
                      {.Nome = kKind, .ComValor = true, .Palavras = {"git", "image"}},
                      // A token typed after the flag would reach the screen if named in a
                      // message.
                      {.Nome = kToken,
                       .ValorRecusado =
                           "o token não entra por argumento: ele ficaria no histórico do shell e "
                           "na lista de processos.\n"
                           "      Use `--token` e mande o token pela entrada padrão."},
                      {.Nome = "--json"}},
            .Escreve = true,
            .Conferir = conferirSet,
            .Rodar = rodarSet},
           {.Nome = "disconnect",
            .Posicionais = {{"projeto", Lista::Projetos}},
            .Leitura = Ordem::SoPosicionais,
            .Escreve = true,
            .Rodar = rodarDisconnect}},
      .Json = true,
      .Preverificar = acaoEProjeto,
      .SubcomandoDesconhecido = "ação desconhecida: %q — use get, set ou disconnect",
  };
}

}  // namespace tarv::cli
