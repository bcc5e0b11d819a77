// An OpenID Connect provider as the command line meets it: discovery of its endpoints from the
// issuer address, the token endpoint (renewal with the refresh-token grant) and token
// revocation (RFC 7009) at sign-out.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/http/transporte.h"
#include "tarv/registros/registro.h"
#include "tarv/sessao/sessao.h"

namespace tarv {

// A provider's configuration document.
struct Endpoints {
  std::string Emissor{};
  std::string Device{};
  std::string Token{};
  std::string Revogacao{};
  std::string Encerrar{};
  std::string Autorizar{};
  std::string UserInfo{};
  std::string JWKS{};
  std::vector<std::string> GrantTypes{};

  static constexpr auto campos = std::tuple{
      campo("issuer", &Endpoints::Emissor),
      campo("device_authorization_endpoint", &Endpoints::Device),
      campo("token_endpoint", &Endpoints::Token),
      campo("revocation_endpoint", &Endpoints::Revogacao),
      campo("end_session_endpoint", &Endpoints::Encerrar),
      campo("authorization_endpoint", &Endpoints::Autorizar),
      campo("userinfo_endpoint", &Endpoints::UserInfo),
      campo("jwks_uri", &Endpoints::JWKS),
      campo("grant_types_supported", &Endpoints::GrantTypes),
  };
};

// The provider's endpoints from its issuer address; the declared issuer must match it.
Resultado<Endpoints> Descobrir(const Contexto& ctx, const ClienteHTTP* http,
                               std::string_view emissor, Prazo limite = {});

// The session after a token answer at `agora`.
Sessao AplicarToken(const Sessao& sessao, const RespostaDeToken& resposta, const Instante& agora);

// Posts the form to the token endpoint: an answer with an error code comes back as an answer.
Resultado<RespostaDeToken> pedirToken(const Contexto& ctx, const ClienteHTTP* http,
                                      std::string_view endereco,
                                      const std::map<std::string, std::string>& formulario,
                                      Prazo limite = {});

// The client that names itself to a provider when a session records none.
inline constexpr std::string_view kClientePadrao = "tarv-cli";

// Revokes the session's refresh token at the provider's revocation endpoint, in the name of the
// client it was issued to (a provider keeps a token that another client asks to revoke);
// nothing to do without an endpoint or a refresh token. An answer of 400 or above is a failure.
Resultado<void> Revogar(const Contexto& ctx, const ClienteHTTP* http, const Endpoints& endpoints,
                        const Sessao& sessao);

}  // namespace tarv
