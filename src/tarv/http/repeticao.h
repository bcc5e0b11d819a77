// Sending a request again after the failures of real networks and front ends (a refused or
// reset connection, an answer cut short, a 502/503/504 page, a 429), only when sending it
// again is safe, with pauses that grow and the server's Retry-After honoured. Every request of
// a run leaves through one client, so this is the one place the rule lives.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/http/transporte.h"
#include "tarv/instante.h"

namespace tarv {

// How one attempt ended, as far as sending it again goes.
enum class Desfecho {
  // An answer to keep, or a failure that sending again would not mend.
  Final,
  // No server saw the request: refused connection, failed name lookup, broken TLS handshake.
  NaoSaiu,
  // The request left, or may have, and no whole answer came back: a reset connection, an
  // answer cut short, the attempt's deadline.
  Perdida,
  // The answer was 429, 502, 503 or 504: the platform or a front server turned it away.
  Recusada,
};

// The statuses a request may be sent again after.
bool statusDeRecusa(int status);

// Whether a request that ended so may be sent again. GET, HEAD, PUT and DELETE may, and so
// may a POST or PATCH that carries an idempotency key; any other request only when it never
// reached a server. A renewal (`renovacao`) only when no credential can have been issued: it
// never left, or the answer was 429 or 503.
bool podeRepetir(std::string_view metodo, bool comChave, bool renovacao, Desfecho desfecho,
                 int status);

// The same for `pedido`, its key and what a second sending of it would do.
bool podeRepetir(const PedidoHTTP& pedido, Desfecho desfecho, int status);

// The wait a Retry-After value asks for, from `agora`: whole seconds ("120") or an HTTP date
// (IMF-fixdate, and the obsolete RFC 850 and asctime forms). A date already past asks for
// none; a value that is neither gives nothing.
std::optional<std::chrono::seconds> lerRetryAfter(std::string_view valor,
                                                  std::chrono::system_clock::time_point agora);

// The pause before the `n`-th repetition (1 before the second attempt): full jitter over
// 0.5 s doubled at each repetition, never above 8 s. `sorteio` is in [0, 1).
std::chrono::milliseconds pausaAntesDaRepeticao(int n, double sorteio);

inline constexpr int kRepeticoesPadrao = 3;
inline constexpr int kRepeticoesMaximas = 10;
// A Retry-After longer than this is not waited out: the call gives up at once, saying so.
inline constexpr std::chrono::seconds kMaiorEsperaPedida{60};

// `erro` with the attempts behind it: the same message, `t` found in its chain.
Erro comTentativas(Erro erro, const Tentativas& t);

// Told before each pause.
struct AvisoDeRepeticao {
  Desfecho desfecho = Desfecho::Perdida;
  // The answer's status, for Recusada.
  int status = 0;
  // The attempt ended at its deadline.
  bool prazo = false;
  std::chrono::milliseconds pausa{0};
  // The attempt about to be made, of `tentativas` at most.
  int proxima = 2;
  int tentativas = 1 + kRepeticoesPadrao;
};

// What the repetitions of a run need from it.
struct Repeticao {
  // Repetitions after the first attempt; 0 sends every request once, as it is.
  int repeticoes = kRepeticoesPadrao;
  // Takes one pause; fails with ErrCancelado as soon as the run is interrupted.
  std::function<Resultado<void>(const Contexto&, std::chrono::milliseconds)> pausar =
      [](const Contexto& ctx, std::chrono::milliseconds d) { return ctx.dormir(d); };
  std::function<void(const AvisoDeRepeticao&)> avisar;
  // A number in [0, 1), for the jitter.
  std::function<double()> sortear;
  // For a Retry-After given as a date.
  RelogioDeParede relogio = relogioDoSistema;
  std::function<Cronometro::time_point()> cronometro = [] { return Cronometro::now(); };
};

// A client that sends each request through `rede`, again after a failure when `podeRepetir`
// allows and repetitions are left. The whole body of a successful answer (an event stream's
// aside) is read within the attempt, so that an answer cut short is sent for again; it is
// handed back in memory, with a cut that was not mended kept as the error at its end. A call
// that took several attempts says so: its error carries `Tentativas`, its answer
// `RespostaHTTP::tentativas`.
class ClienteQueRepete final : public ClienteHTTP {
 public:
  ClienteQueRepete(std::shared_ptr<const ClienteHTTP> rede, Repeticao repeticao);

  Resultado<RespostaHTTP> enviar(const Contexto& ctx, Prazo prazo,
                                 PedidoHTTP pedido) const override;

 private:
  std::shared_ptr<const ClienteHTTP> rede_;
  Repeticao r_;
};

}  // namespace tarv
