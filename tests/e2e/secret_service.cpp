#include "secret_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "tarv/programa.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

// The pointers borrow from `textos`, so the strings must outlive the result. The closing null is
// how execve finds the end of the array.
std::vector<char*> comoVetor(std::vector<std::string>& textos) {
  std::vector<char*> v;
  for (auto& t : textos) v.push_back(t.data());
  v.push_back(nullptr);
  return v;
}

// Starts `argv` in a process group of its own with exactly `ambiente`; standard input from
// `entrada`, standard output to `saida` (-1: /dev/null), standard error to /dev/null.
pid_t lancar(std::vector<std::string> argv, std::vector<std::string> ambiente, int entrada,
             int saida) {
  // Both arrays are built before fork, so the child only makes system calls until execve.
  auto av = comoVetor(argv);
  auto ev = comoVetor(ambiente);
  const pid_t pid = fork();
  if (pid > 0) setpgid(pid, pid);  // also here, so a stop right away reaches the group
  if (pid != 0) return pid;
  // The kernel kills the child if the thread that started it dies, so a crashed test leaves no
  // daemon behind.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setpgid(0, 0);
  const int nulo = open("/dev/null", O_RDWR);
  // dup2 clears close-on-exec on the copy, so a pipe end opened with O_CLOEXEC survives execve
  // only as descriptor 0 or 1.
  dup2(entrada >= 0 ? entrada : nulo, STDIN_FILENO);
  dup2(saida >= 0 ? saida : nulo, STDOUT_FILENO);
  dup2(nulo, STDERR_FILENO);
  execve(av[0], av.data(), ev.data());
  // _exit skips the exit handlers and stdio buffers copied from the test process.
  _exit(127);
}

// SIGTERM to the group, SIGKILL if it lingers; always reaped.
void parar(pid_t pid) {
  // A process that was never started has -1. Negated, it would signal process 1, and 0 would
  // signal the test's own group.
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  const auto fim = Relogio::now() + std::chrono::seconds(5);
  int status;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Relogio::now() > fim) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Whatever the daemon left in its group goes too.
  kill(-pid, SIGKILL);
}

// The first line written to `fd`, waiting at most `limite`.
std::string primeiraLinha(int fd, std::chrono::milliseconds limite) {
  std::string texto;
  const auto fim = Relogio::now() + limite;
  while (texto.find('\n') == std::string::npos && Relogio::now() < fim) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop look at the deadline again. A timeout or an
    // interrupted poll just goes round.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    texto.append(buf, static_cast<std::size_t>(n));
  }
  // Without a newline, find gives npos and everything read so far is returned, which is empty if
  // nothing came.
  return texto.substr(0, texto.find('\n'));
}

}  // namespace

SecretServicePrivado::SecretServicePrivado(const fs::path& raiz) {
  iniciar(raiz);
}

void SecretServicePrivado::iniciar(const fs::path& raiz) {
  const fs::path execucao = raiz / "run", dados = raiz / "dados";
  fs::create_directories(execucao);
  fs::create_directories(dados);
  chmod(execucao.c_str(), 0700);
  std::vector<std::string> base{"HOME=" + raiz.string(), "XDG_RUNTIME_DIR=" + execucao.string(),
                                "XDG_DATA_HOME=" + dados.string(), "PATH=/usr/bin:/bin"};

  int canoDoEndereco[2];
  if (pipe2(canoDoEndereco, O_CLOEXEC) != 0) {
    falha_ = "pipe: " + std::string(std::strerror(errno));
    return;
  }
  barramento_ =
      lancar({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"},
             base, -1, canoDoEndereco[1]);
  close(canoDoEndereco[1]);
  endereco_ = primeiraLinha(canoDoEndereco[0], std::chrono::seconds(20));
  close(canoDoEndereco[0]);
  if (endereco_.empty()) {
    falha_ = "dbus-daemon não disse o endereço do barramento";
    return;
  }

  // The password goes in on standard input and the keyring is unlocked with it.
  int canoDaSenha[2];
  if (pipe2(canoDaSenha, O_CLOEXEC) != 0) {
    falha_ = "pipe: " + std::string(std::strerror(errno));
    return;
  }
  auto ambienteDoChaveiro = base;
  ambienteDoChaveiro.push_back("DBUS_SESSION_BUS_ADDRESS=" + endereco_);
  chaveiro_ =
      lancar({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
             ambienteDoChaveiro, canoDaSenha[0], -1);
  close(canoDaSenha[0]);
  const std::string senha = "descartavel";
  // A keyring that failed to start has closed its end already.
  (void)tarv::escreverSemSigpipe(canoDaSenha[1], senha);
  close(canoDaSenha[1]);

  // Ready once the keyring owns the Secret Service's name on the bus.
  const auto fim = Relogio::now() + std::chrono::seconds(30);
  while (Relogio::now() < fim) {
    Pedido p;
    p.programa = "/usr/bin/dbus-send";
    p.args = {"--session",
              "--print-reply",
              "--dest=org.freedesktop.DBus",
              "/org/freedesktop/DBus",
              "org.freedesktop.DBus.NameHasOwner",
              "string:org.freedesktop.secrets"};
    p.ambiente = {"DBUS_SESSION_BUS_ADDRESS=" + endereco_};
    p.limite = std::chrono::seconds(10);
    if (executar(p).saida.find("boolean true") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  falha_ = "gnome-keyring-daemon não ocupou org.freedesktop.secrets no barramento";
}

SecretServicePrivado::~SecretServicePrivado() {
  // The keyring stops first, while its bus is still up.
  parar(chaveiro_);
  parar(barramento_);
}

std::vector<std::string> SecretServicePrivado::ambiente() const {
  return {"DBUS_SESSION_BUS_ADDRESS=" + endereco_};
}

Execucao SecretServicePrivado::secretTool(std::vector<std::string> args,
                                          std::string entrada) const {
  Pedido p;
  p.programa = "/usr/bin/secret-tool";
  p.args = std::move(args);
  p.ambiente = {"DBUS_SESSION_BUS_ADDRESS=" + endereco_, "PATH=/usr/bin:/bin"};
  p.entrada = ModoDeEntrada::Texto;
  p.texto = std::move(entrada);
  p.limite = std::chrono::seconds(20);
  return executar(p);
}

}  // namespace e2e
