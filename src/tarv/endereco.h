// Addresses as people see them: a password written into one never reaches the screen.
#pragma once

#include <string>
#include <string_view>

namespace tarv {

// `endereco` with the password of its user information ("https://ana:segredo@host/...")
// replaced by "***"; an address without a password comes back unchanged.
std::string mascararSenha(std::string_view endereco);

}  // namespace tarv
