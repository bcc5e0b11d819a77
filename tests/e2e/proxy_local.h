// The fault-injecting proxy as a child process of a test, in front of a running platform:
// started on a free loopback port, its standard error (one line per fault) kept in a file, and
// stopped (its exit checked) when the object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

class ProxyLocal {
 public:
  // `alvo` is the platform's port; `opcoes` go after --alvo (--taxa, --roteiro, ...).
  ProxyLocal(int alvo, std::vector<std::string> opcoes, std::filesystem::path arquivoDeErros);
  ~ProxyLocal();
  ProxyLocal(const ProxyLocal&) = delete;
  ProxyLocal& operator=(const ProxyLocal&) = delete;

  bool pronto() const { return porta_ > 0; }
  const std::string& falha() const { return falha_; }
  // "http://127.0.0.1:PORTA".
  std::string raiz() const;
  // What it wrote on standard error so far.
  std::string erros() const;

 private:
  pid_t pid_ = -1;
  int porta_ = 0;
  std::string falha_;
  std::filesystem::path arquivoDeErros_;
};

}  // namespace e2e
