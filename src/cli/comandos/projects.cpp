// `tarv projects`: list, create and get (deletion is in excluir_projeto.cpp).
#include <ostream>

#include "cli/cache_de_nomes.h"
#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/comandos/projects.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida.h"
#include "cli/tempo.h"
#include "cli/texto.h"

namespace tarv::cli {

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
  tabela(*run.Saida, {"ID", "NOME", "AMBIENTES", "CRIADO"}, linhas);
  return {};
}

Resultado<void> criarProjeto(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                             const tarv::CallOption& org, const Args& args, bool json) {
  if (args.size() < 2) return usoInvalido("diga o nome: `tarv projects create <nome>`");
  tarv::ProjectCreate corpo;
  corpo.Name = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& flag = args[i];
    std::optional<std::string>* destino = nullptr;
    if (flag == "--display-name")
      destino = &corpo.DisplayName;
    else if (flag == "--description")
      destino = &corpo.Description;
    else if (flag == "--hostname")
      destino = &corpo.HostnameLabel;
    else
      return usoInvalido("argumento desconhecido: %q", {flag});
    if (i + 1 == args.size()) return usoInvalido("%s precisa de um valor", {flag});
    *destino = args[++i];
  }
  const tarv::Opcoes opcoes = comIdempotencia(org);
  TRY(projeto, cliente.CreateProject(ctx, corpo, opcoes));
  if (json) return emitirJSON(*run.Saida, projeto);
  *run.Saida << inerte(projeto.ID) << '\n';
  run.Saida->flush();
  *run.SaidaDeErro << "projeto " << citar(projeto.Name) << " criado.\n";
  for (const auto& e : projeto.Environments)
    *run.SaidaDeErro << "  ambiente " << inerte(e.Name) << " (" << inerte(e.ID) << ") — "
                     << texto(e.DisplayStatus) << '\n';
  return {};
}

Resultado<void> detalharProjeto(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                                const tarv::CallOption& org, const Args& args, bool json) {
  if (args.size() < 2) return usoInvalido("diga qual projeto: `tarv projects get <id>`");
  TRY(projeto, cliente.GetProject(ctx, args[1], {org}));
  if (json) return emitirJSON(*run.Saida, projeto);
  *run.Saida << inerte(projeto.ID) << "  " << inerte(projeto.Name) << '\n';
  if (const std::string rotulo = situacaoDoProjeto(projeto.LifecycleState); !rotulo.empty())
    *run.Saida << "situação: " << rotulo << " (operação "
               << textoOuTraco(projeto.DeletionOperationID) << ")\n";
  if (projeto.Environments.empty()) return {};
  std::vector<std::vector<std::string>> linhas;
  for (const auto& e : projeto.Environments)
    linhas.push_back({inerte(e.ID), inerte(e.Name), inerte(e.Kind), texto(e.DisplayStatus),
                      std::to_string(e.ServiceCount.value_or(0))});
  *run.Saida << '\n';
  tabela(*run.Saida, {"AMBIENTE", "NOME", "TIPO", "ESTADO", "SERVIÇOS"}, linhas);
  return {};
}

Resultado<void> executarProjects(const Contexto& ctx, Execucao& run, Args args) {
  auto [resto, json] = recortarFlagJSON(std::move(args));
  if (resto.empty()) resto.push_back("list");
  TRY(api, clienteComEscopo(ctx, run));
  const auto& [cliente, org, orgID] = api;
  const std::string& sub = resto[0];
  if (sub == "list") return listarProjetos(ctx, run, cliente, org, json);
  if (sub == "create")
    return esquecendoNomes(run.Variaveis, criarProjeto(ctx, run, cliente, org, resto, json),
                           {Lista::Projetos, Lista::Ambientes});
  if (sub == "get") return detalharProjeto(ctx, run, cliente, org, resto, json);
  if (sub == "delete")
    return esquecendoNomes(
        run.Variaveis,
        excluirProjeto(ctx, run, cliente, org, Args(resto.begin() + 1, resto.end()), json),
        {Lista::Projetos, Lista::Ambientes, Lista::Servicos, Lista::Implantacoes, Lista::Releases,
         Lista::Artefatos});
  return usoInvalido("subcomando desconhecido: %q", {sub});
}

}  // namespace

void registrarProjetos() {
  registrar({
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
      .Executar = executarProjects,
  });
}

}  // namespace tarv::cli
