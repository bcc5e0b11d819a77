// What the users and access commands share: the flags of a role and its projects, and the short
// texts that describe a person, an access and the access notice e-mail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/comando.h"
#include "cli/declaracao.h"
#include "cli/execucao.h"
#include "tarv/http/cliente.h"
#include "tarv/registros/usuarios.h"

namespace tarv::cli {

// `--role PAPEL` and `--project ID`, as users create and access grant/update take them: read
// before the other flags, wherever they are.
std::vector<Flag> flagsDeAcesso();

// The role (the last `--role`) and the Spaces (every `--project`, in order) that were read.
tarv::UserAccessInput acessoDe(const Lidos& lidos);

// Texts ready to show: what the platform sent is passed through `inerte`, our words are not.

// "sem acesso", or the role followed by how many Spaces it covers.
std::string descreverAcesso(const tarv::UserAccess& acesso);

// The state of the access notice e-mail, from its raw JSON; "—" when there is none to read.
std::string descreverAviso(std::string_view notificacao);

std::string nomeDaPessoa(const tarv::RealmUser& pessoa);

// Whether the account is enabled and still waits for its password.
std::string estadoNoRealm(const tarv::RealmUser& pessoa);

// `tarv users create`: provisions the person with the given idempotency key, or a fresh one.
Resultado<void> criarUsuario(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                             std::string_view org, const Lidos& lidos);

}  // namespace tarv::cli
