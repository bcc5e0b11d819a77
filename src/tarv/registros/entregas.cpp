#include "tarv/registros/entregas.h"

#include <array>
#include <string_view>

#include "tarv/json/leitura_impl.h"

TARV_JSON_REGISTRO(tarv::DeploymentTriggeredBy);
TARV_JSON_REGISTRO(tarv::Deployment);
TARV_JSON_REGISTRO(tarv::DeploymentCreate);
TARV_JSON_REGISTRO(tarv::DeploymentListItem);
TARV_JSON_REGISTRO(tarv::ListDeploymentsResponse);
TARV_JSON_REGISTRO(tarv::Release);
TARV_JSON_REGISTRO(tarv::ListReleasesResponse);
TARV_JSON_REGISTRO(tarv::Operation);
TARV_JSON_REGISTRO(tarv::OperationRef);
TARV_JSON_REGISTRO(tarv::ProjectEnvironmentServicesItem);
TARV_JSON_REGISTRO(tarv::ProjectEnvironment);
TARV_JSON_REGISTRO(tarv::ProjectOverviewCapabilitiesItem);
TARV_JSON_REGISTRO(tarv::ProjectOverview);

namespace tarv {

bool terminada(const Operation& op) {
  constexpr std::array<std::string_view, 4> finais = {"succeeded", "failed", "cancelled",
                                                      "superseded"};
  for (std::string_view s : finais)
    if (op.Status == s) return true;
  return false;
}

}  // namespace tarv
