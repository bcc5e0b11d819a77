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

// The flags it reads, declared with these names.
constexpr Opcao kEnv{"--env"};
constexpr Opcao kSubdir{"--subdir"};
constexpr Opcao kType{"--type"};

}  // namespace

namespace {

Resultado<void> listarServicos(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                               const Lidos& lidos) {
  tarv::Opcoes opcoes{api.Organizacao};
  for (const std::string& ambiente : lidos.valores(kEnv))
    opcoes.push_back(tarv::WithQuery("environment_id", ambiente));
  TRY(resposta, api.Cliente.ListServices(ctx, opcoes));
  const auto& servicos = resposta.Items;
  if (lidos.Json) return emitirJSON(*run.Saida, servicos);
  if (servicos.empty()) {
    *run.SaidaDeErro << "nenhum serviço ainda. Rode `tarv services create <nome> --env <id>`.\n";
    return {};
  }
  std::vector<std::vector<Celula>> linhas;
  for (const auto& s : servicos)
    linhas.push_back({inerte(s.ID), inerte(s.Name), inerte(s.Type),
                      estado(ouVazio(s.DisplayStatus), s.Status), texto(s.URL),
                      s.UnpublishedChanges ? "sim" : ""});
  tabela(run, {identificador("ID"), "NOME", "TIPO", "ESTADO", "ENDEREÇO", "MUDANÇA PENDENTE"},
         linhas);
  return {};
}

// The repository belongs to the project; these flags used to name one per service.
tarv::Erro repositorioSaiu(std::string_view flag, std::string_view) {
  // Shared by `--repo`, `--image` and `--branch`. The flag fills the `%s`, so `--image` opens with
  // "--image saiu", and the value typed with it is ignored. `usoInvalido` yields a failed result,
  // while the declaration of a refused flag takes the bare error, hence `.error()`.
  return usoInvalido(
             "%s saiu: o repositório é do PROJETO, não do serviço.\n"
             "      Configure com `tarv source set <projeto> --repo …`.\n"
             "      Para publicar de outro repositório, crie outro projeto.",
             {flag})
      .error();
}

Resultado<void> criarServico(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                             const Lidos& lidos) {
  tarv::ServiceCreate corpo;
  corpo.Name = lidos.Posicionais[0];
  corpo.EnvironmentID = lidos.valor(kEnv).value_or("");
  if (auto tipo = lidos.valor(kType)) corpo.Type = std::move(*tipo);
  if (auto pasta = lidos.valor(kSubdir)) corpo.SourcePath = std::move(*pasta);
  const tarv::Opcoes opcoes = comIdempotencia(api.Organizacao);
  TRY(servico, api.Cliente.CreateService(ctx, corpo, opcoes));
  if (lidos.Json) return emitirJSON(*run.Saida, servico);
  *run.Saida << inerte(servico.ID) << '\n';
  run.Saida->flush();
  *run.SaidaDeErro << "serviço " << citar(servico.Name) << " criado — nada foi publicado ainda.\n";
  if (servico.Hostname)
    *run.SaidaDeErro << "  endereço reservado: " << inerte(*servico.Hostname) << '\n';
  *run.SaidaDeErro << "  para publicar: tarv deploy " << inerte(servico.ID) << '\n';
  return {};
}

Resultado<void> detalharServico(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                                const Lidos& lidos) {
  TRY(servico, api.Cliente.GetService(ctx, lidos.Posicionais[0], {api.Organizacao}));
  if (lidos.Json) return emitirJSON(*run.Saida, servico);
  std::ostream& saida = *run.Saida;
  saida << inerte(servico.ID) << "  " << inerte(servico.Name) << " (" << inerte(servico.Type)
        << ")\n";
  saida << "estado:      "
        << pintarEstado(estiloDe(run, Fluxo::Saida), servico.Status, ouVazio(servico.DisplayStatus))
        << '\n';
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

Resultado<void> conferirCreate(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty())
    return usoInvalido("diga o nome: `tarv services create <nome> --env <id>`");
  if (vazioOuEspacos(lidos.valor(kEnv).value_or("")))
    return usoInvalido("--env é obrigatório: o serviço nasce dentro de um ambiente");
  return {};
}

Resultado<void> conferirGet(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty()) return usoInvalido("diga qual serviço: `tarv services get <id>`");
  return {};
}

Resultado<void> rodarList(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return listarServicos(ctx, run, api, lidos);
}

Resultado<void> rodarCreate(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return esquecendoNomes(run.Variaveis, run.Perfil, criarServico(ctx, run, api, lidos),
                         {Lista::Servicos});
}

Resultado<void> rodarGet(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return detalharServico(ctx, run, api, lidos);
}

}  // namespace

Comando comandoServicos() {
  return {
      .Nome = "services",
      .Resumo = "lista e cria serviços",
      .Uso = "services <list|create|get> [nome|id] [--json]",
      .Detalhe =
          "  list           os serviços da organização, ou de um ambiente\n"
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
      .Subcomandos =
          {{.Nome = "list",
            .Flags = {{.Nome = kEnv,
                       .ComValor = true,
                       .Nomeia = Lista::Ambientes,
                       .SemValor = "--env precisa do identificador do ambiente"},
                      {.Nome = "--json"}},
            .Rodar = rodarList},
           // Flags come in pairs: a last word lacks its value before its name is checked.
           {.Nome = "create",
            .Posicionais = {{"nome"}},
            .Flags = {{.Nome = kEnv, .ComValor = true, .Nomeia = Lista::Ambientes},
                      {.Nome = kType,
                       .ComValor = true,
                       .Palavras = {"web", "private_service", "worker", "scheduled_job"}},
                      {.Nome = kSubdir, .ComValor = true},
                      {.Nome = "--repo",
                       .ComValor = true,
                       .Recusar = repositorioSaiu,
                       .ValorAntesDaRecusa = true},
                      {.Nome = "--image",
                       .ComValor = true,
                       .Recusar = repositorioSaiu,
                       .ValorAntesDaRecusa = true},
                      {.Nome = "--branch",
                       .ComValor = true,
                       .Recusar = repositorioSaiu,
                       .ValorAntesDaRecusa = true},
                      {.Nome = "--json"}},
            .FaltaAntesDoNome = true,
            .Escreve = true,
            .Conferir = conferirCreate,
            .Rodar = rodarCreate},
           // Words after the service are ignored.
           {.Nome = "get",
            .Posicionais = {{"id", Lista::Servicos}},
            .Flags = {{.Nome = "--json"}},
            .Leitura = Ordem::SoPosicionais,
            .Conferir = conferirGet,
            .Rodar = rodarGet}},
      .Json = true,
      .SubcomandoPadrao = "list",
  };
}

}  // namespace tarv::cli
