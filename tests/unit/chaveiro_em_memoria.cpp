#include "chaveiro_em_memoria.h"

namespace tarv::teste {

Resultado<void> ChaveiroEmMemoria::Apagar(const std::string& conta) {
  std::lock_guard trava(mu_);
  if (chaves_.erase(conta) == 0) return falha(ErrNenhumaChave);
  return {};
}

Resultado<void> ChaveiroEmMemoria::Guardar(const std::string& conta, std::string_view bytes) {
  std::lock_guard trava(mu_);
  chaves_[conta] = std::string(bytes);
  return {};
}

Resultado<std::string> ChaveiroEmMemoria::Ler(const std::string& conta) {
  std::lock_guard trava(mu_);
  const auto it = chaves_.find(conta);
  if (it == chaves_.end()) return falha(ErrNenhumaChave);
  return it->second;
}

void ChaveiroEmMemoria::esvaziar() {
  std::lock_guard trava(mu_);
  chaves_.clear();
}

namespace {
// Created empty at start-up and shared with ChaveiroPadrao without ever being freed twice.
const std::shared_ptr<ChaveiroEmMemoria> instancia = std::make_shared<ChaveiroEmMemoria>();
}  // namespace

ChaveiroEmMemoria& chaveiroEmMemoria() {
  return *instancia;
}

}  // namespace tarv::teste

namespace tarv {
std::shared_ptr<ChaveiroDoSistema> chaveiroDeTeste() {
  return teste::instancia;
}
}  // namespace tarv
