#include "tarv/sessao/renovacao.h"

#include "tarv/sessao/dispositivo_tarv.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace tarv {

Resultado<Sessao> Renovar(const Contexto& ctx, const ClienteHTTP* http, const Sessao& sessao,
                          Prazo limite, const RelogioDeParede& relogio) {
  if (sessao.RefreshToken.empty()) return falha(ErrSessaoInvalida);
  if (sessao.Intermediada()) return RenovarPelaAPI(ctx, http, sessao, limite, relogio);
  TRY(endpoints, Descobrir(ctx, http, sessao.Emissor, limite));
  TRY(resposta, pedirToken(ctx, http, endpoints.Token,
                           {{"client_id", sessao.ClientID},
                            {"grant_type", "refresh_token"},
                            {"refresh_token", sessao.RefreshToken}},
                           limite));
  if (resposta.Erro.empty() && resposta.AccessToken.empty())
    return falha("tarv: a renovação respondeu sem token");
  if (resposta.Erro.empty()) return AplicarToken(sessao, resposta, Instante::local(relogio()));
  if (resposta.Erro == "invalid_grant") return falha(ErrSessaoInvalida);
  return falha("tarv: o provedor recusou a renovação (" + resposta.Erro + ")");
}

Resultado<void> Encerrar(const Contexto& ctx, const ClienteHTTP* http, const Sessao& sessao) {
  if (sessao.Intermediada()) return EncerrarPelaAPI(ctx, http, sessao);
  TRY(endpoints, Descobrir(ctx, http, sessao.Emissor));
  return Revogar(ctx, http, endpoints, sessao);
}

}  // namespace tarv
