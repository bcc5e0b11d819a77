// The process a --jq filter runs in: a child forked when the run asks for a filter. It loads
// libjq, compiles the program and runs each document it is sent, and tells the run what came
// out. libjq cannot be stopped from outside while a program runs, and an assertion inside it
// aborts whatever process it is in; in a process of its own the run can stop it at any moment
// (an interrupt, too much memory), and an abort ends that process only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarv::cli {

// Each word of the filter's process is one frame: this byte, the payload's length (4 bytes,
// host order), the payload.
enum class QuadroDoJq : char {
  Pronto = 'P',      // the program compiled; the process waits for text
  Lido = 'L',        // every document in the text read so far ran; the bytes read (8 bytes)
  Resultado = 'R',   // a piece of the results, never cutting a UTF-8 sequence
  Fim = 'F',         // the text ended and every document in it ran
  Parada = 'H',      // halt or halt_error: the exit code (4 bytes), then the message
  Falha = 'E',       // an error: its message
  Uso = 'U',         // the program does not compile: the message
  SemMemoria = 'M',  // an allocation failed
};

inline constexpr std::size_t kCabecalhoDoQuadro = 5;
// The longest piece of results in one frame, so that the run holds no whole result.
inline constexpr std::size_t kPedacoDeResultado = 64 * 1024;

// The child's side, called right after fork: `canal` is its end of the socket pair, `pai` the
// run's process id. It ends the process with _exit and never returns.
[[noreturn]] void rodarProcessoDoFiltro(int canal, pid_t pai, const std::string& expressao);

}  // namespace tarv::cli
