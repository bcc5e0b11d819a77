#include "tarv/http/fora_da_api.h"

#include "tarv/http/endereco.h"

namespace tarv {

Resultado<RespostaHTTP> doHTTP(const Contexto& ctx, const ClienteHTTP* http, PedidoHTTP pedido,
                               Prazo limite) {
  Prazo prazo = Cronometro::now() + kLimiteDaEntrada;
  if (limite && *limite < *prazo) prazo = limite;
  pedido.prazoDaTentativa = kLimiteDaEntrada;
  pedido.limite = limite;
  if (http) return http->enviar(ctx, prazo, std::move(pedido));
  const ClienteCurl proprio;
  return proprio.enviar(ctx, prazo, std::move(pedido));
}

Resultado<RespostaDaEntrada> postarNoTarv(const Contexto& ctx, const ClienteHTTP* http,
                                          std::string_view base, std::string_view caminho,
                                          const MapaDeTextos& campos, Prazo limite,
                                          SegundoEnvio segundoEnvio) {
  TRY(raiz, raizDaAPI(base));
  TRY(json, paraJSON(campos, OpcoesDeEscrita{.indentar = false}));
  PedidoHTTP pedido;
  pedido.metodo = "POST";
  pedido.url = raiz + std::string(caminho);
  pedido.cabecalhos = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  pedido.corpo = std::move(json);
  pedido.segundoEnvio = segundoEnvio;
  auto resposta = doHTTP(ctx, http, std::move(pedido), limite);
  if (!resposta) return falha(Erro::embrulhar(resposta.error(), "tarv: falar com o Tarv: "));
  RespostaDaEntrada r;
  r.status = resposta->status();
  TRYV(resposta->lerAte(r.corpo, kCorpoMaximoDaEntrada));
  return r;
}

}  // namespace tarv
