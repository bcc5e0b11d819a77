// What the projects command and project deletion share.
#pragma once

#include <string>
#include <string_view>

#include "cli/comando.h"
#include "cli/execucao.h"
#include "cli/seguimento.h"
#include "tarv/http/cliente.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/projetos.h"

namespace tarv::cli {

// The flags its files read.
inline constexpr Opcao kDescription{"--description"};
inline constexpr Opcao kDetach{"--detach"};
inline constexpr Opcao kDisplayName{"--display-name"};
inline constexpr Opcao kHostname{"--hostname"};
inline constexpr Opcao kReason{"--reason"};
inline constexpr Opcao kTimeout{"--timeout"};
inline constexpr Opcao kYes{"--yes"};

// The Portuguese label of a deletion state, or empty for every other state.
std::string situacaoDoProjeto(std::string_view lifecycleState);

// `tarv projects delete`: confirms, deletes and follows the operation to its end.
Resultado<void> excluirProjeto(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                               const tarv::CallOption& organizacao, const Lidos& lidos);

// No error when the user typed the project's name at the prompt.
Resultado<void> confirmarExclusao(Execucao& run, const tarv::Project& projeto);

// Polls the operation until it ends, one progress line per label change; past `espera`'s
// bound, fails with ErrEsperaEsgotada.
Resultado<tarv::Operation> acompanharOperacao(const Contexto& ctx, Execucao& run,
                                              const tarv::Client& cliente,
                                              std::string_view operacao,
                                              const tarv::CallOption& organizacao,
                                              const LimiteDaEspera& espera);

}  // namespace tarv::cli
