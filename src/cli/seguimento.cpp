#include "cli/seguimento.h"

#include <chrono>
#include <ostream>

#include "cli/erros_de_uso.h"
#include "cli/pessoa.h"
#include "cli/texto.h"
#include "tarv/duracao.h"

namespace tarv::cli {

LimiteDaEspera LimiteDaEspera::aPartirDeAgora(std::chrono::seconds duracao) {
  LimiteDaEspera e;
  e.duracao = duracao;
  // A zero or negative duration leaves `limite` unset: `passou` then stays false and pauses run in
  // full.
  if (duracao > std::chrono::seconds::zero()) e.limite = tarv::Cronometro::now() + duracao;
  return e;
}

tarv::Opcoes LimiteDaEspera::opcoes(tarv::Opcoes opcoes) const {
  if (limite) opcoes.push_back(tarv::WithDeadline(*limite));
  return opcoes;
}

bool LimiteDaEspera::passou() const {
  return limite && tarv::Cronometro::now() >= *limite;
}

Resultado<void> LimiteDaEspera::pausar(const Contexto& ctx, const Execucao& run,
                                       std::chrono::milliseconds pausa,
                                       LinhaDeEspera* linha) const {
  const auto dormir = [&](std::chrono::milliseconds d) {
    return linha ? linha->pausar(ctx, d) : run.Pausa(ctx, d);
  };
  if (!limite) return dormir(pausa);
  const auto resta =
      std::chrono::ceil<std::chrono::milliseconds>(*limite - tarv::Cronometro::now());
  if (resta < pausa) {
    if (resta > std::chrono::milliseconds::zero()) TRYV(dormir(resta));
    return falha(ErrEsperaEsgotada);
  }
  return dormir(pausa);
}

tarv::Erro LimiteDaEspera::visto(tarv::Erro erro) const {
  if (erro.contem(ErrCancelado) || !passou()) return erro;
  return ErrEsperaEsgotada;
}

Resultado<void> validarTimeout(std::string_view, std::string_view valor) {
  TRYV(lerTimeout(valor));
  return {};
}

Resultado<std::chrono::seconds> lerTimeout(std::string_view valor) {
  if (auto d = tarv::lerDuracao(valor)) return *d;
  return usoInvalido("--timeout precisa de uma duração como 90s, 10m ou 1h, e não %q", {valor});
}

tarv::Erro LimiteDaEspera::relatar(tarv::Erro erro, std::string_view oQue,
                                   std::string_view comoVer) const {
  if (!erro.contem(ErrEsperaEsgotada)) return erro;
  // ErrEsperaEsgotada stays as the cause, so the reworded error can still be recognized by it.
  return tarv::Erro::comCausa(formatar("%s não terminou em %s e continua na plataforma.\n"
                                       "      Acompanhe com `%s`.",
                                       {oQue, tarv::textoDaDuracao(duracao), comoVer}),
                              ErrEsperaEsgotada);
}

tarv::Erro LimiteDaEspera::relatar(const Execucao& run, tarv::Erro erro, std::string_view oQue,
                                   std::string_view comoVer) const {
  if (!erro.contem(ErrCancelado) || !paraUmaPessoa(run, Fluxo::Erro))
    return relatar(std::move(erro), oQue, comoVer);
  std::string dito =
      formatar("%s continua na plataforma.\n      Acompanhe com `%s`.", {oQue, comoVer});
  std::string mensagem = dito;
  return tarv::Erro::comCarga(InterrupcaoExplicada{std::move(dito)}, std::move(mensagem),
                              std::move(erro));
}

namespace {

// Reopens the stream after the last event seen, pausing longer at each failure in a row. Gives
// the new stream, or the last error once every attempt failed (or the run's cancellation).
Resultado<tarv::Stream> reabrir(const Contexto& ctx, Execucao& run, const Seguimento& s,
                                const std::string& ultimoEvento, int& falhasSeguidas,
                                tarv::Erro erro) {
  while (falhasSeguidas < kTentativasDeReconexao) {
    ++falhasSeguidas;
    if (s.antesDeEsperar) s.antesDeEsperar();
    *run.SaidaDeErro << formatar("  … a conexão caiu; reconectando em %ds (tentativa %d de %d)\n",
                                 {falhasSeguidas, falhasSeguidas, kTentativasDeReconexao});
    run.SaidaDeErro->flush();
    TRYV(s.espera.pausar(ctx, run, std::chrono::seconds(falhasSeguidas), s.linha));
    auto fluxo = s.abrir(ultimoEvento);
    if (fluxo) return std::move(*fluxo);
    if (fluxo.error().contem(ErrCancelado) || s.espera.passou())
      return falha(s.espera.visto(fluxo.error()));
    // Nothing went out: no connection dropped, and the same request would fail again.
    if (fluxo.error().contem(ErrPedidoNaoSaiu)) return falha(std::move(fluxo.error()));
    erro = std::move(fluxo.error());
  }
  return falha(std::move(erro));
}

}  // namespace

Resultado<void> seguirFluxo(const Contexto& ctx, Execucao& run, const Seguimento& s,
                            std::string ultimoEvento) {
  auto aberto = s.abrir(ultimoEvento);
  if (!aberto) return falha(s.espera.visto(aberto.error()));
  tarv::Stream fluxo = std::move(*aberto);
  // A reconnection counts as failed until its stream yields an event.
  int falhasSeguidas = 0;
  const std::function<void()> antesDeEsperar = [&s] {
    if (s.antesDeEsperar) s.antesDeEsperar();
    if (s.linha) s.linha->atualizar();
  };
  for (;;) {
    if (s.antesDeEsperar || s.linha) fluxo.AntesDeEsperar(antesDeEsperar);
    while (fluxo.Next()) {
      falhasSeguidas = 0;
      if (fluxo.Event().Fim()) {
        (void)fluxo.Close();
        return {};
      }
      TRYV(s.aoEvento(fluxo.Event()));
    }
    if (fluxo.TeveID()) ultimoEvento = fluxo.LastEventID();
    const std::string descricao = fluxo.Descricao();
    (void)fluxo.Close();
    std::optional<tarv::Erro> erro = fluxo.Err();
    if (!erro) {
      if (!s.fimObrigatorio) return {};
      erro = Erro::novo((descricao.empty() ? "" : descricao + ": ") +
                        "o fluxo de eventos terminou antes do evento final");
    }
    if (erro->contem(ErrCancelado) || s.espera.passou()) return falha(s.espera.visto(*erro));
    if (erro->contem(ErrLimiteExcedido)) return falha(*erro);
    TRY(novo, reabrir(ctx, run, s, ultimoEvento, falhasSeguidas, *erro));
    fluxo = std::move(novo);
  }
}

}  // namespace tarv::cli
