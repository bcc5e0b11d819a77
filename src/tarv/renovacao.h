// Renewal of a stored session: through the platform for a brokered session, otherwise with the
// refresh-token grant at the session's OpenID Connect provider, found by discovery.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/registro.h"
#include "tarv/sessao.h"
#include "tarv/transporte.h"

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

// The renewed session, or the failure (the stored session stays as it was). `limite` bounds
// every request besides the sign-in limit of each; the new expiry counts from `relogio`.
Resultado<Sessao> Renovar(const Contexto& ctx, const ClienteHTTP* http, const Sessao& sessao,
                          Prazo limite = {}, const RelogioDeParede& relogio = relogioDoSistema);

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

// The form as application/x-www-form-urlencoded text, keys in order.
std::string codificarFormulario(const std::map<std::string, std::string>& formulario);

}  // namespace tarv
