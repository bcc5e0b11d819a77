// The lines that tell the user of an error ("erro: ") or of a warning ("atenção: ") on the
// error stream.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "cli/cor.h"
#include "cli/execucao.h"
#include "tarv/erro.h"

namespace tarv::cli {

// The text shown after "erro: " for any error that reaches the user.
std::string mensagemDeErro(const tarv::Erro& erro);

// "erro: " and the error's text, as one line.
void escreverErro(std::ostream& saida, const tarv::Erro& erro);

// "atenção: " and `texto`, as one line. `texto` is our words around outside text already made
// safe to show; a line after its first starts with nine spaces, under the text.
void escreverAtencao(std::ostream& saida, std::string_view texto);

// The same on the run's standard error, in colour where a person reads it: the prefix red
// ("erro:") or yellow ("atenção:"), and an error's "Rode `…`" lines dim.
void escreverErro(const Execucao& run, const tarv::Erro& erro);
void escreverAtencao(const Execucao& run, std::string_view texto);

}  // namespace tarv::cli
