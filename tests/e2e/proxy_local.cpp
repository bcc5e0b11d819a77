#include "proxy_local.h"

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
#include <fstream>
#include <sstream>
#include <thread>

#ifndef PROXY_BINARIO
#error "PROXY_BINARIO must name the fault-injecting proxy"
#endif

namespace e2e {

namespace {

// The first line the proxy prints (its port), waited for at most `limite`.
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

ProxyLocal::ProxyLocal(int alvo, std::vector<std::string> opcoes,
                       std::filesystem::path arquivoDeErros)
    : arquivoDeErros_(std::move(arquivoDeErros)) {
  std::vector<std::string> args{PROXY_BINARIO, "--porta", "0", "--alvo",
                                "127.0.0.1:" + std::to_string(alvo)};
  args.insert(args.end(), opcoes.begin(), opcoes.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    falha_ = "pipe: " + std::string(std::strerror(errno));
    return;
  }
  const int saidaDeErros =
      open(arquivoDeErros_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = fork();
  if (pid_ == 0) {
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
    falha_ = "o proxy não disse a porta: \"" + linha + "\"\n" + erros();
    return;
  }
  porta_ = porta;
}

ProxyLocal::~ProxyLocal() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > fim) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      ADD_FAILURE() << "o proxy não parou com SIGTERM";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "o proxy terminou mal (status " << status << ")";
}

std::string ProxyLocal::raiz() const {
  return "http://127.0.0.1:" + std::to_string(porta_);
}

std::string ProxyLocal::erros() const {
  std::ifstream in(arquivoDeErros_);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace e2e
