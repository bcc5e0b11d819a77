// Text that came from outside made safe to show a person. The library's own diagnostics (the
// HTTP trace) and the command layer's output both pass it, so there is one rule for both.
#pragma once

#include <string>
#include <string_view>

namespace tarv {

// One UTF-8 step: the code point at `pos` and its length; an invalid byte is U+FFFD, length 1.
struct Runa {
  char32_t valor;
  std::size_t tamanho;
};
Runa decodificar(std::string_view s, std::size_t pos);

// Text from outside (a server, a file, another program) made safe to show a person: each
// control character but tab and line feed in caret notation (ESC as ^[, DEL as ^?, a C1 code
// point as ^[ and the character 0x40 above it), each invalid byte as U+FFFD. A terminal then
// shows it and never takes it as a command.
std::string inerte(std::string_view s);

}  // namespace tarv
