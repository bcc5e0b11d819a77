// `tarv services`: list, create and get a project's services.
#include <ostream>

#include "cli/cache_de_nomes.h"
#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida.h"
#include "cli/tempo.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

Resultado<void> listarServicos(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                               const Args& args, bool json) {
  tarv::Opcoes opcoes{api.Organizacao};
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (args[i] != "--env") return usoInvalido("argumento desconhecido: %q", {args[i]});
    if (i + 1 == args.size()) return usoInvalido("--env precisa do identificador do ambiente");
    opcoes.push_back(tarv::WithQuery("environment_id", args[i + 1]));
  }
  TRY(resposta, api.Cliente.ListServices(ctx, opcoes));
  const auto& servicos = resposta.Items;
  if (json) return emitirJSON(*run.Saida, servicos);
  if (servicos.empty()) {
    *run.SaidaDeErro << "nenhum serviço ainda. Rode `tarv services create <nome> --env <id>`.\n";
    return {};
  }
  std::vector<std::vector<std::string>> linhas;
  for (const auto& s : servicos)
    linhas.push_back({inerte(s.ID), inerte(s.Name), inerte(s.Type), ouVazio(s.DisplayStatus),
                      texto(s.URL), s.UnpublishedChanges ? "sim" : ""});
  tabela(*run.Saida, {"ID", "NOME", "TIPO", "ESTADO", "ENDEREÇO", "MUDANÇA PENDENTE"}, linhas);
  return {};
}

// The repository belongs to the project; these flags used to name one per service.
bool flagDeRepositorio(std::string_view flag) {
  return flag == "--repo" || flag == "--image" || flag == "--branch";
}

Resultado<void> criarServico(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                             const Args& args, bool json) {
  if (args.size() < 2) return usoInvalido("diga o nome: `tarv services create <nome> --env <id>`");
  tarv::ServiceCreate corpo;
  corpo.Name = args[1];
  for (std::size_t i = 2; i < args.size(); i += 2) {
    const std::string& flag = args[i];
    if (i + 1 == args.size()) return usoInvalido("%s precisa de um valor", {flag});
    const std::string& valor = args[i + 1];
    if (flag == "--env")
      corpo.EnvironmentID = valor;
    else if (flag == "--type")
      corpo.Type = valor;
    else if (flag == "--subdir")
      corpo.SourcePath = valor;
    else if (flagDeRepositorio(flag))
      return usoInvalido(
          "%s saiu: o repositório é do PROJETO, não do serviço.\n"
          "      Configure com `tarv source set <projeto> --repo …`.\n"
          "      Para publicar de outro repositório, crie outro projeto.",
          {flag});
    else
      return usoInvalido("argumento desconhecido: %q", {flag});
  }
  if (vazioOuEspacos(corpo.EnvironmentID))
    return usoInvalido("--env é obrigatório: o serviço nasce dentro de um ambiente");
  const tarv::Opcoes opcoes = comIdempotencia(api.Organizacao);
  TRY(servico, api.Cliente.CreateService(ctx, corpo, opcoes));
  if (json) return emitirJSON(*run.Saida, servico);
  *run.Saida << inerte(servico.ID) << '\n';
  run.Saida->flush();
  *run.SaidaDeErro << "serviço " << citar(servico.Name) << " criado — nada foi publicado ainda.\n";
  if (servico.Hostname)
    *run.SaidaDeErro << "  endereço reservado: " << inerte(*servico.Hostname) << '\n';
  *run.SaidaDeErro << "  para publicar: tarv deploy " << inerte(servico.ID) << '\n';
  return {};
}

Resultado<void> detalharServico(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                                const Args& args, bool json) {
  if (args.size() < 2) return usoInvalido("diga qual serviço: `tarv services get <id>`");
  TRY(servico, api.Cliente.GetService(ctx, args[1], {api.Organizacao}));
  if (json) return emitirJSON(*run.Saida, servico);
  std::ostream& saida = *run.Saida;
  saida << inerte(servico.ID) << "  " << inerte(servico.Name) << " (" << inerte(servico.Type)
        << ")\n";
  saida << "estado:      " << ouVazio(servico.DisplayStatus) << '\n';
  saida << "endereço:    " << texto(servico.URL) << '\n';
  saida << "evidência:   " << inerte(servico.VerificationLevel) << '\n';
  if (servico.UnpublishedChanges)
    saida << "pendente:    há configuração declarada que ainda não foi publicada\n";
  if (const auto& visto = servico.Observed)
    saida << "instâncias:  " << visto->ReplicasReady.value_or(0) << " de "
          << visto->ReplicasDesired.value_or(0) << " prontas, " << visto->Restarts.value_or(0)
          << " reinícios (" << quando(run, visto->ObservedAt.value_or("")) << ")\n";
  return {};
}

Resultado<void> executarServices(const Contexto& ctx, Execucao& run, Args args) {
  auto [resto, json] = recortarFlagJSON(std::move(args));
  if (resto.empty()) resto.push_back("list");
  TRY(api, clienteComEscopo(ctx, run));
  const std::string& sub = resto[0];
  if (sub == "list") return listarServicos(ctx, run, api, resto, json);
  if (sub == "create")
    return esquecendoNomes(run.Variaveis, criarServico(ctx, run, api, resto, json),
                           {Lista::Servicos});
  if (sub == "get") return detalharServico(ctx, run, api, resto, json);
  return usoInvalido("subcomando desconhecido: %q", {sub});
}

}  // namespace

void registrarServicos() {
  registrar({
      .Nome = "services",
      .Resumo = "lista e cria serviços",
      .Uso = "services <list|create|get> [nome|id] [--json]",
      .Detalhe = "  list           os serviços da organização, ou de um ambiente\n"
                 "  create <nome>  cria um serviço no ambiente informado\n"
                 "  get <id>       o serviço, com a configuração declarada e o que está no ar\n"
                 "\n"
                 "Criar um serviço grava INTENÇÃO, não publica nada. A publicação é\n"
                 "`tarv deploy`, e é ela que devolve uma operação para acompanhar.\n"
                 "\n"
                 "Opções de list:\n"
                 "  --env ID               recorta por ambiente\n"
                 "\n"
                 "Opções de create:\n"
                 "  --env ID               ambiente que recebe o serviço (obrigatório)\n"
                 "  --type TIPO            web, private_service, worker ou scheduled_job\n"
                 "  --subdir CAMINHO       a pasta que ESTE serviço constrói dentro do\n"
                 "                         repositório do projeto (`source_path`)\n"
                 "\n"
                 "O repositório é do PROJETO, e todos os serviços dele publicam do mesmo.\n"
                 "Configure em `tarv source set <projeto>`. Para publicar de outro\n"
                 "repositório, crie outro projeto.",
      .Executar = executarServices,
  });
}

}  // namespace tarv::cli
