// The run's cancellation token. SIGINT/SIGTERM cancel it; every blocking wait polls its
// descriptor beside whatever it waits on, so an interrupt reaches blocked work at once.
#pragma once

#include <atomic>
#include <chrono>

#include "tarv/descritor.h"
#include "tarv/erro.h"

namespace tarv {

class Contexto {
 public:
  Contexto();
  ~Contexto();
  Contexto(const Contexto&) = delete;
  Contexto& operator=(const Contexto&) = delete;

  // Async-signal-safe; cancelling twice changes nothing.
  void cancelar() const noexcept;
  bool cancelado() const noexcept { return cancelado_.load(std::memory_order_relaxed); }
  // Readable once the context is cancelled; add it to any poll set.
  int descritor() const noexcept { return leitura_.fd(); }

  // ErrCancelado when cancelled, otherwise nothing.
  Resultado<void> verificar() const;
  // Sleeps for `duracao`, or fails with ErrCancelado as soon as the context is cancelled.
  Resultado<void> dormir(std::chrono::milliseconds duracao) const;

  // Routes SIGINT and SIGTERM to `ctx` for the rest of the process.
  static void capturarSinais(const Contexto& ctx);

 private:
  mutable std::atomic<bool> cancelado_{false};
  // The two ends of the pipe a cancellation writes one byte to.
  Descritor leitura_, escrita_;
};

}  // namespace tarv
