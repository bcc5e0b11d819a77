// The two vaults of the session file: plain JSON where no keychain is usable, and AES-256-GCM
// with its key in a system keychain.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tarv/cofres/chaveiro.h"
#include "tarv/cofres/cofre.h"
#include "tarv/sessao/sessao.h"

namespace tarv {

// The session as indented JSON in a 0600 file at `caminho`. Touches nothing until used.
std::unique_ptr<Cofre> NovoCofre(std::string caminho);

// The session encrypted in the file at `caminho`, under a 32-byte key kept in `chaveiro` for
// the account "sessao:<caminho>". A plain file found there is read and migrated. Touches
// neither the disk nor the keychain until used.
std::unique_ptr<Cofre> NovoCofreCifrado(std::string caminho,
                                        std::shared_ptr<ChaveiroDoSistema> chaveiro);

// The session in `json` when it is one and it passes Valida.
std::optional<Sessao> SessaoValidaDe(std::string_view json);

// The plain vault's file: the session as indented JSON and a newline, written atomically.
Resultado<void> GravarSessaoEmClaro(const std::string& caminho, const Sessao& sessao);

}  // namespace tarv
