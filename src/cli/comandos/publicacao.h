// A publication from request to result: the check of --timeout and the refusal of repository
// flags, finding the deployment that an operation registered, and what deploy and promote share
// once the deployment exists: following its event stream live and the final report whose exit
// code is the deployment's result.
#pragma once

#include <string>
#include <string_view>

#include "cli/execucao.h"
#include "cli/seguimento.h"
#include "tarv/http/cliente.h"

namespace tarv::cli {

// The usage error for `--repo` or `--image` given to deploy, with the `source set` command to
// use instead; `valor` is the argument after the flag (empty when it was last).
tarv::Erro recusarRepositorioNaPublicacao(std::string_view flag, std::string_view valor);

// The deployment that the operation registered, looked for once a second for at most 10
// minutes (the pauses are the run's); fails as soon as the operation ends without one, and
// past `espera`'s bound.
Resultado<std::string> publicacaoDaOperacao(const Contexto& ctx, Execucao& run,
                                            const tarv::Client& cliente, std::string_view servico,
                                            std::string_view operacao,
                                            const tarv::CallOption& organizacao,
                                            const LimiteDaEspera& espera);

// Prints the deployment's narrative on standard error until the event "fim". A connection that
// breaks is reopened after the last event seen; a clean end of the body simply returns. Past
// `espera`'s bound, fails with ErrEsperaEsgotada.
Resultado<void> acompanharPublicacao(const Contexto& ctx, Execucao& run,
                                     const tarv::Client& cliente, std::string_view implantacao,
                                     const tarv::CallOption& organizacao,
                                     const LimiteDaEspera& espera);

// Reads the deployment once more (within `espera`) and prints its state and evidence; fails
// unless it is `ready`, with "a <oQueTerminou> terminou em ..." ("publicação", "promoção").
Resultado<void> relatarPublicacao(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                                  std::string_view implantacao, const tarv::CallOption& organizacao,
                                  std::string_view oQueTerminou, const LimiteDaEspera& espera);

// The end of a publication (`oQue`: "publicação", "promoção") once its deployment is known:
// prints the deployment on standard output and `abertura` on standard error, follows it live
// and reports it; past `espera`'s bound, says that it goes on and how to follow it again.
Resultado<void> seguirAteOFim(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                              const std::string& implantacao, const tarv::CallOption& organizacao,
                              std::string_view oQue, std::string_view abertura,
                              const LimiteDaEspera& espera);

}  // namespace tarv::cli
