// The credential of a stored session: every call reads the vault anew and, when the session is
// about to expire, renews it and writes it back.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tarv/cofres/cofre.h"
#include "tarv/http/cliente.h"
#include "tarv/http/transporte.h"

namespace tarv {

// How long a renewal waits for another tarv process that is renewing the same session.
inline constexpr std::chrono::seconds kEsperaPelaTrava{30};

// Told when a renewed session could not be written back to its vault. The renewed token still
// serves the call; but the platform rotates refresh tokens, so the stored one is spent.
using AvisoDeGravacao = std::function<void(const Erro& falha)>;

// `http` may be null (each renewal request gets its own client). `diretorioDaTrava`, when not
// empty, is the directory of the session file: renewals of all processes are serialized on
// it, so that a second process uses the session the first one renewed instead of presenting
// a refresh token that the renewal has already spent. `aviso`, when given, hears of a failed
// write-back. `relogio` says when the session is about to expire and when a renewed one will.
TokenSource FonteDeSessao(std::shared_ptr<Cofre> cofre, std::shared_ptr<const ClienteHTTP> http,
                          std::string diretorioDaTrava = "", AvisoDeGravacao aviso = {},
                          RelogioDeParede relogio = relogioDoSistema);

}  // namespace tarv
