// `tarv projects`: list, create and get, and the declaration of every subcommand (deletion
// itself is in projects_delete.cpp).
#include <ostream>

#include "cli/cache_de_nomes.h"
#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/comandos/projects.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida.h"
#include "cli/seguimento.h"
#include "cli/tempo.h"
#include "cli/texto.h"

namespace tarv::cli {

// Carries out the project subcommands with a client and an organization option that
// executarProjects obtains once and hands to each path. Listing, creating and detailing live here
// and print JSON or text, with results on standard output and notices on the error stream;
// deletion is passed on to excluirProjeto. The results of create and delete go through
// esquecendoNomes together with the lists of names they affect. The deletion labels are shared by
// the table and the detail view, where an empty label means there is nothing to add.
std::string situacaoDoProjeto(std::string_view lifecycleState) {
  if (lifecycleState == "deleting") return "excluindo";
  if (lifecycleState == "deletion_failed") return "a exclusão falhou";
  if (lifecycleState == "deletion_requested") return "exclusão pedida";
  return "";
}

namespace {

Resultado<void> listarProjetos(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                               const tarv::CallOption& org, bool json) {
  TRY(resposta, cliente.ListProjects(ctx, {org}));
  const auto& projetos = resposta.Items;
  if (json) return emitirJSON(*run.Saida, projetos);
  if (projetos.empty()) {
    *run.SaidaDeErro << "nenhum projeto ainda. Rode `tarv projects create <nome>`.\n";
    return {};
  }
  std::vector<std::vector<std::string>> linhas;
  for (const auto& p : projetos) {
    std::string nome = inerte(p.Name);
    if (const std::string rotulo = situacaoDoProjeto(p.LifecycleState); !rotulo.empty())
      nome += " (" + rotulo + ")";
    linhas.push_back(
        {inerte(p.ID), nome, std::to_string(p.EnvironmentCount), quando(run, p.CreatedAt)});
  }
  tabela(run, {identificador("ID"), "NOME", "AMBIENTES", "CRIADO"}, linhas);
  return {};
}

Resultado<void> criarProjeto(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                             const tarv::CallOption& org, const Lidos& lidos) {
  tarv::ProjectCreate corpo;
  corpo.Name = lidos.Posicionais[0];
  corpo.DisplayName = lidos.valor(kDisplayName);
  corpo.Description = lidos.valor(kDescription);
  corpo.HostnameLabel = lidos.valor(kHostname);
  const tarv::Opcoes opcoes = comIdempotencia(org);
  TRY(projeto, cliente.CreateProject(ctx, corpo, opcoes));
  if (lidos.Json) return emitirJSON(*run.Saida, projeto);
  *run.Saida << inerte(projeto.ID) << '\n';
  run.Saida->flush();
  *run.SaidaDeErro << "projeto " << citar(projeto.Name) << " criado.\n";
  for (const auto& e : projeto.Environments)
    *run.SaidaDeErro << "  ambiente " << inerte(e.Name) << " (" << inerte(e.ID) << ") — "
                     << texto(e.DisplayStatus) << '\n';
  return {};
}

Resultado<void> detalharProjeto(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                                const tarv::CallOption& org, const Lidos& lidos) {
  TRY(projeto, cliente.GetProject(ctx, lidos.Posicionais[0], {org}));
  if (lidos.Json) return emitirJSON(*run.Saida, projeto);
  *run.Saida << inerte(projeto.ID) << "  " << inerte(projeto.Name) << '\n';
  if (const std::string rotulo = situacaoDoProjeto(projeto.LifecycleState); !rotulo.empty())
    *run.Saida << "situação: " << rotulo << " (operação "
               << textoOuTraco(projeto.DeletionOperationID) << ")\n";
  if (projeto.Environments.empty()) return {};
  std::vector<std::vector<Celula>> linhas;
  for (const auto& e : projeto.Environments)
    linhas.push_back({inerte(e.ID), inerte(e.Name), inerte(e.Kind),
                      estado(texto(e.DisplayStatus), e.Status),
                      std::to_string(e.ServiceCount.value_or(0))});
  *run.Saida << '\n';
  tabela(run, {identificador("AMBIENTE"), "NOME", "TIPO", "ESTADO", "SERVIÇOS"}, linhas);
  return {};
}

// Deletion names its project before its flags are read: a flag in its place is no project.
Resultado<void> projetoAntesDasFlags(const Args& palavras) {
  // Set as Preverificar, it looks at the words as typed, where the first is the subcommand. Every
  // other subcommand, and a call with no words, passes untouched.
  if (palavras.empty() || palavras[0] != "delete") return {};
  // In `tarv projects delete --yes loja` the word after delete is "--yes", so this is a usage
  // error even though a project follows it.
  if (palavras.size() < 2 || palavras[1].starts_with("-"))
    return usoInvalido("diga qual projeto: `tarv projects delete <projeto>`");
  return {};
}

Resultado<void> conferirCreate(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty()) return usoInvalido("diga o nome: `tarv projects create <nome>`");
  return {};
}

Resultado<void> conferirGet(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty()) return usoInvalido("diga qual projeto: `tarv projects get <id>`");
  return {};
}

Resultado<void> rodarList(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return listarProjetos(ctx, run, api.Cliente, api.Organizacao, lidos.Json);
}

Resultado<void> rodarCreate(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return esquecendoNomes(run.Variaveis, run.Perfil,
                         criarProjeto(ctx, run, api.Cliente, api.Organizacao, lidos),
                         {Lista::Projetos, Lista::Ambientes});
}

Resultado<void> rodarGet(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return detalharProjeto(ctx, run, api.Cliente, api.Organizacao, lidos);
}

Resultado<void> rodarDelete(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return esquecendoNomes(run.Variaveis, run.Perfil,
                         excluirProjeto(ctx, run, api.Cliente, api.Organizacao, lidos),
                         {Lista::Projetos, Lista::Ambientes, Lista::Servicos, Lista::Implantacoes,
                          Lista::Releases, Lista::Artefatos});
}

}  // namespace

Comando comandoProjetos() {
  return {
      .Nome = "projects",
      .Resumo = "lista, cria e exclui projetos",
      .Uso = "projects <list|create|get|delete> [nome|id] [--json]",
      .Detalhe =
          "  list           os projetos da organização em escopo\n"
          "  create <nome>  cria um projeto; o ambiente `production` nasce junto\n"
          "  get <id>       o projeto e os ambientes dele\n"
          "  delete <id>    exclui o projeto e acompanha até o fim\n"
          "\n"
          "Criar um projeto é síncrono: é registro no control plane, não trabalho de\n"
          "worker. O ambiente `production` nasce na MESMA transação e vem embutido na\n"
          "resposta — é o que garante que não existe projeto sem lugar onde publicar.\n"
          "\n"
          "Opções de create:\n"
          "  --display-name TEXTO   nome de exibição\n"
          "  --description TEXTO    descrição\n"
          "  --hostname LABEL       o endereço público escolhido; é intenção, não reserva\n"
          "\n"
          "Opções de delete:\n"
          "  --reason TEXTO         por que o projeto está sendo excluído; vai para a auditoria\n"
          "  --yes                  não pede confirmação — obrigatório quando a entrada não\n"
          "                         é um terminal\n"
          "  --detach               não acompanha; imprime a operação e sai\n"
          "  --timeout DURAÇÃO      acompanha por no máximo esse tempo (90s, 10m, 1h);\n"
          "                         passado ele, sai com 1, e a exclusão continua na\n"
          "                         plataforma\n"
          "\n"
          "Excluir encerra ambientes e serviços, revoga a origem e destrói a credencial\n"
          "dela e remove as cargas. O endereço público deixa de servir o projeto e\n"
          "permanece reservado à sua organização: nenhuma outra organização pode usá-lo,\n"
          "um projeto novo seu pode. Links, callbacks e webhooks que apontam para ele\n"
          "deixam de responder. O HISTÓRICO fica: auditoria, operações e\n"
          "publicações passadas. Sem `--yes`, a CLI pede o NOME do projeto,\n"
          "digitado. A exclusão é assíncrona, e o código de saída reflete o RESULTADO:\n"
          "0 quando ela termina, 1 quando falha — repetir o comando tenta de novo.",
      // list and get ignore the words after their argument.
      .Subcomandos = {{.Nome = "list",
                       .Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Rodar = rodarList},
                      {.Nome = "create",
                       .Posicionais = {{"nome"}},
                       .Flags = {{.Nome = kDisplayName, .ComValor = true},
                                 {.Nome = kDescription, .ComValor = true},
                                 {.Nome = kHostname, .ComValor = true},
                                 {.Nome = "--json"}},
                       .Escreve = true,
                       .Conferir = conferirCreate,
                       .Rodar = rodarCreate},
                      {.Nome = "get",
                       .Posicionais = {{"id", Lista::Projetos}},
                       .Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Conferir = conferirGet,
                       .Rodar = rodarGet},
                      {.Nome = "delete",
                       .Posicionais = {{"projeto", Lista::Projetos}},
                       .Flags = {{.Nome = kReason,
                                  .ComValor = true,
                                  .SemValor = "--reason precisa de um texto"},
                                 {.Nome = kYes},
                                 {.Nome = kDetach},
                                 {.Nome = kTimeout, .ComValor = true, .Validar = validarTimeout},
                                 {.Nome = "--json"}},
                       .Escreve = true,
                       .Rodar = rodarDelete}},
      .Json = true,
      .Preverificar = projetoAntesDasFlags,
      .SubcomandoPadrao = "list",
  };
}

}  // namespace tarv::cli
