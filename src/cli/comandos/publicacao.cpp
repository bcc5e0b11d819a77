#include "cli/comandos/publicacao.h"
#include "cli/cor.h"

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

#include "cli/erros_de_uso.h"
#include "cli/saida.h"
#include "cli/seguimento.h"
#include "cli/tempo.h"
#include "cli/texto.h"
#include "tarv/json/leitura_impl.h"

namespace tarv::cli {

namespace {

// The failure message in `publicacaoDaOperacao` spells out these 10 minutes, so the two must
// change together.
constexpr std::chrono::minutes kLimiteDaBusca{10};
constexpr std::chrono::seconds kPausaDaBusca{1};

// Why the operation ended without registering a deployment, when it did.
std::optional<std::string> fimDaOperacao(const tarv::Operation& op) {
  // An unfinished operation and a successful one both give no reason: in either case the
  // deployment may still appear. For status "failed", title "T" and detail "D", the text ends in
  // `"failed": T — D`.
  if (!tarv::terminada(op) || op.Status == "succeeded") return std::nullopt;
  if (!op.Error) return formatar("a publicação terminou em %q", {op.Status});
  const std::string detalhe = op.Error->Detail ? " — " + *op.Error->Detail : "";
  return formatar("a publicação terminou em %q: %s%s", {op.Status, op.Error->Title, detalhe});
}

// The data of a narrative event; only the message is shown.
struct LinhaNarrada {
  std::string Message{};
  std::string Level{};
  static constexpr auto campos =
      std::tuple{campo("message", &LinhaNarrada::Message), campo("level", &LinhaNarrada::Level)};
};

// The data of a "salto": how many lines the platform left out, and where to read them.
struct AvisoDeSalto {
  // Stays 0 if the event's data cannot be read.
  int64_t Skipped = 0;
  std::string Hint{};
  static constexpr auto campos =
      std::tuple{campo("skipped", &AvisoDeSalto::Skipped), campo("hint", &AvisoDeSalto::Hint)};
};

// Prints one event as one line on standard error. `desde` is the time already elapsed since the
// following began, not a moment.
void narrar(Execucao& run, const tarv::Event& evento, std::chrono::steady_clock::duration desde) {
  if (evento.Salto()) {
    // The gap is announced even when its data cannot be decoded, since knowing that lines are
    // missing matters more than the count.
    AvisoDeSalto salto;
    (void)evento.Decode(salto);
    *run.SaidaDeErro << "  … " << salto.Skipped << " linhas ficaram para trás — "
                     << inerte(salto.Hint) << '\n';
    return;
  }
  LinhaNarrada linha;
  // An event that does not decode or has no message is passed over in silence and does not stop
  // the following.
  if (!evento.Decode(linha) || linha.Message.empty()) return;
  *run.SaidaDeErro << "  " << segundosDecorridos(desde) << "  " << inerte(linha.Message) << '\n';
}

}  // namespace

Resultado<void> acompanharPublicacao(const Contexto& ctx, Execucao& run,
                                     const tarv::Client& cliente, std::string_view implantacao,
                                     const tarv::CallOption& organizacao,
                                     const LimiteDaEspera& espera) {
  TRYV(tarv::identificadorDaResposta("a publicação", implantacao));
  const auto abertura = run.Cronometro();
  LinhaDeEspera linha(run);
  Seguimento s;
  s.abrir = [&](const std::string& ultimoEvento) {
    tarv::Opcoes opcoes = espera.opcoes({organizacao});
    if (!ultimoEvento.empty()) opcoes.push_back(tarv::WithLastEventID(ultimoEvento));
    return cliente.StreamDeploymentEvents(ctx, implantacao, opcoes);
  };
  s.aoEvento = [&](const tarv::Event& evento) -> Resultado<void> {
    narrar(run, evento, run.Cronometro() - abertura);
    return {};
  };
  // A clean end of the body is no failure: the deployment itself says how it stands.
  s.fimObrigatorio = false;
  s.espera = espera;
  s.linha = &linha;
  return seguirFluxo(ctx, run, s, "");
}

Resultado<void> relatarPublicacao(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                                  std::string_view implantacao, const tarv::CallOption& organizacao,
                                  std::string_view oQueTerminou, const LimiteDaEspera& espera) {
  TRYV(tarv::identificadorDaResposta("a publicação", implantacao));
  auto lida = cliente.GetDeployment(ctx, implantacao, espera.opcoes({organizacao}));
  if (!lida) return falha(espera.visto(std::move(lida.error())));
  const tarv::Deployment& implantado = *lida;
  *run.SaidaDeErro << "\nestado:    "
                   << pintarEstado(estiloDe(run, Fluxo::Erro), implantado.Status,
                                   ouVazio(implantado.DisplayStatus))
                   << "\nevidência: " << inerte(implantado.VerificationLevel) << '\n';
  if (implantado.Status == "ready") return {};
  if (implantado.Error)
    return falha(formatar("a %s terminou em %q: %s",
                          {oQueTerminou, implantado.Status, implantado.Error->Title}));
  return falha(formatar("a %s terminou em %q", {oQueTerminou, implantado.Status}));
}

Resultado<void> seguirAteOFim(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                              const std::string& implantacao, const tarv::CallOption& organizacao,
                              std::string_view oQue, std::string_view abertura,
                              const LimiteDaEspera& espera) {
  *run.Saida << inerte(implantacao) << '\n';
  run.Saida->flush();
  *run.SaidaDeErro << abertura;
  auto seguida = acompanharPublicacao(ctx, run, cliente, implantacao, organizacao, espera);
  if (seguida)
    seguida = relatarPublicacao(ctx, run, cliente, implantacao, organizacao, oQue, espera);
  if (!seguida)
    return falha(espera.relatar(run, std::move(seguida.error()),
                                "a " + std::string(oQue) + " " + implantacao,
                                "tarv logs " + implantacao + " --follow"));
  return {};
}

tarv::Erro recusarRepositorioNaPublicacao(std::string_view flag, std::string_view valor) {
  // Only a usable value goes into the suggestion. `--repo dono/app` suggests `--repo dono/app`,
  // while `--repo --ref` would take the next flag for a repository and gets "…" instead, as
  // `--image` does in any case.
  const bool comValor = flag == "--repo" && !vazioOuEspacos(valor) && !valor.starts_with("-");
  const std::string sugestao = comValor ? formatar("`tarv source set <projeto> --repo %s`", {valor})
                                        : "`tarv source set <projeto> --repo …`";
  return usoInvalido(
             "%s não existe na publicação: o repositório é da origem do projeto.\n"
             "      Para trocá-lo, use %s;\n"
             "      para publicar de outro repositório, crie outro projeto.\n"
             "      A publicação só ajusta a referência (--ref) e a pasta (--subdir).",
             {flag, sugestao})
      .error();
}

Resultado<std::string> publicacaoDaOperacao(const Contexto& ctx, Execucao& run,
                                            const tarv::Client& cliente, std::string_view servico,
                                            std::string_view operacao,
                                            const tarv::CallOption& organizacao,
                                            const LimiteDaEspera& espera) {
  TRYV(tarv::identificadorDaResposta("a operação", operacao));
  const auto limite = run.Cronometro() + kLimiteDaBusca;
  const tarv::Opcoes opcoes = espera.opcoes({organizacao});
  LinhaDeEspera linha(run);
  for (;;) {
    auto lista = cliente.ListDeployments(ctx, servico, opcoes);
    if (!lista) return falha(espera.visto(lista.error()));
    for (const auto& d : lista->Items)
      if (d.OperationID && *d.OperationID == operacao) {
        TRYV(tarv::identificadorDaResposta("a publicação", d.ID));
        return d.ID;
      }
    // An operation that succeeded may not show its deployment in the list yet: keep looking.
    auto op = cliente.GetOperation(ctx, operacao, opcoes);
    if (!op) return falha(espera.visto(op.error()));
    if (auto fim = fimDaOperacao(*op)) return falha(std::move(*fim));
    if (run.Cronometro() > limite)
      return falha(formatar("a operação %s não registrou a publicação em 10 minutos", {operacao}));
    TRYV(espera.pausar(ctx, run, kPausaDaBusca, &linha));
  }
}

}  // namespace tarv::cli
