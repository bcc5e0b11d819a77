// Following an event stream live to its final event, through broken connections: each break
// is announced on standard error and the stream reopened after the last event seen, pausing
// longer at each failure in a row, until too many fail.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "cli/execucao.h"
#include "cli/linha_de_espera.h"
#include "tarv/http/cliente.h"
#include "tarv/http/fluxo.h"

namespace tarv::cli {

// Reconnections in a row that may fail before a broken follow gives up; the pause before the
// n-th one is n seconds.
inline constexpr int kTentativasDeReconexao = 5;

// A followed wait reached the bound that `--timeout` set; the work goes on at the platform.
inline const tarv::Erro ErrEsperaEsgotada = tarv::Erro::fixo("a espera passou do limite");

// How long a command follows its work: `limite` is the instant given by `--timeout`, none
// without it.
struct LimiteDaEspera {
  std::chrono::seconds duracao{0};
  tarv::Prazo limite;

  // Starts counting now; a duration of zero sets no bound.
  static LimiteDaEspera aPartirDeAgora(std::chrono::seconds duracao);
  // `opcoes` with the bound added to them, so that every call (a stream's body included)
  // ends by it.
  tarv::Opcoes opcoes(tarv::Opcoes opcoes) const;
  // Sleeps `pausa`, or until the bound if it comes first: then fails with ErrEsperaEsgotada.
  // With a `linha`, it keeps counting through the pause.
  Resultado<void> pausar(const Contexto& ctx, const Execucao& run, std::chrono::milliseconds pausa,
                         LinhaDeEspera* linha = nullptr) const;
  // `erro` as the follow sees it: past the bound whatever failed failed because of it, so it
  // becomes ErrEsperaEsgotada; a cancellation stays a cancellation.
  tarv::Erro visto(tarv::Erro erro) const;
  bool passou() const;
  // `erro` as the command ends with it: a wait that reached the bound says that `oQue` goes
  // on at the platform and which command shows it again; any other error is left as it is.
  tarv::Erro relatar(tarv::Erro erro, std::string_view oQue, std::string_view comoVer) const;
  // The same once the platform took the work: an interrupt seen by a person also says that
  // `oQue` goes on and which command shows it (piped, it stays a bare interrupt).
  tarv::Erro relatar(const Execucao& run, tarv::Erro erro, std::string_view oQue,
                     std::string_view comoVer) const;
};

// On an interrupt's chain: what the run says after "interrompido: ".
struct InterrupcaoExplicada {
  std::string Mensagem;
};

// The value given to `--timeout`; a text that is no duration is a usage error.
Resultado<std::chrono::seconds> lerTimeout(std::string_view valor);
// `--timeout` as a flag's check: a text that is no duration stops the reading.
Resultado<void> validarTimeout(std::string_view flag, std::string_view valor);

struct Seguimento {
  // Opens the stream after the event `ultimoEvento` (empty: from its beginning).
  std::function<Resultado<tarv::Stream>(const std::string& ultimoEvento)> abrir;
  // Each event before the final one; an error ends the follow with it.
  std::function<Resultado<void>(const tarv::Event&)> aoEvento;
  // Runs whenever reading is about to wait, and before a reconnection is announced.
  std::function<void()> antesDeEsperar;
  // Kept up to date while reading waits and through the pauses before reconnecting; none: no
  // line.
  LinhaDeEspera* linha = nullptr;
  // Whether a body that ends cleanly before the final event is a broken connection; when not,
  // it ends the follow without error.
  bool fimObrigatorio = true;
  // The bound of the whole follow, reconnections and their pauses included.
  LimiteDaEspera espera;
};

// Reads the stream from after `ultimoEvento` until its final event. Fails when the first opening
// fails, when every reconnection in a row failed (with the last error), on a size limit of the
// stream, on the run's cancellation and past the bound (ErrEsperaEsgotada).
Resultado<void> seguirFluxo(const Contexto& ctx, Execucao& run, const Seguimento& s,
                            std::string ultimoEvento);

}  // namespace tarv::cli
