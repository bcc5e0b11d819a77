#include "tarv/sessao/fonte_de_sessao.h"

#include <mutex>
#include <optional>

#include "tarv/sessao/renovacao.h"
#include "tarv/trava_de_diretorio.h"

namespace tarv {

namespace {

struct Fonte {
  std::mutex mu;
  std::shared_ptr<Cofre> cofre;
  std::shared_ptr<const ClienteHTTP> http;
  std::string diretorioDaTrava;
  AvisoDeGravacao aviso;
  RelogioDeParede relogio;

  Instante agora() const { return Instante::local(relogio()); }

  Resultado<std::string> token(const Contexto& ctx, Prazo prazo) {
    // Always the in-process lock first, then the one between processes, then the vault's.
    std::lock_guard trava(mu);
    TRY(sessao, cofre->Ler());
    if (!sessao.Vencido(agora())) return sessao.AccessToken;

    std::optional<TravaDeDiretorio> entreProcessos;
    if (!diretorioDaTrava.empty()) {
      TRY(t, TravaDeDiretorio::tomar(ctx, diretorioDaTrava, kEsperaPelaTrava, prazo));
      entreProcessos.emplace(std::move(t));
      // Another process may have renewed it while we waited.
      TRY(relida, cofre->Ler());
      sessao = std::move(relida);
      if (!sessao.Vencido(agora())) return sessao.AccessToken;
    }

    TRY(renovada, Renovar(ctx, http.get(), sessao, prazo, relogio));
    // Not written back: the renewed token still serves this call, and the caller hears of it.
    if (auto guardada = cofre->Guardar(renovada); !guardada && aviso) aviso(guardada.error());
    return renovada.AccessToken;
  }
};

}  // namespace

TokenSource FonteDeSessao(std::shared_ptr<Cofre> cofre, std::shared_ptr<const ClienteHTTP> http,
                          std::string diretorioDaTrava, AvisoDeGravacao aviso,
                          RelogioDeParede relogio) {
  auto fonte = std::make_shared<Fonte>();
  fonte->cofre = std::move(cofre);
  fonte->http = std::move(http);
  fonte->diretorioDaTrava = std::move(diretorioDaTrava);
  fonte->aviso = std::move(aviso);
  fonte->relogio = std::move(relogio);
  return [fonte](const Contexto& ctx, Prazo prazo) { return fonte->token(ctx, prazo); };
}

}  // namespace tarv
