// Device sign-in through the platform: the terminal sends the user's e-mail, the user approves
// in a browser, the terminal exchanges its code for a session, and later renews or ends it.
// These requests go to the installation's root, carry no credential, and fail with the
// sign-in kinds of tarv/sessao/erros_de_sessao.h.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/http/fora_da_api.h"
#include "tarv/http/transporte.h"
#include "tarv/registros/registro.h"
#include "tarv/sessao/sessao.h"

namespace tarv {

// `http` may be null: each request then gets a client of its own.
Resultado<AutorizacaoDeDispositivo> IniciarPorEmail(const Contexto& ctx, const ClienteHTTP* http,
                                                    std::string_view base, std::string_view email);
// One attempt to exchange the device code; the caller repeats it while approval is pending.
Resultado<RespostaDeDispositivo> TrocarPorToken(const Contexto& ctx, const ClienteHTTP* http,
                                                std::string_view base,
                                                std::string_view codigoDoDispositivo);
// The session a successful exchange gives.
Sessao SessaoDeDispositivo(std::string_view base, const RespostaDeDispositivo& resposta,
                           const Instante& agora);

// A renewed session, or the failure (the stored session stays as it was); the new expiry counts
// from `relogio`.
Resultado<Sessao> RenovarPelaAPI(const Contexto& ctx, const ClienteHTTP* http, const Sessao& sessao,
                                 Prazo limite = {},
                                 const RelogioDeParede& relogio = relogioDoSistema);
// Ends the session at the platform; only a 2xx answer counts as ended.
Resultado<void> EncerrarPelaAPI(const Contexto& ctx, const ClienteHTTP* http, const Sessao& sessao);

// The sign-in kind for an error answer.
Erro erroDaEntrada(std::string_view corpo, int status);

}  // namespace tarv
