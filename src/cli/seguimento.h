// Following an event stream live to its final event, through broken connections: each break
// is announced on standard error and the stream reopened after the last event seen, pausing
// longer at each failure in a row, until too many fail.
#pragma once

#include <functional>
#include <string>

#include "cli/ambiente.h"
#include "tarv/fluxo.h"

namespace tarv::cli {

// Reconnections in a row that may fail before a broken follow gives up; the pause before the
// n-th one is n seconds.
inline constexpr int kTentativasDeReconexao = 5;

struct Seguimento {
  // Opens the stream after the event `ultimoEvento` (empty: from its beginning).
  std::function<Resultado<tarv::Stream>(const std::string& ultimoEvento)> abrir;
  // Each event before the final one; an error ends the follow with it.
  std::function<Resultado<void>(const tarv::Event&)> aoEvento;
  // Runs whenever reading is about to wait, and before a reconnection is announced.
  std::function<void()> antesDeEsperar;
  // Whether a body that ends cleanly before the final event is a broken connection; when not,
  // it ends the follow without error.
  bool fimObrigatorio = true;
};

// Reads the stream from after `ultimoEvento` until its final event. Fails when the first opening
// fails, when every reconnection in a row failed (with the last error), on a size limit of the
// stream and on the run's cancellation.
Resultado<void> seguirFluxo(const Contexto& ctx, Ambiente& amb, const Seguimento& s,
                            std::string ultimoEvento);

}  // namespace tarv::cli
