// Error values of the stored session, recognised by identity anywhere in a chain.
#pragma once

#include "tarv/erro.h"

namespace tarv {

// The stored session can no longer be renewed or used.
inline const Erro ErrSessaoInvalida = Erro::fixo("tarv: a sessão não vale mais");
// The vault holds no session.
inline const Erro ErrNenhumaSessao = Erro::fixo("tarv: nenhuma sessão guardada");

}  // namespace tarv
