// The exit statuses of a run, the ones tarv(1) documents.
#pragma once

namespace tarv::cli {

enum CodigoDeSaida : int {
  SaidaOk = 0,
  // Any other error, reported as "erro: …".
  SaidaFalha = 1,
  // An unknown command or a usage error; nothing was asked of the platform.
  SaidaUsoInvalido = 2,
  // A question with no answer that can be stated (a security scan that did not conclude).
  SaidaIndeterminada = 3,
  // Ctrl-C or SIGTERM.
  SaidaInterrompida = 130,
};

}  // namespace tarv::cli
