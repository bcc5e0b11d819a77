// An advisory lock between tarv processes, held on a directory's own descriptor so that
// nothing is written to disk for it. Released when the object goes (or the process ends).
#pragma once

#include <chrono>
#include <string>

#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/transporte.h"

namespace tarv {

class TravaDeDiretorio {
 public:
  // Waits for the exclusive lock at most `espera` (and never past `prazo`); an interrupt ends
  // the wait at once with ErrCancelado.
  static Resultado<TravaDeDiretorio> tomar(const Contexto& ctx, const std::string& diretorio,
                                           std::chrono::milliseconds espera, Prazo prazo = {});

  TravaDeDiretorio(TravaDeDiretorio&& outra) noexcept : fd_(outra.fd_) { outra.fd_ = -1; }
  TravaDeDiretorio& operator=(TravaDeDiretorio&&) = delete;
  TravaDeDiretorio(const TravaDeDiretorio&) = delete;
  ~TravaDeDiretorio();

 private:
  explicit TravaDeDiretorio(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tarv
