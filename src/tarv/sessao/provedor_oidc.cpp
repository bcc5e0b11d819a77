#include "tarv/sessao/provedor_oidc.h"

#include "tarv/http/endereco.h"
#include "tarv/http/fora_da_api.h"
#include "tarv/json/leitura_impl.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

std::string entreAspas(std::string_view s) {
  return paraJSON(std::string(s), OpcoesDeEscrita{.indentar = false, .escaparHTML = false})
      .value_or("\"" + std::string(s) + "\"");
}

// What is read of a revocation answer before it is dropped.
constexpr std::size_t kDescarteDaRevogacao = 4096;

}  // namespace

Sessao AplicarToken(const Sessao& sessao, const RespostaDeToken& resposta, const Instante& agora) {
  Sessao s = sessao;
  s.AccessToken = resposta.AccessToken;
  if (!resposta.RefreshToken.empty()) s.RefreshToken = resposta.RefreshToken;
  s.ExpiraEm = resposta.ExpiraEmSeg > 0 ? agora.mais(std::chrono::seconds(resposta.ExpiraEmSeg))
                                        : Instante{};
  return s;
}

Resultado<Endpoints> Descobrir(const Contexto& ctx, const ClienteHTTP* http,
                               std::string_view emissor, Prazo limite) {
  const std::string aparado(semBarrasFinais(apararEspacosASCII(emissor)));
  if (aparado.empty()) return falha("tarv: emissor vazio");
  if (!temHost(aparado))
    return falha("tarv: emissor " + entreAspas(emissor) + " não é um endereço");
  PedidoHTTP pedido;
  pedido.metodo = "GET";
  pedido.url = aparado + "/.well-known/openid-configuration";
  pedido.cabecalhos = {{"Accept", "application/json"}};
  const std::string endereco = pedido.url;
  auto resposta = doHTTP(ctx, http, std::move(pedido), limite);
  if (!resposta)
    return falha(Erro::embrulhar(resposta.error(), "tarv: falar com o provedor de identidade: "));
  if (resposta->status() != 200)
    return falha("tarv: o provedor de identidade respondeu " + std::to_string(resposta->status()) +
                 " em " + endereco);
  std::string corpo;
  TRYV(resposta->lerAte(corpo, kCorpoMaximoDaEntrada));
  resposta->fechar();
  auto e = decodificarJSON<Endpoints>(corpo);
  if (!e)
    return falha(
        Erro::embrulhar(e.error(), "tarv: a configuração do provedor não é o JSON esperado: "));
  if (semBarrasFinais(e->Emissor) != aparado)
    return falha("tarv: o provedor declara o emissor " + entreAspas(e->Emissor) + ", e pedimos " +
                 entreAspas(aparado));
  return e;
}

Resultado<RespostaDeToken> pedirToken(const Contexto& ctx, const ClienteHTTP* http,
                                      std::string_view endereco,
                                      const std::map<std::string, std::string>& formulario,
                                      Prazo limite) {
  PedidoHTTP pedido;
  pedido.metodo = "POST";
  pedido.url = std::string(endereco);
  pedido.cabecalhos = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Accept", "application/json"}};
  pedido.corpo = codificarFormulario(formulario);
  // A token endpoint issues credentials: a refresh token used twice can revoke the session.
  pedido.segundoEnvio = SegundoEnvio::EmiteCredencial;
  auto resposta = doHTTP(ctx, http, std::move(pedido), limite);
  if (!resposta)
    return falha(Erro::embrulhar(resposta.error(), "tarv: falar com o provedor de identidade: "));
  const int status = resposta->status();
  std::string corpo;
  TRYV(resposta->lerAte(corpo, kCorpoMaximoDaEntrada));
  resposta->fechar();
  auto t = decodificarJSON<RespostaDeToken>(corpo);
  if (!t)
    return falha("tarv: o provedor respondeu " + std::to_string(status) +
                 " com um corpo que não é JSON");
  if (!t->Erro.empty() || status == 200) return t;
  return falha("tarv: o provedor respondeu " + std::to_string(status));
}

Resultado<void> Revogar(const Contexto& ctx, const ClienteHTTP* http, const Endpoints& endpoints,
                        const Sessao& sessao) {
  if (endpoints.Revogacao.empty() || sessao.RefreshToken.empty()) return {};
  PedidoHTTP pedido;
  pedido.metodo = "POST";
  pedido.url = endpoints.Revogacao;
  pedido.cabecalhos = {{"Content-Type", "application/x-www-form-urlencoded"}};
  const std::string cliente(sessao.ClientID.empty() ? kClientePadrao : sessao.ClientID);
  pedido.corpo = codificarFormulario({{"client_id", cliente},
                                      {"token", sessao.RefreshToken},
                                      {"token_type_hint", "refresh_token"}});
  TRY(resposta, doHTTP(ctx, http, std::move(pedido)));
  std::string descartado;
  (void)resposta.lerAte(descartado, kDescarteDaRevogacao);
  const int status = resposta.status();
  resposta.fechar();
  if (status >= 400)
    return falha("o provedor respondeu " + std::to_string(status) + " à revogação");
  return {};
}

}  // namespace tarv
