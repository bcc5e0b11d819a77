#include "cli/config.h"
#include "tarv/chaveiro.h"
#include "tarv/cofres.h"

namespace tarv::cli {

std::shared_ptr<tarv::Cofre> Config::CofreDaSessao(const Contexto* ctx) const {
  std::string caminhoDaSessao = CaminhoDaSessao();
  if (auto chaveiro = tarv::ChaveiroPadrao(ctx))
    return tarv::NovoCofreCifrado(std::move(caminhoDaSessao), std::move(chaveiro));
  return tarv::NovoCofre(std::move(caminhoDaSessao));
}

}  // namespace tarv::cli
