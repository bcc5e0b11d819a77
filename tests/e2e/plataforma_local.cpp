/*
 * Starts the platform executable as a child process and learns its port from the first line that
 * the child writes to standard output. The constructor builds the arguments, forks and reads that
 * line through a pipe; it leaves either a positive `porta_` or a reason in `falha_`. The addresses
 * handed to tests are built from that port. The destructor stops the child, waits for it and turns
 * a slow or unclean exit into a test failure.
 */
#include "plataforma_local.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

#ifndef PLATAFORMA_BINARIO
#error "PLATAFORMA_BINARIO must name the platform executable"
#endif

namespace e2e {

namespace {

// Reads the first line the platform prints (its port), waiting at most `limite`.
std::string primeiraLinha(int fd, std::chrono::milliseconds limite) {
  std::string linha;
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (linha.find('\n') == std::string::npos) {
    auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        fim - std::chrono::steady_clock::now());
    if (resta.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted call goes back to the loop's deadline check, so many short waits
    // cannot add up to more than `limite`.
    if (poll(&p, 1, static_cast<int>(resta.count())) <= 0) continue;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    linha.append(buf, static_cast<std::size_t>(n));
  }
  return linha.substr(0, linha.find('\n'));
}

}  // namespace

PlataformaLocal::PlataformaLocal(OpcoesDaPlataforma opcoes) : opcoes_(std::move(opcoes)) {
  std::vector<std::string> args{PLATAFORMA_BINARIO, "--endereco", "127.0.0.1",
                                "--porta",          "0",          "--token",
                                opcoes_.token,      "--passo",    std::to_string(opcoes_.passoMs)};
  if (tls()) args.insert(args.end(), {"--tls", opcoes_.diretorioTLS});
  args.insert(args.end(), opcoes_.extras.begin(), opcoes_.extras.end());
  // These pointers lead into the strings of `args`, which must not change before `execv`. Building
  // the array before the fork leaves the child nothing to allocate.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // Both ends close by themselves at exec; the copy that `dup2` puts on standard output does not
  // inherit the flag and stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    falha_ = "pipe: " + std::string(std::strerror(errno));
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // If the test dies, the platform goes with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(fds[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held this end, a child that died silently would never show as end of file,
  // and the read would last the full 20 seconds.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    falha_ = "fork: " + std::string(std::strerror(errno));
    return;
  }
  std::string linha = primeiraLinha(fds[0], std::chrono::seconds(20));
  close(fds[0]);
  int porta = 0;
  auto [fim, erro] = std::from_chars(linha.data(), linha.data() + linha.size(), porta);
  // The whole line must be a positive number: "8080x" stops at the "x" and is refused, as is an
  // empty line. The child may still be running then, and `pid_` stays set so that the destructor
  // stops it.
  if (erro != std::errc() || fim != linha.data() + linha.size() || porta <= 0) {
    falha_ = "a plataforma não disse a porta: \"" + linha + "\"";
    return;
  }
  porta_ = porta;
}

PlataformaLocal::~PlataformaLocal() {
  // After a failed pipe or fork `pid_` is -1, and `kill(-1, ...)` would signal every process this
  // user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > fim) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      ADD_FAILURE() << "a plataforma não parou com SIGTERM";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The platform has to catch SIGTERM and exit with 0; being killed by the signal itself also
  // counts as a bad end.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "a plataforma terminou mal (status " << status << ")";
}

std::string PlataformaLocal::raiz() const {
  return (tls() ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(porta_);
}

// The names the platform writes (tests/plataforma/certificados.h).
std::string PlataformaLocal::arquivoDaCA() const {
  return tls() ? opcoes_.diretorioTLS + "/ca.pem" : "";
}

std::string PlataformaLocal::diretorioDaCA() const {
  return tls() ? opcoes_.diretorioTLS + "/raizes" : "";
}

std::string PlataformaLocal::api() const {
  return raiz() + "/api/v1";
}

}  // namespace e2e
