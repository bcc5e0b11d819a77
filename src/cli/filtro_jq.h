// --jq: the JSON a command prints, filtered through a jq program. The jq library is loaded
// only when a run asks for a filter, so no other run pays for it, and a machine without it
// runs every command but this one. jq's own command reads ~/.jq into every program; tarv does
// not, so no file in the home changes what a filter does with a credential's answers.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "tarv/contexto.h"
#include "tarv/erro.h"

namespace tarv::cli {

// The library's file name, as the dynamic loader looks it up.
inline constexpr std::string_view kBibliotecaJq = "libjq.so.1";

// How much more memory the filter's process may take once its program compiled. The largest
// answer tarv reads is 64 MiB, which libjq holds in about ten times its size: any answer can
// be filtered, and a runaway filter stops long before it weighs on the machine.
inline constexpr std::size_t kMemoriaDoFiltro = 1024 * 1024 * 1024;

// halt_error: the run ends with the exit code the filter chose, its message on standard error
// as jq prints it.
struct ParadaDoFiltro {
  int Codigo = 0;
  std::string Mensagem;
};

// Where a filter's results go as they come: through `inerte` when a person reads them, and
// flushed whenever the filter has nothing more at hand.
struct DestinoDoFiltro {
  std::ostream& saida;
  bool terminal = false;
};

// A jq program, run in a process of its own (cli/filtro_jq_processo.h) that the run's
// cancellation and a memory bound can stop at any moment.
class FiltroJq {
 public:
  // Starts the filter's process, which loads the library and compiles `expressao`; `ctx`
  // outlives the filter. A library that cannot be loaded is an ordinary error; an expression
  // that does not compile, or that would read modules (import, include, module), is a usage
  // error quoting why.
  static Resultado<FiltroJq> compilar(const Contexto& ctx, std::string_view expressao,
                                      std::size_t memoria = kMemoriaDoFiltro);

  FiltroJq(FiltroJq&&) noexcept;
  FiltroJq& operator=(FiltroJq&&) noexcept;
  ~FiltroJq();

  // More of the JSON text; the results of each document it completes go to `destino`, each
  // on its own line: a string as its raw text, any other value as jq prints it (two spaces of
  // indentation). Returns once every document completed so far ran.
  Resultado<void> alimentar(std::string_view texto, const DestinoDoFiltro& destino);
  // The end of the text: a document left unfinished is an error. After a halt, its outcome.
  Resultado<void> concluir(const DestinoDoFiltro& destino);
  // The filter has ended, at the end of its text or before it (halt, halt_error, a failure,
  // an interrupt): nothing more is filtered, and `concluir` tells the outcome.
  bool terminou() const;

  struct Estado;

 private:
  explicit FiltroJq(std::unique_ptr<Estado> estado);
  std::unique_ptr<Estado> e_;
};

// Whether `expressao` opens with a directive that reads modules from files (import, include,
// module): jq takes them only before anything else, after blanks and comments.
bool leModulos(std::string_view expressao);

// What a command writes passes the filter on its way to `destino`, document by document as it
// is written, so a stream of JSON lines comes out as it flows. The first failure, or a halt,
// stops the filtering and makes every later write fail, so the command stops too; `concluir`
// tells the outcome.
class SaidaFiltrada final : public std::streambuf {
 public:
  // `terminal`: `destino` is read by a person, so results pass `inerte`.
  SaidaFiltrada(FiltroJq& filtro, std::ostream& destino, bool terminal);
  // After the command: the end of the text, and the filter's first failure.
  Resultado<void> concluir();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool passar(std::string_view texto);

  FiltroJq& filtro_;
  DestinoDoFiltro destino_;
  std::optional<tarv::Erro> erro_;
};

}  // namespace tarv::cli
