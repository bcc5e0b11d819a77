// Colour where a person reads: each stream decides apart, and only our own SGR codes are
// written, around text that is already safe to show (outside text passed through `inerte`),
// so a code from outside never reaches a terminal as a command. JSON never passes here.
#pragma once

#include <string>
#include <string_view>

#include "cli/execucao.h"
#include "cli/pessoa.h"

namespace tarv::cli {

// Whether a stream gets colour.
struct Estilo {
  bool Cor = false;
};

// On for a person (`paraUmaPessoa`) unless `NO_COLOR` is set (to anything, empty included) or
// `TERM` is "dumb". `CLICOLOR_FORCE` set to anything but "" or "0" turns it on anywhere, a pipe
// and CI included, as its convention says; `NO_COLOR` still wins over it.
Estilo estiloDe(const Execucao& run, Fluxo fluxo);

// What a state says of the thing it describes (yellow for work under way); `Atencao` is the
// yellow of a warning.
enum class Tom { Neutro, Sucesso, Falha, Andamento, Atencao };

// The tone of one of the platform's state codes ("ready", "failed", "queued"…); an unknown
// code is neutral. A service that is "running" runs: success.
Tom tomDoEstado(std::string_view codigo);

// `textoJaSeguro` in the colour of `tom`, or as it is when the style has none or the tone is
// neutral.
std::string pintar(const Estilo& estilo, Tom tom, std::string_view textoJaSeguro);
// The same with the tone of the state code `estado` (which is not shown: the text may be the
// platform's display of it).
std::string pintarEstado(const Estilo& estilo, std::string_view estado,
                         std::string_view textoJaSeguro);
// A hint that is there to be read after the line it follows: dim.
std::string esmaecer(const Estilo& estilo, std::string_view textoJaSeguro);

}  // namespace tarv::cli
