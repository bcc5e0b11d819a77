#include "processo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tarv/descritor.h"
#include "tarv/programa.h"

namespace e2e {

namespace {

using Relogio = std::chrono::steady_clock;

using tarv::Descritor;

// A pipe's two ends, each closed when it leaves scope.
struct Cano {
  Descritor leitura, escrita;
};

bool abrirCano(Cano& c) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  c.leitura = Descritor(fds[0]);
  c.escrita = Descritor(fds[1]);
  return true;
}

// The controlling side of a new pseudo-terminal and the path of its other side.
bool abrirTerminal(Descritor& mestre, std::string& caminho) {
  int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  mestre = Descritor(fd);
  char nome[128];
  if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, nome, sizeof nome) != 0) return false;
  caminho = nome;
  return true;
}

// A pseudo-terminal for the child's output: its controlling side, read like a pipe, and a copy
// of its other side held open until the child is gone (before the child opens it, reading the
// controlling side would say "end" at once).
struct TerminalDeSaida {
  Descritor mestre, escravo;
  std::string caminho;
};

bool abrirTerminalDeSaida(TerminalDeSaida& t, unsigned short colunas) {
  if (!abrirTerminal(t.mestre, t.caminho)) return false;
  t.escravo = Descritor(open(t.caminho.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!t.escravo.aberto()) return false;
  winsize tamanho{};
  tamanho.ws_row = 24;
  tamanho.ws_col = colunas;
  termios modo{};
  if (ioctl(t.escravo.fd(), TIOCSWINSZ, &tamanho) != 0 || tcgetattr(t.escravo.fd(), &modo) != 0)
    return false;
  modo.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written, "\n" not "\r\n"
  modo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  return tcsetattr(t.escravo.fd(), TCSANOW, &modo) == 0;
}

std::vector<char*> comoVetor(const std::vector<std::string>& textos) {
  std::vector<char*> v;
  v.reserve(textos.size() + 1);
  for (const auto& t : textos) v.push_back(const_cast<char*>(t.c_str()));
  v.push_back(nullptr);
  return v;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void tornarFilho(int entrada, int saida, int erro, const char* terminal,
                              const char* programa, char** argv, char** envp, const int* fechados,
                              std::size_t nFechados, const char* diretorio,
                              const char* terminalDaSaida, const char* terminalDoErro) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (terminal) {
    setsid();  // a new session, so the terminal opened next becomes the controlling one
    entrada = open(terminal, O_RDWR);
    if (entrada < 0) _exit(127);
  } else {
    setpgid(0, 0);
  }
  if (terminalDaSaida) saida = open(terminalDaSaida, O_RDWR | O_NOCTTY);
  if (terminalDoErro) erro = open(terminalDoErro, O_RDWR | O_NOCTTY);
  if (saida < 0 || erro < 0) _exit(127);
  dup2(entrada, STDIN_FILENO);
  dup2(saida, STDOUT_FILENO);
  dup2(erro, STDERR_FILENO);
  for (std::size_t i = 0; i < nFechados; ++i) close(fechados[i]);
  if (diretorio && chdir(diretorio) != 0) {
    const char msg[] = "chdir falhou\n";
    [[maybe_unused]] auto n = write(STDERR_FILENO, msg, sizeof msg - 1);
    _exit(127);
  }
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  sigset_t nenhum;
  sigemptyset(&nenhum);
  sigprocmask(SIG_SETMASK, &nenhum, nullptr);
  execve(programa, argv, envp);
  const char msg[] = "execve falhou\n";
  [[maybe_unused]] auto n = write(STDERR_FILENO, msg, sizeof msg - 1);
  _exit(127);
}

// Reads what is available into `destino`; false once the end was reached.
bool drenar(Descritor& d, std::string& destino) {
  char buf[65536];
  ssize_t n = read(d.fd(), buf, sizeof buf);
  if (n > 0) {
    destino.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  d.fechar();  // end of file, or EIO once the terminal's other side is gone
  return false;
}

std::chrono::milliseconds ms(Relogio::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

int statusDeSaida(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Sends `Pedido::sinais` in order as their conditions hold, and fails the test for one whose
// condition never held.
class Sinalizador {
 public:
  Sinalizador(const Pedido& p, pid_t pid, Relogio::time_point inicio)
      : sinais_(p.sinais), pid_(pid), desde_(inicio) {}

  bool pendente() const { return proximo_ < sinais_.size(); }
  std::string prazo() const { return std::to_string(sinais_[proximo_].prazo.count()); }
  std::size_t enviados() const { return proximo_; }
  // When the last one was sent; meaningful once `enviados()` > 0.
  Relogio::time_point ultimo() const { return desde_; }
  // When the run, from now on, counts as stuck.
  Relogio::time_point limite(std::chrono::milliseconds limiteDaRodada) const {
    return desde_ + (pendente() ? sinais_[proximo_].prazo : limiteDaRodada);
  }

  // Sends the next signal if its condition holds; false when it waited past its limit.
  bool avancar(const Execucao& ex) {
    while (pendente()) {
      const Sinal& s = sinais_[proximo_];
      const auto agora = Relogio::now();
      if (agora - testadoEm_ < s.quando.intervalo) return true;
      testadoEm_ = agora;
      if (!s.quando.cumprida(ex)) return Relogio::now() - desde_ < s.prazo;
      desde_ = Relogio::now();
      kill(pid_, s.numero);
      testadoEm_ = {};
      ++proximo_;
    }
    return true;
  }

  void falhar(const Execucao& ex, const std::string& porque) const {
    const Sinal& s = sinais_[proximo_];
    const char* nome = sigabbrev_np(s.numero);
    ADD_FAILURE() << "SIG" << (nome ? nome : "?") << " não foi enviado: " << porque
                  << " sem se cumprir «" << s.quando.descricao << "»"
                  << "\n--- stdout ---\n"
                  << ex.saida << "\n--- stderr ---\n"
                  << ex.erro;
  }

 private:
  const std::vector<Sinal>& sinais_;
  pid_t pid_;
  std::size_t proximo_ = 0;
  // Since when the next signal waits (or the last one was sent).
  Relogio::time_point desde_;
  Relogio::time_point testadoEm_{};
};

}  // namespace

Condicao erroContem(std::string texto) {
  return {"stderr contém \"" + texto + "\"", [t = std::move(texto)](const Execucao& ex) {
            return ex.erro.find(t) != std::string::npos;
          }};
}

Condicao saidaContem(std::string texto) {
  return {"stdout contém \"" + texto + "\"", [t = std::move(texto)](const Execucao& ex) {
            return ex.saida.find(t) != std::string::npos;
          }};
}

bool esperarAte(const std::function<bool()>& cumprida, const std::string& descricao,
                std::chrono::milliseconds prazo, std::chrono::milliseconds intervalo) {
  const auto fim = Relogio::now() + prazo;
  while (!cumprida()) {
    if (Relogio::now() >= fim) {
      ADD_FAILURE() << "passaram " << prazo.count() << " ms sem se cumprir «" << descricao << "»";
      return false;
    }
    std::this_thread::sleep_for(intervalo);
  }
  return true;
}

Execucao executar(const Pedido& p) {
  Execucao ex;
  Cano saida, erro, entrada;
  Descritor mestre, nula, arquivoDeSaida;
  std::string terminal;
  if (!abrirCano(saida) || !abrirCano(erro)) {
    ex.codigo = 127;
    ex.erro = "pipe: " + std::string(std::strerror(errno));
    return ex;
  }
  TerminalDeSaida terminalDaSaida, terminalDoErro;
  if ((p.saidaEmTerminal && !abrirTerminalDeSaida(terminalDaSaida, p.colunas)) ||
      (p.erroEmTerminal && !abrirTerminalDeSaida(terminalDoErro, p.colunas))) {
    ex.codigo = 127;
    ex.erro = "terminal de saída: " + std::string(std::strerror(errno));
    return ex;
  }
  // Read where the pipes would be.
  if (p.saidaEmTerminal) saida.leitura = std::move(terminalDaSaida.mestre);
  if (p.erroEmTerminal) erro.leitura = std::move(terminalDoErro.mestre);
  if (!p.saidaPara.empty()) {
    arquivoDeSaida =
        Descritor(open(p.saidaPara.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!arquivoDeSaida.aberto()) {
      ex.codigo = 127;
      ex.erro = p.saidaPara + ": " + std::strerror(errno);
      return ex;
    }
  }
  switch (p.entrada) {
    case ModoDeEntrada::Nula:
      nula = Descritor(open("/dev/null", O_RDONLY | O_CLOEXEC));
      break;
    case ModoDeEntrada::Texto:
      if (!abrirCano(entrada)) ex.codigo = 127;
      break;
    case ModoDeEntrada::Terminal:
      if (!abrirTerminal(mestre, terminal)) ex.codigo = 127;
      break;
  }
  if (ex.codigo == 127) {
    ex.erro = "entrada: " + std::string(std::strerror(errno));
    return ex;
  }
  // The terminal's settings outlive the child only while a controlling side stays open; the
  // loop below closes `mestre` once the child's side is gone.
  Descritor copiaDoMestre(mestre.aberto() ? fcntl(mestre.fd(), F_DUPFD_CLOEXEC, 3) : -1);

  std::vector<std::string> argv{p.programa};
  argv.insert(argv.end(), p.args.begin(), p.args.end());
  auto av = comoVetor(argv);
  auto ev = comoVetor(p.ambiente);
  const int fdEntrada = p.entrada == ModoDeEntrada::Texto ? entrada.leitura.fd() : nula.fd();
  const int fdSaida = arquivoDeSaida.aberto() ? arquivoDeSaida.fd() : saida.escrita.fd();

  const auto inicio = Relogio::now();
  pid_t pid = fork();
  if (pid < 0) {
    ex.codigo = 127;
    ex.erro = "fork: " + std::string(std::strerror(errno));
    return ex;
  }
  if (pid == 0)
    tornarFilho(fdEntrada, fdSaida, erro.escrita.fd(),
                p.entrada == ModoDeEntrada::Terminal ? terminal.c_str() : nullptr,
                p.programa.c_str(), av.data(), ev.data(), p.fechados.data(), p.fechados.size(),
                p.diretorio.empty() ? nullptr : p.diretorio.c_str(),
                p.saidaEmTerminal ? terminalDaSaida.caminho.c_str() : nullptr,
                p.erroEmTerminal ? terminalDoErro.caminho.c_str() : nullptr);

  ex.pid = pid;
  saida.escrita.fechar();
  erro.escrita.fechar();
  entrada.leitura.fechar();
  nula.fechar();
  arquivoDeSaida.fechar();
  if (!p.saidaPara.empty()) saida.leitura.fechar();

  // Input goes in from the loop below, so a child that prints before reading never
  // deadlocks against a full pipe.
  std::size_t escrito = 0;
  Descritor* destinoDaEntrada = nullptr;
  if (p.entrada == ModoDeEntrada::Texto) destinoDaEntrada = &entrada.escrita;
  if (p.entrada == ModoDeEntrada::Terminal) destinoDaEntrada = &mestre;
  if (p.entrada == ModoDeEntrada::Texto && p.texto.empty()) entrada.escrita.fechar();

  Sinalizador sinais(p, pid, inicio);
  bool podeDigitar = !p.digitarQuando;
  int status = 0;
  bool saiu = false, terminou = false;
  Relogio::time_point fimDoFilho{};
  while (!terminou) {
    if (!saiu && !ex.estourou) {
      // A signal still waiting when the run is cut fails the test, whether or not its
      // condition was tested in this very round (on a busy machine it often was not).
      const bool aTempo = sinais.avancar(ex);
      if (!aTempo || Relogio::now() >= sinais.limite(p.limite)) {
        if (sinais.pendente()) sinais.falhar(ex, "passaram " + sinais.prazo() + " ms");
        ex.estourou = true;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
      }
    }
    const auto agora = Relogio::now();

    pollfd fds[3];
    nfds_t n = 0;
    int iSaida = -1, iErro = -1, iMestre = -1;
    if (saida.leitura.aberto()) {
      iSaida = static_cast<int>(n);
      fds[n++] = {saida.leitura.fd(), POLLIN, 0};
    }
    if (erro.leitura.aberto()) {
      iErro = static_cast<int>(n);
      fds[n++] = {erro.leitura.fd(), POLLIN, 0};
    }
    if (!podeDigitar) podeDigitar = p.digitarQuando->cumprida(ex);
    const bool faltaEscrever =
        podeDigitar && destinoDaEntrada && destinoDaEntrada->aberto() && escrito < p.texto.size();
    if (mestre.aberto() || faltaEscrever) {
      const Descritor& d = mestre.aberto() ? mestre : *destinoDaEntrada;
      iMestre = static_cast<int>(n);
      short eventos = mestre.aberto() ? POLLIN : 0;
      if (faltaEscrever) eventos |= POLLOUT;
      fds[n++] = {d.fd(), eventos, 0};
    }

    // The child's end wakes nothing by itself, and conditions may hold on things other than
    // its output: look again soon.
    auto espera =
        std::min<Relogio::duration>(sinais.limite(p.limite) - agora, std::chrono::milliseconds(5));
    int tempo = static_cast<int>(std::max<long>(0, ms(espera).count()));
    int r = poll(fds, n, tempo);
    if (r < 0 && errno != EINTR) break;

    if (r > 0) {
      if (iSaida >= 0 && fds[iSaida].revents) drenar(saida.leitura, ex.saida);
      if (iErro >= 0 && fds[iErro].revents) drenar(erro.leitura, ex.erro);
      // A pipe whose reader is gone says POLLERR (with POLLOUT only while it has room); the
      // write then fails with EPIPE and the rest of the text is dropped.
      if (iMestre >= 0 && (fds[iMestre].revents & (POLLOUT | POLLERR)) && faltaEscrever) {
        auto w = tarv::escreverSemSigpipe(destinoDaEntrada->fd(),
                                          std::string_view(p.texto).substr(escrito));
        escrito = w ? escrito + *w : p.texto.size();
        if (escrito == p.texto.size() && p.entrada == ModoDeEntrada::Texto)
          entrada.escrita.fechar();
      }
      if (iMestre >= 0 && mestre.aberto() && (fds[iMestre].revents & (POLLIN | POLLHUP | POLLERR)))
        drenar(mestre, ex.terminal);
    }

    if (!saiu) {
      // Seen ended but not yet reaped, its pid still names the group: whatever the child left
      // running in it goes now (closing the pipes it may hold), and nothing outlives the run.
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        saiu = true;
        fimDoFilho = Relogio::now();
        kill(-pid, SIGKILL);
        // With no other side open, what the terminals still hold is read, then their end.
        terminalDaSaida.escravo.fechar();
        terminalDoErro.escravo.fechar();
      }
    }
    if (saiu && !saida.leitura.aberto() && !erro.leitura.aberto()) {
      waitpid(pid, &status, 0);
      terminou = true;
    }
  }
  if (!terminou) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const auto fim = saiu ? fimDoFilho : Relogio::now();
  if (copiaDoMestre.aberto()) {
    termios t{};
    if (tcgetattr(copiaDoMestre.fd(), &t) == 0) ex.ecoAoFim = (t.c_lflag & ECHO) != 0;
  }
  ex.codigo = statusDeSaida(status);
  ex.duracao = ms(fim - inicio);
  ex.sinaisEnviados = sinais.enviados();
  if (sinais.enviados() > 0) ex.aposInterrupcao = ms(fim - sinais.ultimo());
  if (sinais.pendente() && !ex.estourou)
    sinais.falhar(ex, "o processo terminou (código " + std::to_string(ex.codigo) + ")");
  return ex;
}

}  // namespace e2e
