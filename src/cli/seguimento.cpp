#include "cli/seguimento.h"

#include <chrono>
#include <ostream>

#include "cli/texto.h"

namespace tarv::cli {

namespace {

// Reopens the stream after the last event seen, pausing longer at each failure in a row. Gives
// the new stream, or the last error once every attempt failed (or the run's cancellation).
Resultado<tarv::Stream> reabrir(const Contexto& ctx, Ambiente& amb, const Seguimento& s,
                                const std::string& ultimoEvento, int& falhasSeguidas,
                                tarv::Erro erro) {
  while (falhasSeguidas < kTentativasDeReconexao) {
    ++falhasSeguidas;
    if (s.antesDeEsperar) s.antesDeEsperar();
    *amb.Erro << formatar("  … a conexão caiu; reconectando em %ds (tentativa %d de %d)\n",
                          {falhasSeguidas, falhasSeguidas, kTentativasDeReconexao});
    amb.Erro->flush();
    TRYV(amb.Pausa(ctx, std::chrono::seconds(falhasSeguidas)));
    auto fluxo = s.abrir(ultimoEvento);
    if (fluxo) return std::move(*fluxo);
    if (fluxo.error().contem(ErrCancelado)) return falha(fluxo.error());
    erro = std::move(fluxo.error());
  }
  return falha(std::move(erro));
}

}  // namespace

Resultado<void> seguirFluxo(const Contexto& ctx, Ambiente& amb, const Seguimento& s,
                            std::string ultimoEvento) {
  TRY(fluxo, s.abrir(ultimoEvento));
  // A reconnection counts as failed until its stream yields an event.
  int falhasSeguidas = 0;
  for (;;) {
    if (s.antesDeEsperar) fluxo.AntesDeEsperar(s.antesDeEsperar);
    while (fluxo.Next()) {
      falhasSeguidas = 0;
      if (fluxo.Event().Fim()) {
        (void)fluxo.Close();
        return {};
      }
      TRYV(s.aoEvento(fluxo.Event()));
    }
    if (!fluxo.LastEventID().empty()) ultimoEvento = fluxo.LastEventID();
    const std::string descricao = fluxo.Descricao();
    (void)fluxo.Close();
    std::optional<tarv::Erro> erro = fluxo.Err();
    if (!erro) {
      if (!s.fimObrigatorio) return {};
      erro = Erro::novo((descricao.empty() ? "" : descricao + ": ") +
                        "o fluxo de eventos terminou antes do evento final");
    }
    if (erro->contem(ErrCancelado) || erro->contem(ErrLimiteExcedido)) return falha(*erro);
    TRY(novo, reabrir(ctx, amb, s, ultimoEvento, falhasSeguidas, *erro));
    fluxo = std::move(novo);
  }
}

}  // namespace tarv::cli
