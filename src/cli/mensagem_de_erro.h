// The text shown after "erro: " for any error that reaches the user.
#pragma once

#include <string>

#include "tarv/erro.h"

namespace tarv::cli {

std::string mensagemDeErro(const tarv::Erro& erro);

}  // namespace tarv::cli
