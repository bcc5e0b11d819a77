// A server run as a child process of a test that says its port as the first line it prints
// (the local platform, the fault-injecting proxy): started, its port read, and on destruction
// stopped with SIGTERM and its exit checked.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

class ServidorFilho {
 public:
  // `args` begins with the program; `nome` names it in failures ("a plataforma", "o proxy").
  // Its standard error goes to `arquivoDeErros` when given, else stays the test's.
  ServidorFilho(std::vector<std::string> args, std::string nome,
                std::filesystem::path arquivoDeErros = {});
  ~ServidorFilho();
  ServidorFilho(const ServidorFilho&) = delete;
  ServidorFilho& operator=(const ServidorFilho&) = delete;

  // Zero when it did not start; `falha` tells why.
  int porta() const { return porta_; }
  const std::string& falha() const { return falha_; }

 private:
  std::string nome_;
  pid_t pid_ = -1;
  int porta_ = 0;
  std::string falha_;
};

}  // namespace e2e
