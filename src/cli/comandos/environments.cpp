// `tarv environments`: a project's environments (list, create, get) and whether production is
// reachable (route).
#include <ostream>

#include "cli/cache_de_nomes.h"
#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kKind{"--kind"};
constexpr Opcao kProject{"--project"};

}  // namespace

namespace {

Resultado<void> listarAmbientes(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                                const Lidos& lidos) {
  TRY(projeto, api.Cliente.GetProject(ctx, lidos.Posicionais[0], {api.Organizacao}));
  const std::vector<tarv::Environment>& ambientes = projeto.Environments;
  if (lidos.Json) return emitirJSON(*run.Saida, ambientes);
  if (ambientes.empty()) {
    *run.SaidaDeErro << "nenhum ambiente. Rode `tarv environments create <nome> --project "
                     << inerte(projeto.ID) << "`.\n";
    return {};
  }
  for (const auto& a : ambientes)
    *run.Saida << inerte(a.ID) << '\t' << inerte(a.Name) << '\t' << inerte(a.Kind) << '\t'
               << texto(a.DisplayStatus) << '\n';
  return {};
}

Resultado<void> criarAmbiente(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                              const Lidos& lidos) {
  tarv::EnvironmentCreate corpo;
  corpo.Name = lidos.Posicionais[0];
  if (auto tipo = lidos.valor(kKind)) corpo.Kind = std::move(*tipo);
  const std::string projeto = lidos.valor(kProject).value_or("");
  const tarv::Opcoes opcoes = comIdempotencia(api.Organizacao);
  TRY(ambiente, api.Cliente.CreateEnvironment(ctx, projeto, corpo, opcoes));
  if (lidos.Json) return emitirJSON(*run.Saida, ambiente);
  *run.Saida << inerte(ambiente.ID) << '\n';
  run.Saida->flush();
  *run.SaidaDeErro << "ambiente " << citar(ambiente.Name) << " criado — "
                   << texto(ambiente.DisplayStatus) << ".\n"
                   << "publique um serviço nele com `tarv services create <nome> --env "
                   << inerte(ambiente.ID) << "`.\n";
  return {};
}

Resultado<void> detalharAmbiente(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                                 const Lidos& lidos) {
  TRY(ambiente, api.Cliente.GetEnvironment(ctx, lidos.Posicionais[0], {api.Organizacao}));
  if (lidos.Json) return emitirJSON(*run.Saida, ambiente);
  *run.Saida << inerte(ambiente.ID) << '\n';
  run.Saida->flush();
  std::ostream& erro = *run.SaidaDeErro;
  erro << "  nome            " << inerte(ambiente.Name) << '\n';
  erro << "  tipo            " << inerte(ambiente.Kind) << '\n';
  erro << "  projeto         " << inerte(ambiente.ProjectID) << '\n';
  if (ambiente.Region) erro << "  região          " << inerte(*ambiente.Region) << '\n';
  erro << "  provisionamento "
       << pintarEstado(estiloDe(run, Fluxo::Erro), ambiente.Status, texto(ambiente.DisplayStatus))
       << '\n';
  if (ambiente.ServiceCount) erro << "  serviços        " << *ambiente.ServiceCount << '\n';
  return {};
}

// The address comes only from the platform's answer: composing one from names would announce a
// route that nobody reserved.
Resultado<void> rotaDoAmbiente(const Contexto& ctx, Execucao& run, const ClienteComEscopo& api,
                               const Lidos& lidos) {
  TRY(rota, api.Cliente.GetEnvironmentRoute(ctx, lidos.Posicionais[0], {api.Organizacao}));
  if (lidos.Json) return emitirJSON(*run.Saida, rota);
  // A blank hostname is no address either; standard output stays empty for scripts.
  const bool temEndereco = rota.Hostname && !vazioOuEspacos(*rota.Hostname);
  if (temEndereco) {
    *run.Saida << inerte(*rota.Hostname) << '\n';
    run.Saida->flush();
  }
  std::ostream& erro = *run.SaidaDeErro;
  erro << "  estado      "
       << pintarEstado(estiloDe(run, Fluxo::Erro), rota.State, inerte(rota.DisplayState)) << '\n';
  if (!temEndereco) erro << "  endereço    nenhum: este ambiente não expõe serviço `web`\n";
  if (rota.URL) erro << "  url         " << inerte(*rota.URL) << '\n';
  const auto& evidencia = rota.Evidence;
  erro << "  verificação " << inerte(evidencia.VerificationLevel) << '\n';
  erro << "  expostos    " << evidencia.ExposedServices << '\n';
  erro << "  saudáveis   " << evidencia.HealthyServices << '\n';
  erro << "  observado   " << inerte(evidencia.ObservedAt) << '\n';
  return {};
}

Resultado<void> conferirList(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty())
    return usoInvalido("environments list precisa do identificador do projeto");
  return {};
}

Resultado<void> conferirCreate(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty())
    return usoInvalido("environments create precisa do nome do ambiente");
  if (lidos.valor(kKind) == "preview")
    return usoInvalido(
        "ambiente de preview nasce de um pull request na origem do projeto, não deste comando");
  if (vazioOuEspacos(lidos.valor(kProject).value_or("")))
    return usoInvalido("--project é obrigatório: o ambiente nasce dentro de um projeto");
  return {};
}

Resultado<void> conferirGet(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty())
    return usoInvalido("environments get precisa do identificador do ambiente");
  return {};
}

Resultado<void> conferirRoute(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty())
    return usoInvalido("environments route precisa do identificador do ambiente");
  return {};
}

Resultado<void> rodarList(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return listarAmbientes(ctx, run, api, lidos);
}

Resultado<void> rodarCreate(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return esquecendoNomes(run.Variaveis, run.Perfil, criarAmbiente(ctx, run, api, lidos),
                         {Lista::Ambientes});
}

Resultado<void> rodarGet(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return detalharAmbiente(ctx, run, api, lidos);
}

Resultado<void> rodarRoute(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(api, clienteComEscopo(ctx, run));
  return rotaDoAmbiente(ctx, run, api, lidos);
}

}  // namespace

Comando comandoAmbientes() {
  return {
      .Nome = "environments",
      .Resumo = "lista, cria e detalha ambientes",
      .Uso = "environments <list|create|get|route> [id] [--json]",
      .Detalhe =
          "  list <projeto>   os ambientes do projeto\n"
          "  create <nome>    cria um ambiente no projeto informado\n"
          "  get <id>         o ambiente: tipo, região, provisionamento, serviços\n"
          "  route <id>       o mundo alcança este ambiente? com a evidência\n"
          "\n"
          "O ambiente é a fronteira de isolamento: namespace, quota, limites e políticas\n"
          "de rede próprios. Nada disso é configurável.\n"
          "\n"
          "Opções de create:\n"
          "  --project ID           o projeto que recebe o ambiente (obrigatório)\n"
          "  --kind TIPO            development, staging ou production\n"
          "\n"
          "Criar é síncrono: é registro no control plane, não trabalho de worker. O\n"
          "estado nasce `provisioning` porque ninguém materializou o namespace ainda.\n"
          "\n"
          "O ambiente de PREVIEW não se cria por aqui: ele nasce de um pull request na\n"
          "origem do projeto, e um criado à mão pareceria preview sem estar ligado a\n"
          "nenhum PR.\n"
          "\n"
          "`route` responde três coisas separadas de propósito: o ENDEREÇO, que vem da\n"
          "reserva e nunca é composto pelo cliente; o ESTADO, que é o que a plataforma\n"
          "sabe; e a EVIDÊNCIA, que é até onde ela sabe. O estado só chega a `active`\n"
          "com verificação `public_edge` — tráfego externo medido. Enquanto isso, a\n"
          "rota é `pending_edge`, e anunciá-la como ativa prometeria o que ninguém\n"
          "mediu.\n"
          "\n"
          "Não existe `delete`: o servidor não serve a exclusão de ambiente.",
      // list, get and route ignore the words after their argument.
      .Subcomandos = {{.Nome = "list",
                       .Posicionais = {{"projeto", Lista::Projetos}},
                       .Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Conferir = conferirList,
                       .Rodar = rodarList},
                      {.Nome = "create",
                       .Posicionais = {{"nome"}},
                       .Flags = {{.Nome = kProject, .ComValor = true, .Nomeia = Lista::Projetos},
                                 {.Nome = kKind,
                                  .ComValor = true,
                                  .Palavras = {"development", "staging", "production"}},
                                 {.Nome = "--json"}},
                       .Escreve = true,
                       .Conferir = conferirCreate,
                       .Rodar = rodarCreate},
                      {.Nome = "get",
                       .Posicionais = {{"id", Lista::Ambientes}},
                       .Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Conferir = conferirGet,
                       .Rodar = rodarGet},
                      {.Nome = "route",
                       .Posicionais = {{"id", Lista::Ambientes}},
                       .Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Conferir = conferirRoute,
                       .Rodar = rodarRoute}},
      .Json = true,
      .SemSubcomando = "environments precisa de um subcomando: list, create, get ou route",
  };
}

}  // namespace tarv::cli
