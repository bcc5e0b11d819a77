#include "tarv/registros/projetos.h"

#include "tarv/json/leitura_impl.h"

TARV_JSON_REGISTRO(tarv::Organization);
TARV_JSON_REGISTRO(tarv::ListOrganizationsResponse);
TARV_JSON_REGISTRO(tarv::Environment);
TARV_JSON_REGISTRO(tarv::Project);
TARV_JSON_REGISTRO(tarv::ListProjectsResponse);
TARV_JSON_REGISTRO(tarv::ProjectCreate);
TARV_JSON_REGISTRO(tarv::ProjectDeleteRequest);
TARV_JSON_REGISTRO(tarv::EnvironmentCreate);
TARV_JSON_REGISTRO(tarv::EnvironmentRouteEvidence);
TARV_JSON_REGISTRO(tarv::EnvironmentRoute);
TARV_JSON_REGISTRO(tarv::ProjectSource);
TARV_JSON_REGISTRO(tarv::ProjectSourceInput);
