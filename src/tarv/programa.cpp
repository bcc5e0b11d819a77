#include "tarv/programa.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tarv/descritor.h"

extern char** environ;

namespace tarv {

namespace {

using Cronometro = std::chrono::steady_clock;

Erro erroDoSistema(const std::string& operacao, int codigo) {
  return Erro::novo("tarv: " + operacao + ": " + std::strerror(codigo));
}

// A pipe's two ends, each closed when it leaves scope.
struct Cano {
  Descritor leitura, escrita;
};

Resultado<void> abrirCano(Cano& c) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return falha(erroDoSistema("pipe", errno));
  c.leitura = Descritor(fds[0]);
  c.escrita = Descritor(fds[1]);
  return {};
}

Resultado<void> naoBloquear(const Descritor& d) {
  const int flags = fcntl(d.fd(), F_GETFL);
  if (flags < 0 || fcntl(d.fd(), F_SETFL, flags | O_NONBLOCK) != 0)
    return falha(erroDoSistema("fcntl", errno));
  return {};
}

// The spawned child, in a process group of its own. Until it is reaped, leaving scope kills
// the whole group and reaps it, so no way out leaves a process behind.
class Filho {
 public:
  explicit Filho(pid_t pid) : pid_(pid) {}
  Filho(const Filho&) = delete;
  Filho& operator=(const Filho&) = delete;
  ~Filho() {
    if (pid_ <= 0) return;
    matar();
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  void matar() const {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
  }

  // The exit status once the child has ended, without waiting.
  std::optional<int> colher() {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r != pid_) return std::nullopt;
    pid_ = -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
  }

 private:
  pid_t pid_;
};

// posix_spawn's own state, released on every way out.
struct Lancamento {
  posix_spawn_file_actions_t acoes;
  posix_spawnattr_t atributos;
  Lancamento() {
    posix_spawn_file_actions_init(&acoes);
    posix_spawnattr_init(&atributos);
  }
  ~Lancamento() {
    posix_spawnattr_destroy(&atributos);
    posix_spawn_file_actions_destroy(&acoes);
  }
  Lancamento(const Lancamento&) = delete;
  Lancamento& operator=(const Lancamento&) = delete;
};

Resultado<pid_t> lancar(const std::string& caminho, const PedidoDePrograma& p, int entrada,
                        int saida) {
  Lancamento l;
  posix_spawn_file_actions_adddup2(&l.acoes, entrada, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&l.acoes, saida, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&l.acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&l.acoes, STDERR_FILENO + 1);

  // Its own group, so a kill reaches whatever it starts; default signals and an empty mask,
  // whatever this process set up for itself.
  sigset_t vazio, padrao;
  sigemptyset(&vazio);
  sigemptyset(&padrao);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&padrao, s);
  posix_spawnattr_setflags(&l.atributos,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&l.atributos, 0);
  posix_spawnattr_setsigmask(&l.atributos, &vazio);
  posix_spawnattr_setsigdefault(&l.atributos, &padrao);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(p.nome.c_str()));
  for (const auto& a : p.argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int r = posix_spawn(&pid, caminho.c_str(), &l.acoes, &l.atributos, argv.data(), environ);
  if (r != 0) return falha(erroDoSistema("executar " + caminho, r));
  return pid;
}

int milissegundos(Cronometro::duration d) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::max<long long>(0, ms));
}

}  // namespace

Resultado<std::size_t> escreverSemSigpipe(int fd, std::string_view dados) {
  sigset_t sigpipe, antes, pendentes;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigpipe, &antes);
  sigpending(&pendentes);
  const bool jaPendente = sigismember(&pendentes, SIGPIPE);
  const ssize_t n = write(fd, dados.data(), dados.size());
  const int codigo = errno;
  if (n < 0 && codigo == EPIPE && !jaPendente) {
    const timespec zero{0, 0};
    sigtimedwait(&sigpipe, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &antes, nullptr);
  if (n >= 0) return static_cast<std::size_t>(n);
  if (codigo == EAGAIN || codigo == EINTR) return std::size_t{0};
  return falha(erroDoSistema("write", codigo));
}

std::optional<std::string> AcharNoPath(std::string_view nome) {
  if (nome.empty() || nome.find('/') != std::string_view::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view resto = path;
  while (true) {
    const auto fim = resto.find(':');
    const std::string_view dir = resto.substr(0, fim);
    // Only absolute entries: an empty or relative one names the working directory (or one
    // below it), and a program placed there must never receive what we hand the child.
    if (dir.starts_with('/')) {
      std::string candidato(dir);
      candidato += '/';
      candidato += nome;
      struct stat st;
      if (stat(candidato.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidato.c_str(), X_OK) == 0)
        return candidato;
    }
    if (fim == std::string_view::npos) return std::nullopt;
    resto.remove_prefix(fim + 1);
  }
}

Resultado<ProgramaConcluido> RodarPrograma(const PedidoDePrograma& p) {
  const auto prazo = Cronometro::now() + p.limite;
  if (p.ctx) TRYV(p.ctx->verificar());
  const auto caminho = AcharNoPath(p.nome);
  if (!caminho) return falha(ErrProgramaAusente);

  Cano entrada, saida;
  TRYV(abrirCano(entrada));
  TRYV(abrirCano(saida));
  TRYV(naoBloquear(entrada.escrita));
  TRYV(naoBloquear(saida.leitura));
  TRY(pid, lancar(*caminho, p, entrada.leitura.fd(), saida.escrita.fd()));
  Filho filho(pid);
  entrada.leitura.fechar();
  saida.escrita.fechar();

  ProgramaConcluido fim;
  std::string_view aEscrever = p.entrada;
  if (aEscrever.empty()) entrada.escrita.fechar();

  // Feed the input and drain the output until the child closes its end; then wait for its
  // status. The limit and the context are watched all along.
  std::optional<int> status;
  while (!status) {
    if (p.ctx && p.ctx->cancelado()) return falha(ErrCancelado);
    const auto resta = prazo - Cronometro::now();
    if (resta <= Cronometro::duration::zero()) return falha(ErrPrazoEsgotado);

    pollfd fds[3];
    nfds_t n = 0;
    int iSaida = -1, iEntrada = -1;
    if (saida.leitura.aberto()) {
      iSaida = static_cast<int>(n);
      fds[n++] = {saida.leitura.fd(), POLLIN, 0};
    }
    if (entrada.escrita.aberto()) {
      iEntrada = static_cast<int>(n);
      fds[n++] = {entrada.escrita.fd(), POLLOUT, 0};
    }
    if (p.ctx && p.ctx->descritor() >= 0) fds[n++] = {p.ctx->descritor(), POLLIN, 0};
    // With both pipes closed only the child's end is awaited, and nothing wakes us for it.
    int espera = milissegundos(resta);
    if (!saida.leitura.aberto() && !entrada.escrita.aberto()) {
      status = filho.colher();
      if (status) break;
      espera = std::min(espera, 10);
    }
    if (poll(fds, n, espera) < 0 && errno != EINTR) return falha(erroDoSistema("poll", errno));

    if (iEntrada >= 0 && fds[iEntrada].revents) {
      auto escrito = escreverSemSigpipe(entrada.escrita.fd(), aEscrever);
      // A child that stopped reading gets no more input; its status tells the rest.
      if (!escrito)
        aEscrever = {};
      else
        aEscrever.remove_prefix(*escrito);
      if (aEscrever.empty()) entrada.escrita.fechar();
    }
    if (iSaida >= 0 && fds[iSaida].revents) {
      char bloco[4096];
      const ssize_t lido = read(saida.leitura.fd(), bloco, sizeof bloco);
      if (lido > 0)
        fim.saida.append(bloco, static_cast<std::size_t>(lido));
      else if (lido == 0 || (errno != EAGAIN && errno != EINTR))
        saida.leitura.fechar();
    }
  }
  fim.status = *status;
  return fim;
}

}  // namespace tarv
