// `tarv orgs`: the organizations one belongs to, and choosing the one in scope.
#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/config.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/escolha.h"
#include "cli/saida.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

Resultado<void> listarOrgs(const Contexto& ctx, Execucao& run, const Config& cfg, bool json) {
  TRY(cliente, clienteDe(ctx, run, cfg));
  TRY(resposta, cliente.ListOrganizations(ctx));
  const auto& orgs = resposta.Items;
  if (json) return emitirJSON(*run.Saida, orgs);
  if (orgs.empty()) {
    *run.SaidaDeErro << "você não participa de nenhuma organização.\n";
    return {};
  }
  std::vector<std::vector<Celula>> linhas;
  for (const auto& o : orgs)
    linhas.push_back({o.ID == cfg.Organization ? "*" : " ", inerte(o.ID), inerte(o.Name),
                      inerte(o.Role), estado(inerte(o.Status), o.Status)});
  tabela(run, {"", identificador("ID"), "NOME", "PAPEL", "ESTADO"}, linhas);
  return {};
}

Resultado<void> usarOrg(const Contexto& ctx, Execucao& run, Config& cfg, const Lidos& lidos) {
  const std::string& alvo = lidos.Posicionais[0];
  TRY(cliente, clienteDe(ctx, run, cfg));
  TRY(resposta, cliente.ListOrganizations(ctx));
  const Organization* escolhida = nullptr;
  for (const auto& o : resposta.Items)
    if (o.ID == alvo || o.Slug == alvo) {
      escolhida = &o;
      break;
    }
  if (!escolhida)
    return falha(formatar(
        "você não participa de %q.\n      Rode `tarv orgs list` para ver as suas.", {alvo}));
  cfg.Organization = escolhida->ID;
  cfg.OrganizationName = escolhida->Name;
  TRYV(cfg.Salvar());
  *run.SaidaDeErro << "em escopo: " << inerte(escolhida->Name) << " (" << inerte(escolhida->ID)
                   << ")\n";
  return {};
}

Resultado<void> orgAtual(Execucao& run, const Config& cfg, bool json) {
  // Having no scope is not an error: it succeeds with nothing on standard output, even with
  // --json.
  if (cfg.Organization.empty()) {
    *run.SaidaDeErro << "nenhuma organização em escopo.\n";
    return {};
  }
  if (json)
    return emitirJSON(*run.Saida, ObjetoJSON{{{"id", std::string(cfg.Organization)},
                                              {"name", std::string(cfg.OrganizationName)}}});
  *run.Saida << inerte(std::string(cfg.Organization)) << '\n';
  return {};
}

const NomeQueFalta kOrganizacao{"orgs use", Lista::Organizacoes,
                                "diga qual organização: `tarv orgs use <id>`"};

Resultado<void> conferirUse(const Execucao& run, const Lidos& lidos) {
  return conferirNome(run, lidos, kOrganizacao);
}

Resultado<void> rodarList(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(cfg, CarregarConfig(run.Variaveis, run.Perfil));
  return listarOrgs(ctx, run, cfg, lidos.Json);
}

Resultado<void> rodarUse(const Contexto& ctx, Execucao& run, const Lidos& digitados) {
  TRY(lidos, escolherSeFaltar(ctx, run, digitados, kOrganizacao));
  TRY(cfg, CarregarConfig(run.Variaveis, run.Perfil));
  return usarOrg(ctx, run, cfg, lidos);
}

Resultado<void> rodarCurrent(const Contexto&, Execucao& run, const Lidos& lidos) {
  TRY(cfg, CarregarConfig(run.Variaveis, run.Perfil));
  return orgAtual(run, cfg, lidos.Json);
}

}  // namespace

Comando comandoOrgs() {
  return {
      .Nome = "orgs",
      .Resumo = "lista as organizações e escolhe a que fica em escopo",
      .Uso = "orgs <list|use|current> [id] [--json]",
      .Detalhe =
          "  list      as organizações de que você participa, com o seu papel\n"
          "  use <id>  fixa a organização em escopo para os próximos comandos\n"
          "  current   qual está em escopo agora\n"
          "\n"
          "Toda chamada da API carrega o escopo de tenant. A única que não carrega é a\n"
          "listagem — ela responde justamente \"de quais organizações eu faço parte?\", e\n"
          "exigir escopo nela seria exigir a resposta como pergunta.",
      // Words after the ones read are ignored.
      .Subcomandos = {{.Nome = "list",
                       .Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Rodar = rodarList},
                      {.Nome = "use",
                       .Posicionais = {{"id", Lista::Organizacoes}},
                       .Leitura = Ordem::SoPosicionais,
                       .Conferir = conferirUse,
                       .Rodar = rodarUse},
                      {.Nome = "current",
                       .Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Rodar = rodarCurrent}},
      .Json = true,
      .SubcomandoPadrao = "list",
  };
}

}  // namespace tarv::cli
