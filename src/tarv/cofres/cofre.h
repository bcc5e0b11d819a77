// A vault keeps the one signed-in session between runs. Each operation takes the vault's own
// lock; callers that hold a lock of theirs take it first.
#pragma once

#include <string>

#include "tarv/erro.h"
#include "tarv/sessao/sessao.h"

namespace tarv {

class Cofre {
 public:
  virtual ~Cofre() = default;

  // Forgets the stored session; nothing stored counts as success.
  virtual Resultado<void> Apagar() = 0;
  // Stores `sessao`, replacing any earlier one; a failure leaves the earlier one intact.
  virtual Resultado<void> Guardar(const Sessao& sessao) = 0;
  // The stored session, or ErrNenhumaSessao when there is none that is valid.
  virtual Resultado<Sessao> Ler() = 0;
  // Where the session lives, for people.
  virtual std::string Onde() const = 0;

  // Sign-in's store, which chooses the storage anew: as Guardar, except that a vault whose
  // keychain cannot hold the key keeps the session in the plain 0600 file instead. The answer
  // is empty when the session is stored as this vault stores it, otherwise the reason it went
  // to the plain file.
  virtual Resultado<std::string> GuardarNovaSessao(const Sessao& sessao) {
    TRYV(Guardar(sessao));
    return std::string();
  }
};

}  // namespace tarv
