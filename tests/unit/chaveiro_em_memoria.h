// The unit tests' keychain: account names to bytes, in memory, one instance per process.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "tarv/chaveiro.h"

namespace tarv::teste {

class ChaveiroEmMemoria final : public ChaveiroDoSistema {
 public:
  Resultado<void> Apagar(const std::string& conta) override;
  Resultado<void> Guardar(const std::string& conta, std::string_view bytes) override;
  Resultado<std::string> Ler(const std::string& conta) override;
  std::string Nome() const override { return "um chaveiro de teste, em memória"; }

  // Forgets every key, so each test starts from an empty keychain.
  void esvaziar();

 private:
  std::mutex mu_;
  std::map<std::string, std::string> chaves_;
};

// The instance that ChaveiroPadrao gives the unit tests.
ChaveiroEmMemoria& chaveiroEmMemoria();

}  // namespace tarv::teste
