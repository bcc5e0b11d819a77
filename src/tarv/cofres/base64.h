// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#pragma once

#include <string>
#include <string_view>

#include "tarv/erro.h"

namespace tarv {

std::string CodificarBase64(std::string_view bytes);
// Strict: the length must be a multiple of 4, "=" only as the final padding, no white space.
Resultado<std::string> DecodificarBase64(std::string_view texto);

}  // namespace tarv
