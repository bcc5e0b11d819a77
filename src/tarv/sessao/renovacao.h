// Renewal and end of a stored session: through the platform for a brokered session, otherwise
// at the session's OpenID Connect provider, found by discovery.
#pragma once

#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/http/transporte.h"
#include "tarv/sessao/provedor_oidc.h"
#include "tarv/sessao/sessao.h"

namespace tarv {

// The renewed session, or the failure (the stored session stays as it was). `limite` bounds
// every request besides the sign-in limit of each; the new expiry counts from `relogio`.
Resultado<Sessao> Renovar(const Contexto& ctx, const ClienteHTTP* http, const Sessao& sessao,
                          Prazo limite = {}, const RelogioDeParede& relogio = relogioDoSistema);

// Ends the session where it was opened: at the platform for a brokered session, otherwise by
// revoking its refresh token at the provider.
Resultado<void> Encerrar(const Contexto& ctx, const ClienteHTTP* http, const Sessao& sessao);

}  // namespace tarv
