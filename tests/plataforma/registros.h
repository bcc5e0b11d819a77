// The API's records, as the client library declares them.
#pragma once

#include "tarv/problema.h"
#include "tarv/registros_entregas.h"
#include "tarv/registros_logs.h"
#include "tarv/registros_projetos.h"
#include "tarv/registros_seguranca.h"
#include "tarv/registros_servicos.h"
#include "tarv/registros_usuarios.h"
