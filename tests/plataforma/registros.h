// The API's records, as the client library declares them.
#pragma once

#include "tarv/http/problema.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/logs.h"
#include "tarv/registros/projetos.h"
#include "tarv/registros/seguranca.h"
#include "tarv/registros/servicos.h"
#include "tarv/registros/usuarios.h"
