// Keychains that hold the key of an encrypted session file: the desktop's Secret Service,
// driven through the `secret-tool` command, or whichever one the caller hands in.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "tarv/contexto.h"
#include "tarv/erro.h"

namespace tarv {

// The keychain holds no key for the account (or could not say which).
inline const Erro ErrNenhumaChave = Erro::fixo("tarv: nenhuma chave guardada no chaveiro");
// Nothing on this machine accepted the key.
inline const Erro ErrSemChaveiro = Erro::fixo("tarv: este sistema não tem chaveiro utilizável");

// Why a keychain operation failed, in one line for people. Carried by every failure of the
// Secret Service keychain but an interruption, beside ErrNenhumaChave or ErrSemChaveiro.
struct FalhaDoChaveiro {
  std::string motivo;
};

// A keychain's failure of kind `tipo` (ErrNenhumaChave or ErrSemChaveiro) with its reason.
Erro FalhaNoChaveiro(const Erro& tipo, std::string motivo);
// Whether `erro` is a keychain's failure (not an interruption, not the disk).
bool EhFalhaDoChaveiro(const Erro& erro);
// The reason of a keychain's failure, for people.
std::string MotivoDoChaveiro(const Erro& erro);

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
// gone unanswered, this keychain fails its later operations at once. When `ctx` is given, its
// cancellation ends a run at once (the child killed and reaped): ErrCancelado.
std::shared_ptr<ChaveiroDoSistema> NovoChaveiroSecretService(
    std::chrono::milliseconds limite = kLimiteDoSecretTool, const Contexto* ctx = nullptr);

// The system's keychain: none when `secret-tool` is not on PATH, otherwise the Secret Service,
// whose runs are bounded by `limite` and end when `ctx` is cancelled. Whether a Secret Service
// answers is only found out on use.
std::shared_ptr<ChaveiroDoSistema> ChaveiroPadrao(
    const Contexto* ctx = nullptr, std::chrono::milliseconds limite = kLimiteDoSecretTool);

}  // namespace tarv
