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

// `comando` as a hint names it: where a person reads the error stream and a profile other than
// the default is in force, followed by `--profile <nome>`, so that the command typed acts on
// that profile.
std::string comandoNoPerfil(const Execucao& run, std::string_view comando);

// "atenção: " and `texto`, as one line. `texto` is our words around outside text already made
// safe to show; a line after its first starts with nine spaces, under the text.
void escreverAtencao(std::ostream& saida, std::string_view texto);

// The same on the run's standard error. Where a person reads it, a failure to reach the server
// first says what failed and what to look at (cli/falha_de_transporte.h), and a sign-in named
// keeps the profile in force; in colour (cli/cor.h), the prefix red ("erro:") or yellow
// ("atenção:"), and an error's "Rode `…`" lines dim.
void escreverErro(const Execucao& run, const tarv::Erro& erro);
void escreverAtencao(const Execucao& run, std::string_view texto);

}  // namespace tarv::cli
