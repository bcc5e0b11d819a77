#include "tarv/registros/servicos.h"

#include "tarv/json/leitura_impl.h"

TARV_JSON_REGISTRO(tarv::ReleaseRef);
TARV_JSON_REGISTRO(tarv::SourceAdjustment);
TARV_JSON_REGISTRO(tarv::ScaleSpec);
TARV_JSON_REGISTRO(tarv::ScaleView);
TARV_JSON_REGISTRO(tarv::ServiceObservedAutoscaler);
TARV_JSON_REGISTRO(tarv::ServiceObserved);
TARV_JSON_REGISTRO(tarv::Service);
TARV_JSON_REGISTRO(tarv::ListServicesResponse);
TARV_JSON_REGISTRO(tarv::ServiceCreate);
