// What the run tells of the requests it sends again: how many repetitions TARV_RETRIES allows,
// the line each pause writes on standard error, and what an error adds about its attempts.
#pragma once

#include <string>

#include "cli/variaveis.h"
#include "tarv/erro.h"
#include "tarv/http/repeticao.h"

namespace tarv::cli {

// TARV_RETRIES: repetitions after the first attempt, 0 to kRepeticoesMaximas; unset or empty,
// the default.
Resultado<int> repeticoesPedidas(const Variaveis& variaveis);

// "  … a API respondeu 503; tentando de novo em 1,2s (tentativa 2 de 4)".
std::string linhaDaRepeticao(const tarv::AvisoDeRepeticao& aviso);

// The lines an error adds about the attempts behind it, each after a newline; empty for a
// call of one attempt.
std::string textoDasTentativas(const tarv::Tentativas& t);

}  // namespace tarv::cli
