// How a command obtains its API client: the credential of the run, the configured address and
// organization, the organization option of scoped calls and idempotency keys.
#pragma once

#include <memory>

#include "cli/config.h"
#include "cli/execucao.h"
#include "tarv/cofres/cofre.h"
#include "tarv/erro.h"
#include "tarv/http/cliente.h"
#include "tarv/http/transporte.h"

namespace tarv::cli {

// What a run builds once and hands to everything it calls: one HTTP client (one connection
// pool for API, sign-in and renewal requests alike) and one vault of the session.
struct RecursosDaExecucao {
  std::shared_ptr<const tarv::ClienteHTTP> http;
  std::shared_ptr<tarv::Cofre> cofre;
};

// The run's network (ErrSemRede when it carries none) and the vault of the configured session
// file; keychain runs end when `ctx` is cancelled.
Resultado<RecursosDaExecucao> recursosDaExecucao(const Contexto& ctx, const Execucao& run,
                                                 const Config& cfg);

// The client of the configured installation, with the run's credential. A renewed session
// that cannot be written back is told on the run's error stream. Without `recursos`, the run's
// own are built.
Resultado<tarv::Client> clienteDe(const Contexto& ctx, Execucao& run, const Config& cfg);
Resultado<tarv::Client> clienteDe(Execucao& run, const Config& cfg,
                                  const RecursosDaExecucao& recursos);

// TARV_TOKEN, else the pasted token, else the session stored in the run's vault; the
// no-credential error when there is none, and an error of its own for a stored session that
// cannot be opened.
Resultado<tarv::TokenSource> fonteDeToken(Execucao& run, const Config& cfg,
                                          const RecursosDaExecucao& recursos);

// The option that names the organization in scope, or the error that asks for one.
Resultado<tarv::CallOption> exigirOrganizacao(const Config& cfg);

struct ClienteComEscopo {
  tarv::Client Cliente;
  // The option of scoped calls, and the identifier it carries (for paths that name it).
  tarv::CallOption Organizacao;
  std::string OrganizacaoID;
};

// Under a named profile, a run that changes something at the platform says where the change
// goes (profile and organization) before its first request, so that one aimed at the wrong
// account is seen before it is made. Nothing under the default profile.
void anunciarEscrita(const Execucao& run, const Config& cfg);

// The preamble of every scoped command: loads the configuration and gives the client with the
// organization in scope.
Resultado<ClienteComEscopo> clienteComEscopo(const Contexto& ctx, Execucao& run);

// "cli-" and 32 lowercase hex digits from the secure random source; empty if it fails.
std::string chaveDeIdempotencia();

// The options of a write: the organization and a fresh idempotency key (left out when no key
// could be made).
tarv::Opcoes comIdempotencia(const tarv::CallOption& organizacao);

}  // namespace tarv::cli
