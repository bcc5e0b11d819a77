// Application credentials: machine credentials made in the platform's console, told apart by
// the prefix with which the platform issues them (a build setting).
#pragma once

#include <string_view>

namespace tarv {

inline constexpr std::string_view kPrefixoDeAplicacao = TARV_PREFIXO_DE_APLICACAO;

// Whether `credencial`, without surrounding white space, begins with the prefix (case counts).
bool EhCredencialDeAplicacao(std::string_view credencial);

}  // namespace tarv
