// A failure to reach the server, told to a person: what failed (the name, the connection, the
// certificate's authority, the proxy) and what to look at next, above libcurl's own words.
#pragma once

#include <optional>
#include <string>

#include "cli/execucao.h"
#include "tarv/erro.h"

namespace tarv::cli {

// The lines that go before the error's own message when `erro` is one of those failures
// (continuation lines indented as "erro: " leaves them); nothing for any other error.
std::optional<std::string> falhaDeTransporte(const Execucao& run, const tarv::Erro& erro);

}  // namespace tarv::cli
