// Sign-out of a session bound to an identity provider: token revocation (RFC 7009).
#include "cli/auth.h"
#include "tarv/dispositivo_tarv.h"
#include "tarv/endereco.h"

namespace tarv::cli {

namespace {

// What is read of a revocation answer before it is dropped.
constexpr std::size_t kDescarte = 4096;

}  // namespace

Resultado<void> revogar(const Contexto& ctx, const tarv::ClienteHTTP* http,
                        const tarv::Endpoints& endpoints, const tarv::Sessao& sessao) {
  if (endpoints.Revogacao.empty() || sessao.RefreshToken.empty()) return {};
  tarv::PedidoHTTP pedido;
  pedido.metodo = "POST";
  pedido.url = endpoints.Revogacao;
  pedido.cabecalhos = {{"Content-Type", "application/x-www-form-urlencoded"}};
  pedido.corpo = tarv::codificarFormulario({{"client_id", "tarv-cli"},
                                            {"token", sessao.RefreshToken},
                                            {"token_type_hint", "refresh_token"}});
  TRY(resposta, tarv::doHTTP(ctx, http, std::move(pedido)));
  std::string descartado;
  (void)resposta.lerAte(descartado, kDescarte);
  const int status = resposta.status();
  resposta.fechar();
  if (status >= 400)
    return falha("o provedor respondeu " + std::to_string(status) + " à revogação");
  return {};
}

}  // namespace tarv::cli
