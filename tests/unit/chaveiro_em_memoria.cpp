/*
 * Keeps keys in a map under one mutex, so concurrent calls take turns; Guardar replaces an earlier
 * value, while Apagar and Ler fail with ErrNenhumaChave when the account is absent.
 */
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

}  // namespace tarv::teste
