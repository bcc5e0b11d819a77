#include "tarv/registros/logs.h"

#include "tarv/json/leitura_impl.h"

TARV_JSON_REGISTRO(tarv::LogEntry);
TARV_JSON_REGISTRO(tarv::DeploymentLogPage);
TARV_JSON_REGISTRO(tarv::LogLimits);
TARV_JSON_REGISTRO(tarv::BuildLogLine);
TARV_JSON_REGISTRO(tarv::BuildLogPage);
TARV_JSON_REGISTRO(tarv::RuntimeLogLine);
TARV_JSON_REGISTRO(tarv::RuntimeLogPage);
