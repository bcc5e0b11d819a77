// What a command accepts, declared once beside its entry in the table: its subcommands, and per
// subcommand its positional arguments and its flags. The parser, the completion scripts and the
// manual pages all read this declaration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cache_de_nomes.h"
#include "tarv/erro.h"

namespace tarv {
class Contexto;
}  // namespace tarv

namespace tarv::cli {

struct Execucao;
struct Lidos;

// A flag's name as the command that declares it reads it: one constant used both in the
// declaration (`.Nome = kYes`) and to read the value (`lidos.tem(kYes)`). It is never made
// from a string at the place of reading, and reading one the subcommand read does not declare
// stops the program (a test that runs the command finds it), where a string would read "absent".
class Opcao {
 public:
  explicit constexpr Opcao(std::string_view nome) : Nome(nome) {}
  operator std::string() const { return std::string(Nome); }

  std::string_view Nome;
};

// Runs a subcommand with what the parser read by its declaration.
using Executor = Resultado<void> (*)(const Contexto& ctx, Execucao& run, const Lidos& lidos);
// The usage errors of what was read as a whole (a positional or a flag the subcommand needs):
// told before anything is read from the configuration, the credential or the platform.
using Conferencia = Resultado<void> (*)(const Execucao& run, const Lidos& lidos);

// Checks a flag's value as it is met; an error stops the reading there.
using Validador = Resultado<void> (*)(std::string_view flag, std::string_view valor);
// A flag the command knows only to refuse it: the error, given the next word (empty at the end).
using Recusa = tarv::Erro (*)(std::string_view flag, std::string_view proximo);

struct Flag {
  std::string Nome;
  std::vector<std::string> Sinonimos{};
  bool ComValor = false;
  // The platform list the value names, for completion.
  std::optional<Lista> Nomeia{};
  // The fixed words the value is one of, for completion (the platform checks them).
  std::vector<std::string> Palavras{};
  // The usage error when the value is missing; "%s" is the flag as typed. Empty: the usual one.
  std::string SemValor{};
  // Also read as `--nome=valor`.
  bool ComIgual = false;
  Validador Validar = nullptr;
  Recusa Recusar = nullptr;
  // With `Recusar`: as the last word the flag lacks its value first; refused only with one.
  bool ValorAntesDaRecusa = false;
  // A flag only when it is the first word; anywhere else the word is read as any other.
  bool SoNoComeco = false;
  // A missing value is no usage error here: the flag is read without one, and the command
  // tells what is missing when it comes to use it.
  bool ValorPodeFaltar = false;
  // A flag without value that refuses one: the usage error of `--nome=valor`, and of a word
  // right after the flag that is no flag here (a secret typed where it would be seen).
  std::string ValorRecusado{};
  // Taken out with its value before the other flags are read, wherever it is, even where it
  // would be another flag's value.
  bool AntesDasOutras = false;
  // The value is an identifier even where the platform also knows the list by name (it goes
  // into a request's body, not its path): completion offers identifiers.
  bool SoIdentificador = false;
};

struct Posicional {
  std::string Nome;
  std::optional<Lista> Nomeia{};
};

// How the words after the subcommand are read.
enum class Ordem {
  // The positional arguments come first, taken as they are (even when they begin with "-");
  // then only flags, where a word that is not a known flag without value needs a next word.
  PosicionaisPrimeiro,
  // Flags and positional arguments in any order; a word beginning with "-" that is no known
  // flag is an unknown argument.
  Livre,
  // Only the positional arguments (or a first-word flag) are read; the words after them are
  // ignored, except the flags read before the others (`AntesDasOutras`), wherever they are.
  SoPosicionais,
};

struct Subcomando {
  // Empty: the command itself, when it has no subcommands.
  std::string Nome{};
  std::vector<Posicional> Posicionais{};
  std::vector<Flag> Flags{};
  Ordem Leitura = Ordem::PosicionaisPrimeiro;
  // PosicionaisPrimeiro only: a last word is a flag lacking its value before its name is checked.
  bool FaltaAntesDoNome = false;
  // The message of an unknown flag; "%q" or "%s" is the word.
  std::string Desconhecido = "argumento desconhecido: %q";
  // Changes something at the platform.
  bool Escreve = false;
  // Checked after the words are read, before `Rodar`, which counts on what it checked.
  Conferencia Conferir = nullptr;
  // What runs the subcommand.
  Executor Rodar = nullptr;
};

// What the parser read, by the declaration's canonical flag names.
struct Lidos {
  // The declaration read; the flags are read through it.
  const Subcomando* Declaracao = nullptr;
  std::vector<std::string> Posicionais;
  bool Json = false;
  // The profile named among the words, if one was.
  std::optional<std::string> Perfil{};
  // The subcommand read changes something at the platform.
  bool Escreve = false;
  // The jq program of "--jq", when one was given.
  std::optional<std::string> Jq{};
  // The words left unread (Ordem::SoPosicionais) that look like flags and are none of the
  // subcommand's, as typed.
  std::vector<std::string> Ignoradas{};

  // Each of these stops the program when `Declaracao` does not declare `flag`.
  bool tem(Opcao flag) const;
  // The last value given to `flag`.
  std::optional<std::string> valor(Opcao flag) const;
  // Every value given to `flag`, in order.
  std::vector<std::string> valores(Opcao flag) const;
  // The positional argument `i`, or empty.
  std::string posicional(std::size_t i) const;

  struct Lida {
    std::string flag;
    std::optional<std::string> valor;
  };
  std::vector<Lida> Flags;
  // Whether `lida`, one of `Flags`, is `flag`.
  bool ehDe(const Lida& lida, Opcao flag) const;

 private:
  void exigirDeclarada(Opcao flag) const;
};

// The flag of `sub` named `palavra`, by name or synonym.
const Flag* flagDe(const Subcomando& sub, std::string_view palavra);

// The flag `palavra` names as the parser takes it at that place (`primeira`: the first word after
// the subcommand), or none.
const Flag* flagNaPosicao(const Subcomando& sub, std::string_view palavra, bool primeira);

// Reads `palavras` (the words after the subcommand) by `sub`.
Resultado<Lidos> lerArgumentos(const Subcomando& sub, std::vector<std::string> palavras);

// Where a person reads the error stream, one "atenção:" line for each of `lidos.Ignoradas`:
// a flag typed for nothing would otherwise pass for one that did something. `comando` is the
// command and subcommand as typed ("projects list").
void avisarDasIgnoradas(const Execucao& run, std::string_view comando, const Lidos& lidos);

}  // namespace tarv::cli
