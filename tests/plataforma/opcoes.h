// How the platform was started: where it listens, the fixed token, and the pace of its work.
#pragma once

#include <chrono>
#include <string>

#include "falhas.h"

namespace plataforma {

struct Opcoes {
  std::string endereco = "127.0.0.1";
  int porta = 0;
  // Accepted as a bearer credential beside the tokens that sign-in issues.
  std::string token = "tok_demo";
  // One step of long work (operations, publications); the demo uses a second, tests a few ms.
  std::chrono::milliseconds passo{1000};
  // Device sign-in: how often the terminal may ask, and how long a code lives.
  int intervaloSeg = 5;
  int validadeDoCodigoSeg = 600;
  // Lifetime of the access tokens that sign-in and renewal issue.
  int validadeDoTokenSeg = 3600;
  // Events of the long deployment stream that the benchmarks follow.
  int eventosDoFluxoLongo = 100000;
  // Lines of one page of a deployment's narrative or build output.
  int linhasPorPagina = 200;
  // Not empty: HTTPS, with a test CA made at start whose certificate goes into this directory
  // (certificados.h).
  std::string diretorioTLS;
  // Numbered faults from the start: --falhas, --semente, --falhas-roteiro, --falhas-pausa,
  // --falhas-retry-after.
  PlanoDeFalhas falhas;
  // Answers leave at once (TCP_NODELAY) over plain HTTP too: each small answer no longer waits
  // on the client's delayed acknowledgement, for tests that make a thousand requests.
  bool envioImediato = false;
};

// Reads the command line; on a mistake fills `erro` and returns false.
bool lerOpcoes(int argc, char** argv, Opcoes& opcoes, std::string& erro);

}  // namespace plataforma
