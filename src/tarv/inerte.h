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

// The character set of the locale the output is read in: UTF-8, or one where only ASCII is
// known to mean what it means to us.
enum class Codificacao { UTF8, Outra };

// Decided from a codeset name ("UTF-8", "utf8", "ANSI_X3.4-1968").
Codificacao codificacaoDoCodeset(std::string_view codeset);
// Decided from a locale name ("pt_BR.UTF-8", "C.utf8@euro"): UTF-8 when its codeset says so,
// and for the C and POSIX locales, which name none.
Codificacao codificacaoDoNomeDoLocal(std::string_view nome);
// The process's locale (LC_ALL, LC_CTYPE, LANG), read once; the process's own locale is left
// as it is. A locale that is not installed is judged by its name.
Codificacao codificacaoDoLocal();

// Text from outside (a server, a file, another program) made safe to show a person: each
// control character but tab and line feed in caret notation (ESC as ^[, DEL as ^?, a C1 code
// point as ^[ and the character 0x40 above it), each invalid byte as U+FFFD. Bidirectional
// controls and invisible format characters, which can make a name read as another, are shown
// as their code ("<U+202E>"); so is everything outside ASCII when the character set is not
// UTF-8, where its bytes could act as 8-bit controls. A terminal then shows it and never takes
// it as a command. Applying it twice gives what once gives.
std::string inerte(std::string_view s, Codificacao codificacao);
// With the character set of the process's locale.
std::string inerte(std::string_view s);
// The same appended to `destino`, whose memory a caller showing many texts keeps.
void acrescentarInerte(std::string& destino, std::string_view s, Codificacao codificacao);
void acrescentarInerte(std::string& destino, std::string_view s);

}  // namespace tarv
