// The fault-injecting proxy as a child process of a test, in front of a running platform:
// started on a free loopback port, its standard error (one line per fault) kept in a file, and
// stopped (its exit checked) when the object goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "servidor_filho.h"

namespace e2e {

class ProxyLocal {
 public:
  // `alvo` is the platform's port; `opcoes` go after --alvo (--taxa, --roteiro, ...).
  ProxyLocal(int alvo, std::vector<std::string> opcoes, std::filesystem::path arquivoDeErros);
  ~ProxyLocal();
  ProxyLocal(const ProxyLocal&) = delete;
  ProxyLocal& operator=(const ProxyLocal&) = delete;

  bool pronto() const { return servidor_->porta() > 0; }
  const std::string& falha() const { return falha_; }
  // "http://127.0.0.1:PORTA".
  std::string raiz() const;
  // What it wrote on standard error so far.
  std::string erros() const;

 private:
  std::filesystem::path arquivoDeErros_;
  std::unique_ptr<ServidorFilho> servidor_;
  std::string falha_;
};

}  // namespace e2e
