/*
 * Applies the JSON registration macro to Problem and to its list's item type.
 */
#include "tarv/problema.h"

#include "tarv/json_leitura_impl.h"

TARV_JSON_REGISTRO(tarv::ProblemFieldsItem);
TARV_JSON_REGISTRO(tarv::Problem);
