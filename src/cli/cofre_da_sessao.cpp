#include "cli/config.h"
#include "tarv/cofres/chaveiro.h"
#include "tarv/cofres/cofres.h"

namespace tarv::cli {

std::shared_ptr<tarv::Cofre> Config::CofreDaSessao(
    std::shared_ptr<tarv::ChaveiroDoSistema> chaveiro) const {
  std::string caminhoDaSessao = CaminhoDaSessao();
  if (chaveiro) return tarv::NovoCofreCifrado(std::move(caminhoDaSessao), std::move(chaveiro));
  return tarv::NovoCofre(std::move(caminhoDaSessao));
}

}  // namespace tarv::cli
