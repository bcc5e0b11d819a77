// Errors as values: a chain of wrapped causes, tested by identity (fixed values), by kind
// or by payload anywhere in the chain.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace tarv {

class Erro {
 public:
  // A fixed value: copies share one node, and that node is its identity.
  static Erro fixo(std::string mensagem) { return Erro(no(std::move(mensagem), nullptr)); }

  // A plain error with its own message and no cause.
  static Erro novo(std::string mensagem) { return Erro(no(std::move(mensagem), nullptr)); }

  // `prefixo` followed by the cause's message; the cause stays reachable in the chain.
  static Erro embrulhar(Erro causa, std::string_view prefixo) {
    std::string msg(prefixo);
    msg += causa.mensagem();
    return Erro(no(std::move(msg), std::move(causa.no_)));
  }

  // A full message of its own, keeping `causa` in the chain (the message usually quotes it).
  static Erro comCausa(std::string mensagem, Erro causa) {
    return Erro(no(std::move(mensagem), std::move(causa.no_)));
  }

  // An error that carries a typed payload (an API error record, a usage error, ...).
  template <class T>
  static Erro comCarga(T carga, std::string mensagem) {
    auto n = no(std::move(mensagem), nullptr);
    n->carga = std::make_shared<const T>(std::move(carga));
    n->tipo = &typeid(T);
    return Erro(std::move(n));
  }

  // Same, wrapping a cause below the payload.
  template <class T>
  static Erro comCarga(T carga, std::string mensagem, Erro causa) {
    auto n = no(std::move(mensagem), std::move(causa.no_));
    n->carga = std::make_shared<const T>(std::move(carga));
    n->tipo = &typeid(T);
    return Erro(std::move(n));
  }

  const std::string& mensagem() const { return no_->mensagem; }

  // Whether the fixed value `alvo` is this error or any of its causes.
  bool contem(const Erro& alvo) const {
    for (const No* n = no_.get(); n; n = n->causa.get())
      if (n == alvo.no_.get()) return true;
    return false;
  }

  // The first payload of type T found walking the chain from the head, or null.
  template <class T>
  const T* como() const {
    for (const No* n = no_.get(); n; n = n->causa.get())
      if (n->tipo && *n->tipo == typeid(T)) return static_cast<const T*>(n->carga.get());
    return nullptr;
  }

  // The wrapped cause, if any.
  std::optional<Erro> causa() const {
    if (!no_->causa) return std::nullopt;
    return Erro(no_->causa);
  }

  bool operator==(const Erro& outro) const { return no_ == outro.no_; }

 private:
  struct No {
    std::string mensagem;
    std::shared_ptr<const No> causa;
    std::shared_ptr<const void> carga;
    const std::type_info* tipo = nullptr;
  };
  static std::shared_ptr<No> no(std::string mensagem, std::shared_ptr<const No> causa) {
    auto n = std::make_shared<No>();
    n->mensagem = std::move(mensagem);
    n->causa = std::move(causa);
    return n;
  }
  explicit Erro(std::shared_ptr<const No> n) : no_(std::move(n)) {}

  std::shared_ptr<const No> no_;
};

template <class T>
using Resultado = std::expected<T, Erro>;

inline std::unexpected<Erro> falha(Erro e) {
  return std::unexpected<Erro>(std::move(e));
}
inline std::unexpected<Erro> falha(std::string mensagem) {
  return std::unexpected<Erro>(Erro::novo(std::move(mensagem)));
}

// The run was interrupted (SIGINT/SIGTERM). Reported as "interrompido", exit 130.
inline const Erro ErrCancelado = Erro::fixo("operação cancelada");
// A per-call deadline expired. Not a cancellation: it is reported as an ordinary error.
inline const Erro ErrPrazoEsgotado = Erro::fixo("prazo esgotado");

}  // namespace tarv

#define TARV_CONCAT_(a, b) a##b
#define TARV_CONCAT(a, b) TARV_CONCAT_(a, b)

// TRY(var, expr): evaluates a Resultado; on error returns it, otherwise binds the value.
#define TRY(var, expr)                                                         \
  auto TARV_CONCAT(tarv_r_, __LINE__) = (expr);                                \
  if (!TARV_CONCAT(tarv_r_, __LINE__))                                         \
    return std::unexpected(std::move(TARV_CONCAT(tarv_r_, __LINE__).error())); \
  auto var = std::move(*TARV_CONCAT(tarv_r_, __LINE__))

// TRYV(expr): evaluates a Resultado<void> (or any whose value is unused); returns on error.
#define TRYV(expr)                                                    \
  do {                                                                \
    auto tarv_r_ = (expr);                                            \
    if (!tarv_r_) return std::unexpected(std::move(tarv_r_.error())); \
  } while (0)
