// Requests outside the API path: the platform's sign-in endpoints at the installation's root,
// and an identity provider's discovery, token and revocation endpoints. They carry no
// credential and are bounded by the sign-in limit besides the caller's context.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/http/transporte.h"
#include "tarv/registros/registro.h"

namespace tarv {

// Each sign-in request is bounded by this, besides the caller's context.
inline constexpr std::chrono::seconds kLimiteDaEntrada{30};

// Most of an answer body that sign-in reads.
inline constexpr std::size_t kCorpoMaximoDaEntrada = 256 * 1024;

// Sends one request with the sign-in time limit (and `limite`, when sooner). `http` may be
// null: the request then gets a client of its own.
Resultado<RespostaHTTP> doHTTP(const Contexto& ctx, const ClienteHTTP* http, PedidoHTTP pedido,
                               Prazo limite = {});

struct RespostaDaEntrada {
  std::string corpo;
  int status = 0;
};

// Posts `campos` as a JSON object at the root of `base` plus `caminho`; the status is not
// judged here. `segundoEnvio` as PedidoHTTP's.
Resultado<RespostaDaEntrada> postarNoTarv(const Contexto& ctx, const ClienteHTTP* http,
                                          std::string_view base, std::string_view caminho,
                                          const MapaDeTextos& campos, Prazo limite = {},
                                          SegundoEnvio segundoEnvio = SegundoEnvio::PeloMetodo);

}  // namespace tarv
