// A network that never leaves the process, for the unit tests and the fuzz targets: every
// request is recorded, and answered by the test's own function (or refused, when it has none).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "tarv/http/transporte.h"

namespace tarv::teste {

inline const Erro ErrSemRede = Erro::fixo("sem rede: o pedido não saiu do processo");

class RedeEmMemoria final : public ClienteHTTP {
 public:
  using Responder = std::function<Resultado<RespostaHTTP>(const PedidoHTTP&)>;

  explicit RedeEmMemoria(Responder responder = {}) : responder_(std::move(responder)) {}

  Resultado<RespostaHTTP> enviar(const Contexto&, Prazo, PedidoHTTP pedido) const override {
    pedidos_.push_back(std::move(pedido));
    if (!responder_) return falha(ErrSemRede);
    return responder_(pedidos_.back());
  }

  // Every request sent, in order.
  const std::vector<PedidoHTTP>& pedidos() const { return pedidos_; }
  void esquecer() { pedidos_.clear(); }

 private:
  Responder responder_;
  // Sending is const for the client's users; the record is the test's, not the client's state.
  mutable std::vector<PedidoHTTP> pedidos_;
};

}  // namespace tarv::teste
