// Runs one child program the way a person or a pipeline would: chosen arguments and
// environment, standard input from /dev/null, a pipe or a pseudo-terminal, standard output
// and standard error captured apart (or standard output sent to a file), and signals sent once
// the run reaches a given state: never after a fixed delay, which a loaded machine outruns.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Execucao;

// A state of the run, tested on what the child printed so far (or on anything else, such as
// the platform's request log) as output arrives and every few milliseconds.
struct Condicao {
  // Names it in failure messages: "stderr contém \"x\"".
  std::string descricao;
  std::function<bool(const Execucao&)> cumprida;
  // Least time between two tests, for conditions that cost a request each.
  std::chrono::milliseconds intervalo{0};
};

Condicao erroContem(std::string texto);
Condicao saidaContem(std::string texto);

// A signal sent once its condition holds. If it has not held within `prazo`, or the child ends
// first, the test fails saying which, and the child is killed.
struct Sinal {
  int numero = SIGINT;
  Condicao quando;
  std::chrono::milliseconds prazo{30000};
};

// Ctrl-C once `quando` holds.
inline Sinal interromperQuando(Condicao quando) {
  return Sinal{SIGINT, std::move(quando)};
}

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
  // When set, the child's standard output is this file (opened for writing, e.g. "/dev/full")
  // and `Execucao::saida` stays empty.
  std::string saidaPara;
  // Past this the child's process group is killed and the run marked as stuck. Counted from the
  // start, or from the last signal; while a signal waits for its condition, its `prazo` rules.
  std::chrono::milliseconds limite{20000};
  // Sent in order: each one's condition is tested only after the one before was sent.
  std::vector<Sinal> sinais;
  // When set, `texto` is typed only once this holds (after a prompt, say); until then nothing.
  std::optional<Condicao> digitarQuando;
  // Standard descriptors (0, 1, 2) the child starts with closed, as after `<&-` or `>&-`.
  std::vector<int> fechados;
  // The child's working directory; empty: the test's own.
  std::string diretorio;
  // Standard output and standard error each on a pseudo-terminal of its own, `colunas` wide, as
  // a person's shell gives them; what the child wrote is read back byte for byte (no "\r" is
  // added to line ends).
  bool saidaEmTerminal = false;
  bool erroEmTerminal = false;
  unsigned short colunas = 80;
};

struct Execucao {
  // The child's process id, known from its start (for conditions that look at /proc).
  pid_t pid = 0;
  std::string saida;
  std::string erro;
  // What the pseudo-terminal showed: the echo of the input and anything written to the tty.
  std::string terminal;
  // Whether the pseudo-terminal echoed input once the child was gone (terminal input only).
  std::optional<bool> ecoAoFim;
  // The exit status, or 128 plus the signal that ended the child.
  int codigo = -1;
  bool estourou = false;
  std::chrono::milliseconds duracao{0};
  // How many of `Pedido::sinais` were sent.
  std::size_t sinaisEnviados = 0;
  // From the last signal sent to the child's end; set only when one was sent.
  std::optional<std::chrono::milliseconds> aposInterrupcao;
};

// Runs the child to its end (or to the limit). A failure to start it is reported as exit
// status 127 with the reason on `erro`.
Execucao executar(const Pedido& pedido);

// Waits, testing every `intervalo`, until `cumprida` holds; past `prazo` the test fails naming
// `descricao` and the answer is false. For state outside any run (the platform
// finishing its work, say).
bool esperarAte(const std::function<bool()>& cumprida, const std::string& descricao,
                std::chrono::milliseconds prazo = std::chrono::seconds(30),
                std::chrono::milliseconds intervalo = std::chrono::milliseconds(20));

}  // namespace e2e
