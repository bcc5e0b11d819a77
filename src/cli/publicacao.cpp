#include "cli/publicacao.h"

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

#include "cli/saida.h"
#include "cli/tempo.h"
#include "cli/texto.h"
#include "tarv/json_leitura_impl.h"

namespace tarv::cli {

namespace {

// The data of a narrative event; only the message is shown.
struct LinhaNarrada {
  std::string Message{};
  std::string Level{};
  static constexpr auto campos =
      std::tuple{campo("message", &LinhaNarrada::Message), campo("level", &LinhaNarrada::Level)};
};

// The data of a "salto": how many lines the platform left out, and where to read them.
struct AvisoDeSalto {
  int64_t Skipped = 0;
  std::string Hint{};
  static constexpr auto campos =
      std::tuple{campo("skipped", &AvisoDeSalto::Skipped), campo("hint", &AvisoDeSalto::Hint)};
};

void narrar(Ambiente& amb, const tarv::Event& evento, std::chrono::steady_clock::duration desde) {
  if (evento.Salto()) {
    AvisoDeSalto salto;
    (void)evento.Decode(salto);
    *amb.Erro << "  … " << salto.Skipped << " linhas ficaram para trás — " << inerte(salto.Hint)
              << '\n';
    return;
  }
  LinhaNarrada linha;
  if (!evento.Decode(linha) || linha.Message.empty()) return;
  *amb.Erro << "  " << segundosDecorridos(desde) << "  " << inerte(linha.Message) << '\n';
}

// Reopens the stream after the last event seen, pausing longer at each failure in a row. Gives
// the new stream, or the last error once every attempt failed (or the run's cancellation).
Resultado<tarv::Stream> reabrir(const Contexto& ctx, Ambiente& amb, const tarv::Client& cliente,
                                std::string_view implantacao, const tarv::CallOption& organizacao,
                                const std::string& ultimoEvento, int& falhasSeguidas,
                                tarv::Erro erro) {
  while (falhasSeguidas < kTentativasDeReconexao) {
    ++falhasSeguidas;
    *amb.Erro << formatar("  … a conexão caiu; reconectando em %ds (tentativa %d de %d)\n",
                          {falhasSeguidas, falhasSeguidas, kTentativasDeReconexao});
    amb.Erro->flush();
    TRYV(ctx.dormir(std::chrono::seconds(falhasSeguidas)));
    tarv::Opcoes opcoes{organizacao};
    if (!ultimoEvento.empty()) opcoes.push_back(tarv::WithLastEventID(ultimoEvento));
    auto fluxo = cliente.StreamDeploymentEvents(ctx, implantacao, opcoes);
    if (fluxo) return std::move(*fluxo);
    if (fluxo.error().contem(ErrCancelado)) return falha(fluxo.error());
    erro = std::move(fluxo.error());
  }
  return falha(std::move(erro));
}

}  // namespace

Resultado<void> acompanharPublicacao(const Contexto& ctx, Ambiente& amb,
                                     const tarv::Client& cliente, std::string_view implantacao,
                                     const tarv::CallOption& organizacao) {
  TRY(fluxo, cliente.StreamDeploymentEvents(ctx, implantacao, {organizacao}));
  const auto abertura = std::chrono::steady_clock::now();
  std::string ultimoEvento;
  // A reconnection counts as failed until its stream yields an event.
  int falhasSeguidas = 0;
  for (;;) {
    while (fluxo.Next()) {
      falhasSeguidas = 0;
      if (fluxo.Event().Fim()) {
        (void)fluxo.Close();
        return {};
      }
      narrar(amb, fluxo.Event(), std::chrono::steady_clock::now() - abertura);
    }
    if (!fluxo.LastEventID().empty()) ultimoEvento = fluxo.LastEventID();
    (void)fluxo.Close();
    // A clean end of the body is no failure: the deployment itself says how it stands.
    if (!fluxo.Err()) return {};
    if (fluxo.Err()->contem(ErrCancelado)) return falha(*fluxo.Err());
    TRY(novo, reabrir(ctx, amb, cliente, implantacao, organizacao, ultimoEvento, falhasSeguidas,
                      *fluxo.Err()));
    fluxo = std::move(novo);
  }
}

Resultado<void> relatarPublicacao(const Contexto& ctx, Ambiente& amb, const tarv::Client& cliente,
                                  std::string_view implantacao, const tarv::CallOption& organizacao,
                                  std::string_view oQueTerminou) {
  TRY(implantado, cliente.GetDeployment(ctx, implantacao, {organizacao}));
  *amb.Erro << "\nestado:    " << inerte(ouVazio(implantado.DisplayStatus))
            << "\nevidência: " << inerte(implantado.VerificationLevel) << '\n';
  if (implantado.Status == "ready") return {};
  if (implantado.Error)
    return falha(formatar("a %s terminou em %q: %s",
                          {oQueTerminou, implantado.Status, implantado.Error->Title}));
  return falha(formatar("a %s terminou em %q", {oQueTerminou, implantado.Status}));
}

}  // namespace tarv::cli
