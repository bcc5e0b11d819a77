// Manual pages in roff: tarv(1) and one page per command, tarv-<command>(1). Their bodies are
// the help texts that `tarv --help` and `tarv <command> --help` print.
#pragma once

#include <string>
#include <string_view>

#include "cli/comando.h"

namespace tarv::docs {

// `texto` as roff input: backslashes and control-looking line starts escaped, every non-ASCII
// character as a \[uXXXX] escape so any groff reads it whatever its input encoding.
std::string roff(std::string_view texto);

// `data` is the build's date (YYYY-MM-DD) or empty.
std::string paginaGeral(const cli::Tabela& tabela, std::string_view data);
std::string paginaDoComando(const cli::Comando& cmd, std::string_view data);

}  // namespace tarv::docs
