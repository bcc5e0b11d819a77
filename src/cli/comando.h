// The command table: one entry per command word.
#pragma once

#include <functional>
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

// A flag of every command, taken out of the words before the command's own are read.
struct FlagGlobal {
  std::string_view Nome;
  // Given as "NOME VALOR" or "NOME=VALOR"; without, the exact word.
  bool ComValor = false;
  // The usage error when the value is missing; "%s" is the flag.
  std::string_view SemValor = "%s precisa de um valor";
};

// What was taken out: whether the flag was there, and its last value.
struct FlagRecortada {
  bool Presente = false;
  std::optional<std::string> Valor{};
};

// Given each word kept, in order: whether the next word is the value of another flag, to be
// kept without being looked at.
using ValorEmSeguida = std::function<bool(const std::string& mantida)>;

// Takes every `flag` out of `palavras`.
Resultado<FlagRecortada> recortarFlag(Args& palavras, const FlagGlobal& flag,
                                      const ValorEmSeguida& valorEmSeguida = nullptr);

inline constexpr FlagGlobal kFlagJson{.Nome = "--json"};
inline constexpr FlagGlobal kFlagJq{.Nome = "--jq", .ComValor = true};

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

// The subcommand of `cmd` named `nome` (empty: the command itself), or none.
const Subcomando* subcomandoChamado(const Comando& cmd, std::string_view nome);

// Takes `--profile NOME` and `--profile=NOME` out of the words after the command's name,
// wherever they are except as another flag's value; the last one given counts.
Resultado<std::optional<std::string>> tirarPerfil(const Comando& cmd, Args& palavras);

// Reads the words after the command's name by its declaration.
Resultado<Lidos> lerComando(const Comando& cmd, Args palavras);

// Keyed by `Nome`; it has no order of its own, so listings sort the names.
using Tabela = std::unordered_map<std::string, Comando>;

}  // namespace tarv::cli
