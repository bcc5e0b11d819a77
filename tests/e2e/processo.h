// Runs one child program the way a person or a pipeline would: chosen arguments and
// environment, standard input from /dev/null, a pipe or a pseudo-terminal, standard output
// and standard error captured apart, and an optional Ctrl-C after a delay.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

enum class ModoDeEntrada {
  Nula,      // /dev/null
  Texto,     // a pipe fed with `texto`, then closed
  Terminal,  // a pseudo-terminal fed with `texto`; it stays open (send "\x04" for end of input)
};

struct Pedido {
  std::string programa;
  std::vector<std::string> args;
  // The child's whole environment, as "NOME=valor"; nothing is inherited.
  std::vector<std::string> ambiente;
  ModoDeEntrada entrada = ModoDeEntrada::Nula;
  std::string texto;
  // Past this the child's process group is killed and the run marked as stuck.
  std::chrono::milliseconds limite{20000};
  // SIGINT to the child after this long.
  std::optional<std::chrono::milliseconds> interromperApos;
};

struct Execucao {
  std::string saida;
  std::string erro;
  // What the pseudo-terminal showed: the echo of the input and anything written to the tty.
  std::string terminal;
  // The exit status, or 128 plus the signal that ended the child.
  int codigo = -1;
  bool estourou = false;
  std::chrono::milliseconds duracao{0};
  // From SIGINT to the child's end; set only when an interrupt was sent.
  std::optional<std::chrono::milliseconds> aposInterrupcao;
};

// Runs the child to its end (or to the limit). A failure to start it is reported as exit
// status 127 with the reason on `erro`.
Execucao executar(const Pedido& pedido);

}  // namespace e2e
