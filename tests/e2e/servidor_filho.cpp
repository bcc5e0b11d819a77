#include "servidor_filho.h"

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

namespace e2e {

namespace {

// The first line read from `fd`, waiting at most `limite`.
std::string primeiraLinha(int fd, std::chrono::milliseconds limite) {
  std::string linha;
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (linha.find('\n') == std::string::npos) {
    auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        fim - std::chrono::steady_clock::now());
    if (resta.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(resta.count())) <= 0) continue;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    linha.append(buf, static_cast<std::size_t>(n));
  }
  return linha.substr(0, linha.find('\n'));
}

}  // namespace

ServidorFilho::ServidorFilho(std::vector<std::string> args, std::string nome,
                             std::filesystem::path arquivoDeErros)
    : nome_(std::move(nome)) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    falha_ = "pipe: " + std::string(std::strerror(errno));
    return;
  }
  const int saidaDeErros =
      arquivoDeErros.empty()
          ? -1
          : open(arquivoDeErros.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = fork();
  if (pid_ == 0) {
    // If the test dies, the server goes with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(fds[1], STDOUT_FILENO);
    if (saidaDeErros >= 0) dup2(saidaDeErros, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (saidaDeErros >= 0) close(saidaDeErros);
  if (pid_ < 0) {
    close(fds[0]);
    falha_ = "fork: " + std::string(std::strerror(errno));
    return;
  }
  std::string linha = primeiraLinha(fds[0], std::chrono::seconds(20));
  close(fds[0]);
  int porta = 0;
  auto [fim, erro] = std::from_chars(linha.data(), linha.data() + linha.size(), porta);
  if (erro != std::errc() || fim != linha.data() + linha.size() || porta <= 0) {
    falha_ = nome_ + " não disse a porta: \"" + linha + "\"";
    return;
  }
  porta_ = porta;
}

ServidorFilho::~ServidorFilho() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > fim) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      ADD_FAILURE() << nome_ << " não parou com SIGTERM";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << nome_ << " terminou mal (status " << status << ")";
}

}  // namespace e2e
