// Short runs of a helper program found on the search path: standard input fed from memory,
// standard output captured, standard error discarded, and a hard limit on how long it may take.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/contexto.h"
#include "tarv/erro.h"

namespace tarv {

// No executable of that name in any directory of PATH.
inline const Erro ErrProgramaAusente = Erro::fixo("tarv: programa não encontrado no PATH");

// The first executable regular file named `nome` in the directories of PATH.
std::optional<std::string> AcharNoPath(std::string_view nome);

struct PedidoDePrograma {
  // Looked up with AcharNoPath and run directly, without a shell.
  std::string nome{};
  std::vector<std::string> argumentos{};
  // Written to the child's standard input, which is then closed.
  std::string entrada{};
  // Past this the child and anything it started are killed: ErrPrazoEsgotado.
  std::chrono::milliseconds limite{5000};
  // When given, its cancellation ends the run the same way: ErrCancelado.
  const Contexto* ctx = nullptr;
};

struct ProgramaConcluido {
  // The exit status, or 128 plus the signal that ended the child.
  int status = -1;
  std::string saida;
};

// Runs the program to its end. The child inherits the environment but none of this process's
// descriptors: its standard error goes to /dev/null, so it never holds ours open. When the
// run fails, nothing of the child is left behind.
Resultado<ProgramaConcluido> RodarPrograma(const PedidoDePrograma& pedido);

// Writes what the pipe takes now (0 when it takes nothing yet). SIGPIPE is held back during the
// write, so a child that closed its input gives EPIPE here instead of ending this process; the
// process's own handling of SIGPIPE is left as it was, since the children it starts inherit it.
Resultado<std::size_t> escreverSemSigpipe(int fd, std::string_view dados);

}  // namespace tarv
