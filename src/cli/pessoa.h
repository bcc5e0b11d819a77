// Whether a person reads a stream: what only people are shown (colour, tables cut to fit, a line
// that shows a wait is alive, a choice offered) goes through here, so a pipe, a file and CI keep
// every byte as it was.
#pragma once

#include "cli/execucao.h"

namespace tarv::cli {

enum class Fluxo { Saida, Erro };

// `fluxo` is a terminal and the run is not in CI (`CI` set, to anything).
bool paraUmaPessoa(const Execucao& run, Fluxo fluxo);

// The width of the terminal that shows `fluxo`, for a person; 0 when unknown or not for one.
unsigned colunasParaUmaPessoa(const Execucao& run, Fluxo fluxo);

// What the system says of the process's standard output and error.
Execucao::Terminais terminaisDoProcesso();

}  // namespace tarv::cli
