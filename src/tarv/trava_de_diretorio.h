// An advisory lock between tarv processes, held on a directory's own descriptor so that
// nothing is written to disk for it. Released when the object goes (or the process ends).
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "tarv/contexto.h"
#include "tarv/descritor.h"
#include "tarv/erro.h"
#include "tarv/http/transporte.h"

namespace tarv {

class TravaDeDiretorio {
 public:
  // Waits for the exclusive lock at most `espera` (and never past `prazo`); an interrupt ends
  // the wait at once with ErrCancelado.
  static Resultado<TravaDeDiretorio> tomar(const Contexto& ctx, const std::string& diretorio,
                                           std::chrono::milliseconds espera, Prazo prazo = {});

  TravaDeDiretorio(TravaDeDiretorio&&) noexcept = default;
  TravaDeDiretorio& operator=(TravaDeDiretorio&&) = delete;

 private:
  explicit TravaDeDiretorio(Descritor fd) : fd_(std::move(fd)) {}
  // Closing it releases the lock.
  Descritor fd_;
};

}  // namespace tarv
