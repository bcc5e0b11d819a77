#include "tarv/renovacao.h"

#include <curl/curl.h>

#include <memory>

#include "tarv/cliente.h"
#include "tarv/dispositivo_tarv.h"
#include "tarv/erros_de_sessao.h"
#include "tarv/json_leitura_impl.h"

namespace tarv {

namespace {

bool espaco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view aparar(std::string_view s) {
  while (!s.empty() && espaco(s.front())) s.remove_prefix(1);
  while (!s.empty() && espaco(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view semBarrasFinais(std::string_view s) {
  while (s.ends_with('/')) s.remove_suffix(1);
  return s;
}

std::string entreAspas(std::string_view s) {
  return paraJSON(std::string(s), OpcoesDeEscrita{.indentar = false, .escaparHTML = false})
      .value_or("\"" + std::string(s) + "\"");
}

struct LiberaURL {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

bool temHost(const std::string& endereco) {
  std::unique_ptr<CURLU, LiberaURL> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, endereco.c_str(), 0) != CURLUE_OK) return false;
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return false;
  const bool tem = *host != '\0';
  curl_free(host);
  return tem;
}

}  // namespace

std::string codificarFormulario(const std::map<std::string, std::string>& formulario) {
  Valores valores;
  for (const auto& [k, v] : formulario) valores[k] = {v};
  return codificarConsulta(valores);
}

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
  const std::string aparado(semBarrasFinais(aparar(emissor)));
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

Resultado<Sessao> Renovar(const Contexto& ctx, const ClienteHTTP* http, const Sessao& sessao,
                          Prazo limite, const RelogioDeParede& relogio) {
  // Checked before the routes part, so neither starts without a refresh token.
  if (sessao.RefreshToken.empty()) return falha(ErrSessaoInvalida);
  if (sessao.Intermediada()) return RenovarPelaAPI(ctx, http, sessao, limite, relogio);
  TRY(endpoints, Descobrir(ctx, http, sessao.Emissor, limite));
  TRY(resposta, pedirToken(ctx, http, endpoints.Token,
                           {{"client_id", sessao.ClientID},
                            {"grant_type", "refresh_token"},
                            {"refresh_token", sessao.RefreshToken}},
                           limite));
  // Without this, an answer with neither error nor token would reach AplicarToken.
  if (resposta.Erro.empty() && resposta.AccessToken.empty())
    return falha("tarv: a renovação respondeu sem token");
  if (resposta.Erro.empty()) return AplicarToken(sessao, resposta, Instante::local(relogio()));
  // Gives the same error as a missing refresh token, unlike other refusals.
  if (resposta.Erro == "invalid_grant") return falha(ErrSessaoInvalida);
  return falha("tarv: o provedor recusou a renovação (" + resposta.Erro + ")");
}

}  // namespace tarv
