// --jq: the JSON a command prints, filtered through a jq program. The jq library is loaded
// only when a run asks for a filter, so no other run pays for it, and a machine without it
// runs every command but this one.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "tarv/erro.h"

namespace tarv::cli {

// The library's file name, as the dynamic loader looks it up.
inline constexpr std::string_view kBibliotecaJq = "libjq.so.1";

class FiltroJq {
 public:
  // Loads the library and compiles `expressao`. A library that cannot be loaded is an ordinary
  // error; an expression that does not compile is a usage error quoting jq's messages.
  static Resultado<FiltroJq> compilar(std::string_view expressao);

  FiltroJq(FiltroJq&&) noexcept;
  FiltroJq& operator=(FiltroJq&&) noexcept;
  ~FiltroJq();

  // More of the JSON text; the results of each document it completes are appended to `saida`,
  // each on its own line: a string as its raw text, any other value as jq prints it (two
  // spaces of indentation).
  Resultado<void> alimentar(std::string_view texto, std::string& saida);
  // The end of the text: a document left unfinished is an error.
  Resultado<void> concluir(std::string& saida);

  struct Estado;

 private:
  explicit FiltroJq(std::unique_ptr<Estado> estado);
  Resultado<void> consumir(std::string& saida);
  std::unique_ptr<Estado> e_;
};

// What a command writes passes the filter on its way to `destino`, document by document as it
// is written, so a stream of JSON lines comes out as it flows. The first failure stops the
// filtering and makes every later write fail, so the command stops too; `concluir` tells it.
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
  void escrever(std::string resultados);

  FiltroJq& filtro_;
  std::ostream& destino_;
  bool terminal_;
  std::optional<tarv::Erro> erro_;
};

}  // namespace tarv::cli
