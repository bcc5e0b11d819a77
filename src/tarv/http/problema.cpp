#include "tarv/http/problema.h"

#include "tarv/json/leitura_impl.h"

TARV_JSON_REGISTRO(tarv::ProblemFieldsItem);
TARV_JSON_REGISTRO(tarv::Problem);
