// The line that shows a person that a wait is alive: one line on standard error, rewritten in
// place with the time elapsed, and erased before anything else is written. Only a person sees
// it: piped, redirected or in CI, a wait writes exactly what it wrote before.
#pragma once

#include <chrono>
#include <streambuf>
#include <string>
#include <string_view>

#include "cli/execucao.h"

namespace tarv::cli {

// Back to the line's start and erased to its end: what takes the line away.
inline constexpr std::string_view kApagarALinha = "\r\x1b[K";

// The line for `decorrido` whole seconds, drawn over whatever the line held.
std::string textoDaEspera(std::chrono::seconds decorrido);

// Counted from its construction. While it lives, every write to the run's standard error erases
// the line first (whoever writes: a narrative line, a retry's notice), and it erases the line on
// its destruction, so the command's end (its error, "interrompido") starts on a clean line.
// Between its construction and its end, nothing else should write to standard output.
class LinhaDeEspera {
 public:
  explicit LinhaDeEspera(const Execucao& run);
  ~LinhaDeEspera();
  LinhaDeEspera(const LinhaDeEspera&) = delete;
  LinhaDeEspera& operator=(const LinhaDeEspera&) = delete;

  // Draws the line when a new whole second has passed since it was last drawn (the first at
  // one second), so a wait that calls this often still writes at most once a second.
  void atualizar();
  // Takes the line away, when it shows.
  void apagar();
  // The run's pause of `pausa`, cut at each second so the line keeps counting; one pause, as
  // ever, when no person sees the line.
  Resultado<void> pausar(const Contexto& ctx, std::chrono::milliseconds pausa);

 private:
  // Stands in for standard error's buffer: erases the line before passing any byte on.
  class Guarda final : public std::streambuf {
   public:
    explicit Guarda(LinhaDeEspera& linha) : linha_(linha) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    LinhaDeEspera& linha_;
  };

  void escrever(std::string_view bytes);

  const Execucao& run_;
  bool ativa_;
  tarv::Cronometro::time_point inicio_;
  std::chrono::seconds desenhada_{0};
  bool mostrando_ = false;
  Guarda guarda_{*this};
  std::streambuf* destino_ = nullptr;
};

}  // namespace tarv::cli
