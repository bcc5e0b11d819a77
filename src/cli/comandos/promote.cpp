// `tarv promote`: bringing a version already built and checked in one service up in another.
#include <chrono>
#include <ostream>
#include <tuple>
#include <utility>

#include "cli/cache_de_nomes.h"
#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/comandos/publicacao.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/saida.h"
#include "cli/tempo.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kArtifact{"--artifact"};
constexpr Opcao kDetach{"--detach"};
constexpr Opcao kFrom{"--from"};
constexpr Opcao kRelease{"--release"};
constexpr Opcao kTimeout{"--timeout"};

}  // namespace

namespace {

// What `promote --json` prints.
struct Promocao {
  // The artifact that goes up, whether it came from `--artifact` or was found through a release.
  std::string ArtifactID{};
  std::string DeploymentID{};
  // Copied from `Artefato`, so a script sees "" after `--artifact` and "—" when the release had no
  // digest.
  std::string Digest{};
  std::string OperationID{};
  // The destination as it was given on the command line, not a value read back from the answer.
  std::string ServiceID{};
  // Ties each JSON key to its member; a new member needs its own entry here.
  static constexpr auto campos = std::tuple{
      campo("artifact_id", &Promocao::ArtifactID), campo("deployment_id", &Promocao::DeploymentID),
      campo("digest", &Promocao::Digest),          campo("operation_id", &Promocao::OperationID),
      campo("service_id", &Promocao::ServiceID),
  };
};

// The command line after its checks: `destino` is set, and at least one of `origem`, `release` and
// `artefato` is too. They do not exclude one another: `artefato` wins over `release`, and
// `release` over `origem`. So `promote svc_prod --artifact art_1 --from svc_staging` promotes
// art_1 and never reads the releases of svc_staging.
struct PedidoDePromocao {
  std::string destino;
  std::string origem;
  std::string release;
  std::string artefato;
  bool desacoplar = false;
  // Zero: the follow has no bound.
  std::chrono::seconds timeout{0};
};

// What will be promoted. Only `id` goes into the request; `digest` is there for the notice on
// standard error and for the JSON.
struct Artefato {
  std::string id;
  // Empty when the artifact was named directly; "—" when its release had no digest.
  std::string digest;
};

Resultado<void> conferirPromote(const Execucao&, const Lidos& lidos) {
  if (lidos.Posicionais.empty())
    return usoInvalido("diga o serviço de destino: `tarv promote <serviço> --from <serviço>`");
  const auto vazio = [&](Opcao flag) { return lidos.valor(flag).value_or("").empty(); };
  if (vazio(kArtifact) && vazio(kFrom) && vazio(kRelease))
    return usoInvalido(
        "diga de onde vem a versão: `--from <serviço>`, `--release <id>` ou `--artifact <id>`");
  return {};
}

Resultado<PedidoDePromocao> lerPedido(const Lidos& lidos) {
  PedidoDePromocao p;
  p.destino = lidos.posicional(0);
  p.desacoplar = lidos.tem(kDetach);
  p.origem = lidos.valor(kFrom).value_or("");
  p.release = lidos.valor(kRelease).value_or("");
  p.artefato = lidos.valor(kArtifact).value_or("");
  if (const auto timeout = lidos.valor(kTimeout)) {
    TRY(d, lerTimeout(*timeout));
    p.timeout = d;
  }
  return p;
}

// Finds the artifact behind a release, with one request on either path. With `release` set, that
// release is read by its identifier and `origem` is not consulted, whatever the release's status;
// otherwise the active release of `origem` is looked up. A release without an artifact is an error
// on both paths, because there would be nothing to name in the request.
Resultado<Artefato> artefatoDaOrigem(const Contexto& ctx, const tarv::Client& cliente,
                                     std::string_view origem, std::string_view release,
                                     const tarv::Opcoes& opcoes) {
  if (!release.empty()) {
    TRY(r, cliente.GetRelease(ctx, release, opcoes));
    if (!r.ArtifactID || r.ArtifactID->empty())
      return falha(
          formatar("a release %s não tem artefato associado.\n"
                   "      Ela é anterior ao registro de artefatos e não pode ser promovida.",
                   {release}));
    // `texto` puts the "—" in place of a digest that the release does not have.
    return Artefato{*r.ArtifactID, texto(r.ArtifactDigest)};
  }
  TRY(lista, cliente.ListReleases(ctx, origem, opcoes));
  for (const auto& r : lista.Items) {
    // Releases that are not active are passed over; the first active one decides the result.
    if (r.Status != "active") continue;
    // The search stops here instead of moving on to another release: falling back would promote a
    // version other than the one running in the source service.
    if (!r.ArtifactID || r.ArtifactID->empty())
      return falha(formatar("a release ativa de %s não tem artefato associado", {origem}));
    return Artefato{*r.ArtifactID, texto(r.ArtifactDigest)};
  }
  return falha(
      formatar("%s não tem versão ativa para promover.\n"
               "      Rode `tarv artifacts %s` para ver o histórico.",
               {origem, origem}));
}

// Runs in a fixed order: read the request, settle the artifact, announce it, create the
// deployment, then end in one of three ways. `--json` prints the identifiers and returns,
// `--detach` prints the deployment and returns, and otherwise the deployment is followed to its
// end, whose result becomes the command's. Errors up to the creation go through
// `antesDaImplantacao`, since no deployment can be named yet.
Resultado<void> executarPromote(const Contexto& ctx, Execucao& run, const Lidos& lidos) {
  TRY(pedido, lerPedido(lidos));
  // The bound covers the whole command, the promotion request and the final read included.
  const auto espera = LimiteDaEspera::aPartirDeAgora(pedido.timeout);
  TRY(escopo, clienteComEscopo(ctx, run));
  const auto& [cliente, org, orgID] = escopo;
  // Until the deployment is known, the service is where the promotion shows.
  const auto antesDaImplantacao = [&](tarv::Erro erro) {
    return espera.relatar(espera.visto(std::move(erro)), "a promoção",
                          "tarv services get " + pedido.destino);
  };

  // With `--artifact` the source is already settled: the lookup below is skipped and the digest
  // stays empty, which also leaves it out of the notice.
  Artefato artefato{pedido.artefato, ""};
  if (artefato.id.empty()) {
    auto daOrigem =
        artefatoDaOrigem(ctx, cliente, pedido.origem, pedido.release, espera.opcoes({org}));
    if (!daOrigem) return falha(antesDaImplantacao(std::move(daOrigem.error())));
    artefato = std::move(*daOrigem);
  }
  std::string aviso = "promovendo " + inerte(artefato.id);
  if (!artefato.digest.empty()) aviso += " (" + digestCurto(artefato.digest) + ")";
  *run.SaidaDeErro << aviso << " → " << inerte(pedido.destino)
                   << "\n  nada será reconstruído: sobe exatamente a versão já verificada\n";
  // The notice must be visible before the request below, which may take a while.
  run.SaidaDeErro->flush();

  tarv::DeploymentCreate corpo;
  corpo.ArtifactID = artefato.id;
  // Unlike the reads, this call creates something, so its options are built from
  // `comIdempotencia(org)` rather than from `org` alone.
  auto pedida =
      cliente.CreateDeployment(ctx, pedido.destino, corpo, espera.opcoes(comIdempotencia(org)));
  if (!pedida) return falha(antesDaImplantacao(std::move(pedida.error())));
  const tarv::OperationRef& ref = *pedida;
  // The promotion was accepted, so the saved names of these three lists may be out of date. They
  // are dropped before the identifier is checked, so that this happens even when the answer lacks
  // one.
  esquecerNomes(run.Variaveis, run.Perfil,
                {Lista::Implantacoes, Lista::Releases, Lista::Artefatos});
  // Without the deployment there is nothing to follow, nor anything to hand to a script.
  if (!ref.ResourceID || ref.ResourceID->empty())
    return falha(formatar(
        "a API aceitou a promoção e não devolveu o identificador dela (operação %s); acompanhe "
        "com `tarv logs`",
        {ref.OperationID}));
  const std::string& implantacao = *ref.ResourceID;
  // Comes before the test of `--detach`: JSON output never follows the deployment, with or without
  // that flag.
  if (lidos.Json)
    return emitirJSON(*run.Saida, Promocao{artefato.id, implantacao, artefato.digest,
                                           ref.OperationID, pedido.destino});
  if (pedido.desacoplar) {
    *run.Saida << inerte(implantacao) << '\n';
    // Standard output carries just the identifier, for a script to capture; flushing it keeps it
    // ahead of the message on standard error when both reach the same terminal.
    run.Saida->flush();
    *run.SaidaDeErro << formatar("promoção %s enfileirada (operação %s).\n",
                                 {inerte(implantacao), inerte(ref.OperationID)});
    return {};
  }
  // From here a deployment exists, so the end is the one shared with other publications, worded
  // for a "promoção".
  return seguirAteOFim(ctx, run, cliente, implantacao, org, "promoção", "\n", espera);
}

}  // namespace

Comando comandoPromover() {
  return {
      .Nome = "promote",
      .Resumo = "sobe num serviço a versão já construída e verificada de outro",
      .Uso =
          "promote <serviço> [--from <serviço>] [--release <id>] [--artifact <id>] "
          "[--timeout DURAÇÃO] [--detach] [--json]",
      .Detalhe =
          "Promover NÃO reconstrói. O digest que sobe é exatamente o que já foi\n"
          "construído, verificado e testado no outro ambiente — não \"o mesmo commit\n"
          "compilado de novo\", que produziria outra imagem.\n"
          "\n"
          "  --from <serviço>    de onde vem a versão; sem isto, use --artifact ou --release\n"
          "  --release <id>      uma release específica da origem; sem isto, a ativa\n"
          "  --artifact <id>     o artefato direto, quando você já o tem em mãos\n"
          "  --timeout DURAÇÃO   acompanha por no máximo esse tempo (90s, 10m, 1h); passado\n"
          "                      ele, sai com 1, e a promoção continua na plataforma\n"
          "  --detach            não acompanha; imprime o identificador e sai\n"
          "\n"
          "A versão precisa ter sido publicada por algum serviço do MESMO projeto.\n"
          "Promover é justamente mover entre ambientes — o serviço de `development` e o\n"
          "de `production` são diferentes —, e por isso a fronteira é o projeto, e não o\n"
          "serviço.\n"
          "\n"
          "A configuração NÃO viaja junto. A mesma imagem sobe com a escala, as variáveis\n"
          "e os secrets do ambiente que a recebe: é isso que permite promover sem revisar\n"
          "a configuração de destino.\n"
          "\n"
          "Exemplos:\n"
          "\n"
          "    tarv promote svc_prod --from svc_staging\n"
          "    tarv promote svc_prod --artifact art_01J8...\n"
          "    tarv promote svc_prod --from svc_staging --release rel_01J8...",
      // The target service comes first, whatever it looks like; a stray last word is taken for
      // a flag that lacks its value before its name is checked.
      .Subcomandos = {{.Posicionais = {{"serviço", Lista::Servicos}},
                       .Flags = {{.Nome = kFrom, .ComValor = true, .Nomeia = Lista::Servicos},
                                 {.Nome = kRelease, .ComValor = true, .Nomeia = Lista::Releases},
                                 {.Nome = kArtifact, .ComValor = true, .Nomeia = Lista::Artefatos},
                                 {.Nome = kTimeout, .ComValor = true, .Validar = validarTimeout},
                                 {.Nome = kDetach},
                                 {.Nome = "--json"}},
                       .FaltaAntesDoNome = true,
                       .Escreve = true,
                       .Conferir = conferirPromote,
                       .Rodar = executarPromote}},
      .Json = true,
  };
}

}  // namespace tarv::cli
