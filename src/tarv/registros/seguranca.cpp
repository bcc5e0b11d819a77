#include "tarv/registros/seguranca.h"

#include "tarv/json/leitura_impl.h"

TARV_JSON_REGISTRO(tarv::SecurityScan);
TARV_JSON_REGISTRO(tarv::SecurityFinding);
TARV_JSON_REGISTRO(tarv::ListServiceFindingsResponse);
