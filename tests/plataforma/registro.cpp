/*
 * Keeps the requests in arrival order behind one mutex, and hands readers a copy they can walk
 * while more arrive.
 */
#include "registro.h"

namespace plataforma {

void Registro::anotar(RequisicaoVista r) {
  std::lock_guard trava(mtx_);
  vistas_.push_back(std::move(r));
}

std::vector<RequisicaoVista> Registro::todas() const {
  std::lock_guard trava(mtx_);
  return vistas_;
}

void Registro::esquecer() {
  std::lock_guard trava(mtx_);
  vistas_.clear();
}

}  // namespace plataforma
