// The unit tests' keychain: account names to bytes, in memory. A test hands it to the vault or
// the run's environment (Execucao::Chaveiro) where the system's keychain would go.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "tarv/cofres/chaveiro.h"

namespace tarv::teste {

class ChaveiroEmMemoria final : public ChaveiroDoSistema {
 public:
  Resultado<void> Apagar(const std::string& conta) override;
  Resultado<void> Guardar(const std::string& conta, std::string_view bytes) override;
  Resultado<std::string> Ler(const std::string& conta) override;
  std::string Nome() const override { return "um chaveiro de teste, em memória"; }

 private:
  std::mutex mu_;
  std::map<std::string, std::string> chaves_;
};

}  // namespace tarv::teste
