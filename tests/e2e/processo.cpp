#include "processo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {

namespace {

using Relogio = std::chrono::steady_clock;

// One end of a pipe or terminal, closed when it leaves scope.
class Descritor {
 public:
  Descritor() = default;
  explicit Descritor(int fd) : fd_(fd) {}
  Descritor(Descritor&& outro) noexcept : fd_(outro.soltar()) {}
  Descritor& operator=(Descritor&& outro) noexcept {
    if (this != &outro) {
      fechar();
      fd_ = outro.soltar();
    }
    return *this;
  }
  ~Descritor() { fechar(); }

  int fd() const { return fd_; }
  bool aberto() const { return fd_ >= 0; }
  void fechar() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int soltar() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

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

std::vector<char*> comoVetor(const std::vector<std::string>& textos) {
  std::vector<char*> v;
  v.reserve(textos.size() + 1);
  for (const auto& t : textos) v.push_back(const_cast<char*>(t.c_str()));
  v.push_back(nullptr);
  return v;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void tornarFilho(const Pedido& p, int entrada, int saida, int erro,
                              const char* terminal, char** argv, char** envp) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (terminal) {
    setsid();  // a new session, so the terminal opened next becomes the controlling one
    entrada = open(terminal, O_RDWR);
    if (entrada < 0) _exit(127);
  } else {
    setpgid(0, 0);
  }
  dup2(entrada, STDIN_FILENO);
  dup2(saida, STDOUT_FILENO);
  dup2(erro, STDERR_FILENO);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  sigset_t nenhum;
  sigemptyset(&nenhum);
  sigprocmask(SIG_SETMASK, &nenhum, nullptr);
  execve(p.programa.c_str(), argv, envp);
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

}  // namespace

Execucao executar(const Pedido& p) {
  Execucao ex;
  Cano saida, erro, entrada;
  Descritor mestre, nula;
  std::string terminal;
  if (!abrirCano(saida) || !abrirCano(erro)) {
    ex.codigo = 127;
    ex.erro = "pipe: " + std::string(std::strerror(errno));
    return ex;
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

  std::vector<std::string> argv{p.programa};
  argv.insert(argv.end(), p.args.begin(), p.args.end());
  auto av = comoVetor(argv);
  auto ev = comoVetor(p.ambiente);
  const int fdEntrada = p.entrada == ModoDeEntrada::Texto ? entrada.leitura.fd() : nula.fd();

  const auto inicio = Relogio::now();
  pid_t pid = fork();
  if (pid < 0) {
    ex.codigo = 127;
    ex.erro = "fork: " + std::string(std::strerror(errno));
    return ex;
  }
  if (pid == 0)
    tornarFilho(p, fdEntrada, saida.escrita.fd(), erro.escrita.fd(),
                p.entrada == ModoDeEntrada::Terminal ? terminal.c_str() : nullptr, av.data(),
                ev.data());

  saida.escrita.fechar();
  erro.escrita.fechar();
  entrada.leitura.fechar();
  nula.fechar();

  // Input goes in from the loop below, so a child that prints before reading never
  // deadlocks against a full pipe.
  std::size_t escrito = 0;
  Descritor* destinoDaEntrada = nullptr;
  if (p.entrada == ModoDeEntrada::Texto) destinoDaEntrada = &entrada.escrita;
  if (p.entrada == ModoDeEntrada::Terminal) destinoDaEntrada = &mestre;
  if (p.entrada == ModoDeEntrada::Texto && p.texto.empty()) entrada.escrita.fechar();

  std::optional<Relogio::time_point> interrompidoEm;
  int status = 0;
  bool saiu = false, terminou = false;
  Relogio::time_point fimDoFilho{};
  while (!terminou) {
    const auto agora = Relogio::now();
    if (p.interromperApos && !interrompidoEm && agora - inicio >= *p.interromperApos) {
      kill(pid, SIGINT);
      interrompidoEm = agora;
    }
    if (agora - inicio >= p.limite && !ex.estourou && !saiu) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      ex.estourou = true;
    }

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
    const bool faltaEscrever =
        destinoDaEntrada && destinoDaEntrada->aberto() && escrito < p.texto.size();
    if (mestre.aberto() || faltaEscrever) {
      const Descritor& d = mestre.aberto() ? mestre : *destinoDaEntrada;
      iMestre = static_cast<int>(n);
      short eventos = mestre.aberto() ? POLLIN : 0;
      if (faltaEscrever) eventos |= POLLOUT;
      fds[n++] = {d.fd(), eventos, 0};
    }

    // Wake up in time for the interrupt, the limit, and to reap a child whose output ended.
    auto espera = p.limite - (agora - inicio);
    if (p.interromperApos && !interrompidoEm)
      espera = std::min<Relogio::duration>(espera, *p.interromperApos - (agora - inicio));
    // The child's end wakes nothing by itself: look again soon.
    espera = std::min<Relogio::duration>(espera, std::chrono::milliseconds(5));
    int tempo = static_cast<int>(std::max<long>(0, ms(espera).count()));
    int r = poll(fds, n, tempo);
    if (r < 0 && errno != EINTR) break;

    if (r > 0) {
      if (iSaida >= 0 && fds[iSaida].revents) drenar(saida.leitura, ex.saida);
      if (iErro >= 0 && fds[iErro].revents) drenar(erro.leitura, ex.erro);
      if (iMestre >= 0 && (fds[iMestre].revents & POLLOUT) && destinoDaEntrada) {
        ssize_t w =
            write(destinoDaEntrada->fd(), p.texto.data() + escrito, p.texto.size() - escrito);
        if (w > 0) escrito += static_cast<std::size_t>(w);
        if (w < 0 && errno == EPIPE) escrito = p.texto.size();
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
  ex.codigo = statusDeSaida(status);
  ex.duracao = ms(fim - inicio);
  if (interrompidoEm) ex.aposInterrupcao = ms(fim - *interrompidoEm);
  return ex;
}

}  // namespace e2e
