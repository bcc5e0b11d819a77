// The `auth` command: sign-in, the status report and sign-out.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cliente_com_escopo.h"
#include "cli/comando.h"
#include "cli/config.h"
#include "cli/declaracao.h"
#include "cli/execucao.h"
#include "tarv/http/transporte.h"
#include "tarv/sessao/renovacao.h"
#include "tarv/sessao/sessao.h"

namespace tarv::cli {

// The flags its files read.
inline constexpr Opcao kApi{"--api"};
inline constexpr Opcao kEmail{"--email"};
inline constexpr Opcao kJson{"--json"};
inline constexpr Opcao kToken{"--token"};

// The example address of the help text and of the no-e-mail message.
inline constexpr std::string_view kEmailDeExemplo = "maria@empresa.example";

inline const tarv::Erro errRecusadaNoNavegador =
    tarv::Erro::fixo("a autorização foi recusada no navegador");
inline const tarv::Erro errCodigoExpirou = tarv::Erro::fixo("o código expirou antes da aprovação");
inline const tarv::Erro errSemEntradaPorEmail =
    tarv::Erro::fixo("esta instalação do Tarv não oferece entrada por e-mail");

Resultado<void> executarAuth(const Contexto& ctx, Execucao& run, const Lidos& lidos);
// Each subcommand works through the run's one HTTP client and one vault.
Resultado<void> authLogin(const Contexto& ctx, Execucao& run, Config& cfg, const Lidos& lidos,
                          const RecursosDaExecucao& recursos);
Resultado<void> authStatus(const Contexto& ctx, Execucao& run, const Config& cfg,
                           const RecursosDaExecucao& recursos);
Resultado<void> authLogout(const Contexto& ctx, Execucao& run, Config& cfg,
                           const RecursosDaExecucao& recursos);
// Reads only files: no credential, no network.
Resultado<void> authProfiles(Execucao& run, const Lidos& lidos);

// The e-mail given, or the one typed at the prompt; checked for a proper "@".
Resultado<std::string> pedirEmail(Execucao& run, std::string_view dado);
// Where to approve and which code to compare.
void mostrarAutorizacao(Execucao& run, const tarv::AutorizacaoDeDispositivo& a);

using Progresso = std::function<void(const std::string&)>;
// Asks for the session every interval until approval, refusal, expiry or interruption, over
// the run's network, clock and pauses.
Resultado<tarv::RespostaDeDispositivo> esperarAprovacao(const Contexto& ctx, const Execucao& run,
                                                        std::string_view base,
                                                        const Progresso& progresso,
                                                        const tarv::AutorizacaoDeDispositivo& a);

// Time left in words: "em 45s", "em 12min", "em 1h05min", or expired.
std::string daquiA(std::chrono::nanoseconds resta);
// Where the credential of this run comes from, for the status report; `cofre` is the run's.
std::string origemDaCredencial(const Config& cfg, const tarv::Cofre& cofre);

}  // namespace tarv::cli
