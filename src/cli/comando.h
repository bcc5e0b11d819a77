// The command table: one entry per command word.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/declaracao.h"
#include "cli/execucao.h"
#include "tarv/contexto.h"
#include "tarv/erro.h"

namespace tarv::cli {

using Args = std::vector<std::string>;

// The arguments without every exact "--json", and whether there was one.
std::pair<Args, bool> recortarFlagJSON(Args args);
// The arguments without every "--jq EXPRESSÃO" and "--jq=EXPRESSÃO", and the last expression;
// a "--jq" with nothing after it is a usage error.
Resultado<std::pair<Args, std::optional<std::string>>> recortarFlagJq(Args args);

struct Comando {
  std::string Nome;
  std::string Resumo;
  std::string Uso;
  std::string Detalhe;
  // The declaration: one entry with an empty name when the command has no subcommands.
  std::vector<Subcomando> Subcomandos{};
  // The word "--json" is taken out wherever it is, before anything else is read.
  bool Json = false;
  // "--jq EXPRESSÃO" is taken out the same way (it implies "--json"); always read with `Json`.
  bool Jq = false;
  // Checks of the whole list of words (after "--json" is taken out) that come before the
  // subcommand is chosen.
  Resultado<void> (*Preverificar)(const Args& palavras) = nullptr;
  // With subcommands: the usage errors of a missing and of an unknown one ("%q" is the word).
  std::string SemSubcomando{};
  std::string SubcomandoDesconhecido = "subcomando desconhecido: %q";
  // With subcommands: the one read when no word is given (empty: `SemSubcomando` is the error).
  std::string SubcomandoPadrao{};
  // Reads no configuration, so no profile is chosen for it (a malformed one is no error).
  bool SemPerfil = false;
};

// Takes `--profile NOME` and `--profile=NOME` out of the words after the command's name,
// wherever they are except as another flag's value; the last one given counts.
Resultado<std::optional<std::string>> tirarPerfil(const Comando& cmd, Args& palavras);

// Reads the words after the command's name by its declaration.
Resultado<Lidos> lerComando(const Comando& cmd, Args palavras);

// Keyed by `Nome`; it has no order of its own, so listings sort the names.
using Tabela = std::unordered_map<std::string, Comando>;

}  // namespace tarv::cli
