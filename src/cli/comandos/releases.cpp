// `tarv releases`: a service's immutable history of activations.
#include <ostream>
#include <string_view>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/escolha.h"
#include "cli/saida.h"
#include "cli/tempo.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kGet{"--get"};

}  // namespace

namespace {

// Puts the known reason codes into words. An unknown code is shown as it came, through `inerte`,
// so a reason added by the platform still reaches the reader.
std::string motivoSemRollback(std::string_view motivo) {
  if (motivo == "active") return "é a que está no ar";
  if (motivo == "same_revision_active") return "a mesma versão já está no ar";
  if (motivo == "availability_unconfirmed") return "nunca confirmou réplicas prontas";
  if (motivo == "bundle_unavailable") return "pacote aprovado indisponível";
  return inerte(motivo);
}

// A blank reason says no more than a missing one.
std::string elegibilidadeDeRollback(const tarv::Release& r) {
  // Eligibility is tested first, and a reason that came along with it is ignored. Otherwise
  // "active" reads "não: é a que está no ar", and a missing or blank reason gives the plain "não
  // elegível".
  if (r.RollbackEligible) return "elegível";
  if (!r.RollbackIneligibleReason || vazioOuEspacos(*r.RollbackIneligibleReason))
    return "não elegível";
  return "não: " + motivoSemRollback(*r.RollbackIneligibleReason);
}

Resultado<void> detalharRelease(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                                const tarv::CallOption& org, const Lidos& lidos) {
  TRY(release, cliente.GetRelease(ctx, lidos.valor(kGet).value_or(""), {org}));
  if (lidos.Json) return emitirJSON(*run.Saida, release);
  *run.Saida << inerte(release.ID) << "  revisão " << release.Revision << "  "
             << pintarEstado(estiloDe(run, Fluxo::Saida), release.Status, inerte(release.Status))
             << '\n'
             << "rollback:  " << elegibilidadeDeRollback(release) << '\n'
             << "artefato:  " << texto(release.ArtifactDigest) << '\n'
             << "ativada:   " << quando(run, release.ActivatedAt) << '\n';
  return {};
}

Resultado<void> listarReleases(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                               const tarv::CallOption& org, const std::string& servico, bool json) {
  TRY(resposta, cliente.ListReleases(ctx, servico, {org}));
  const auto& releases = resposta.Items;
  if (json) return emitirJSON(*run.Saida, releases);
  if (releases.empty()) {
    *run.SaidaDeErro << "nenhuma release: este serviço ainda não publicou nada.\n";
    return {};
  }
  std::vector<std::vector<Celula>> linhas;
  for (const auto& r : releases)
    linhas.push_back({inerte(r.ID), std::to_string(r.Revision), estado(inerte(r.Status), r.Status),
                      elegibilidadeDeRollback(r), quando(run, r.ActivatedAt)});
  tabela(run, {identificador("ID"), "REVISÃO", "ESTADO", "ROLLBACK", "ATIVADA"}, linhas);
  return {};
}

bool semServico(const Lidos& lidos) {
  return !lidos.tem(kGet) && lidos.Posicionais.empty();
}

const NomeQueFalta kServico{"releases", Lista::Servicos,
                            "diga qual serviço: `tarv releases <serviço>`", semServico};

Resultado<void> conferirReleases(const Execucao& run, const Lidos& lidos) {
  // `--get` is read even without its value: then the identifier is what it lacks.
  if (lidos.tem(kGet) && !lidos.valor(kGet))
    return usoInvalido("--get precisa do identificador da release");
  return conferirNome(run, lidos, kServico);
}

Resultado<void> executarReleases(const Contexto& ctx, Execucao& run, const Lidos& digitados) {
  TRY(lidos, escolherSeFaltar(ctx, run, digitados, kServico));
  TRY(api, clienteComEscopo(ctx, run));
  const auto& [cliente, org, orgID] = api;
  if (lidos.tem(kGet)) return detalharRelease(ctx, run, cliente, org, lidos);
  return listarReleases(ctx, run, cliente, org, lidos.posicional(0), lidos.Json);
}

}  // namespace

Comando comandoReleases() {
  return {
      .Nome = "releases",
      .Resumo = "o histórico imutável de ativações de um serviço",
      .Uso = "releases <serviço|--get id> [--json]",
      .Detalhe =
          "O histórico é append-only: uma release é um FATO, e o que ela diz nunca muda\n"
          "depois de gravado — nem quando ela deixa de ser a ativa.",
      // `--get` counts only in first place; the words after the service are ignored.
      .Subcomandos = {{.Posicionais = {{"serviço", Lista::Servicos}},
                       .Flags = {{.Nome = kGet,
                                  .ComValor = true,
                                  .Nomeia = Lista::Releases,
                                  .SoNoComeco = true,
                                  .ValorPodeFaltar = true}},
                       .Leitura = Ordem::SoPosicionais,
                       .Conferir = conferirReleases,
                       .Rodar = executarReleases}},
      .Json = true,
  };
}

}  // namespace tarv::cli
