// Error values of sign-in and of the stored session, recognised by identity anywhere in a
// chain. Their texts are what the user sees when one reaches the screen unchanged.
#pragma once

#include <string>

#include "tarv/erro.h"

namespace tarv {

// Device sign-in answers.
inline const Erro ErrAutorizacaoPendente = Erro::fixo("tarv: autorização pendente");
inline const Erro ErrPollingRapido = Erro::fixo("tarv: polling rápido demais");
inline const Erro ErrAutorizacaoRecusada = Erro::fixo("tarv: autorização recusada");
inline const Erro ErrCodigoExpirado = Erro::fixo("tarv: código expirado");
inline const Erro ErrEntradaIndisponivel =
    Erro::fixo("tarv: entrada por e-mail indisponível nesta instalação");
inline const Erro ErrTentativasDemais = Erro::fixo("tarv: tentativas demais; espere um minuto");

// The stored session can no longer be renewed or used.
inline const Erro ErrSessaoInvalida = Erro::fixo("tarv: a sessão não vale mais");
// The vault holds no session.
inline const Erro ErrNenhumaSessao = Erro::fixo("tarv: nenhuma sessão guardada");
// The session file is there, encrypted, but its key cannot be read or does not open it. The
// error that carries it names the file and the reason (`SessaoFechada`); the file stays as is.
inline const Erro ErrSessaoFechada = Erro::fixo("tarv: a sessão guardada não pôde ser aberta");

struct SessaoFechada {
  std::string caminho;
  // The keychain's reason, one line.
  std::string motivo;
};

}  // namespace tarv
