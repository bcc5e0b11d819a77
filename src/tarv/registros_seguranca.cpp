/*
 * Applies TARV_JSON_REGISTRO to the scan, finding and findings-page records.
 */
#include "tarv/registros_seguranca.h"

#include "tarv/json_leitura_impl.h"

TARV_JSON_REGISTRO(tarv::SecurityScan);
TARV_JSON_REGISTRO(tarv::SecurityFinding);
TARV_JSON_REGISTRO(tarv::ListServiceFindingsResponse);
