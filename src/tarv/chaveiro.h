// Keychains that hold the key of an encrypted session file: the desktop's Secret Service,
// driven through the `secret-tool` command, or the unit tests' own in-memory one.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "tarv/erro.h"

namespace tarv {

// The keychain holds no key for the account (or could not say which).
inline const Erro ErrNenhumaChave = Erro::fixo("tarv: nenhuma chave guardada no chaveiro");
// Nothing on this machine accepted the key.
inline const Erro ErrSemChaveiro = Erro::fixo("tarv: este sistema não tem chaveiro utilizável");

// Named byte strings kept outside the session file.
class ChaveiroDoSistema {
 public:
  virtual ~ChaveiroDoSistema() = default;
  virtual Resultado<void> Apagar(const std::string& conta) = 0;
  virtual Resultado<void> Guardar(const std::string& conta, std::string_view bytes) = 0;
  virtual Resultado<std::string> Ler(const std::string& conta) = 0;
  // For people: where the key is.
  virtual std::string Nome() const = 0;
};

// How long one `secret-tool` run may take. A Secret Service that waits for an unlock prompt
// nobody will answer would otherwise hold the command for minutes.
inline constexpr std::chrono::seconds kLimiteDoSecretTool{5};

// The Secret Service through `secret-tool`. Each run is bounded by `limite`; once one run has
// gone unanswered, this keychain fails its later operations at once.
std::shared_ptr<ChaveiroDoSistema> NovoChaveiroSecretService(
    std::chrono::milliseconds limite = kLimiteDoSecretTool);

// The keychain of this run: the in-memory one in the unit tests (unless
// TARV_TESTE_USA_CHAVEIRO_REAL is set), none when `secret-tool` is not on PATH, otherwise the
// Secret Service. Whether a Secret Service answers is only found out on use.
std::shared_ptr<ChaveiroDoSistema> ChaveiroPadrao();

// Defined only by the unit-test program, which links its in-memory keychain in; the shipped
// program leaves this weak reference unresolved and so can never reach a test keychain.
[[gnu::weak]] std::shared_ptr<ChaveiroDoSistema> chaveiroDeTeste();

}  // namespace tarv
