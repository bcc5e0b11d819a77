// Long work: operations and publications written as scripts of steps when they start, and
// brought up to date (their finished stages applied) whenever someone looks.
#pragma once

#include <optional>
#include <string>

#include "dados.h"
#include "relogio.h"

namespace plataforma {

void avancarOperacao(Dados& d, const Relogio& relogio, OperacaoViva& op);
void avancarPublicacao(Dados& d, const Relogio& relogio, PublicacaoViva& pub);

// What a publication starts from.
struct PedidoDePublicacao {
  std::string org;
  std::string servico;  // the service's identifier
  std::string operacao;
  // Set for a promotion: the artifact and its digest; nothing is built.
  std::optional<std::string> artefato;
  std::string digestDoArtefato;
  std::optional<std::string> ref;
  std::optional<std::string> subdir;
  std::optional<std::string> motivo;
  std::string ator;
  // When it started and its identifier; now and a fresh one unless given (the seed's history).
  std::optional<Instante> inicio;
  std::optional<std::string> id;
};

// The script of a publication: its narrative, its build output, its states and its end.
// The publication of a service named "relatorios" fails at the build, so that the failure
// path can be followed too.
PublicacaoViva roteirizarPublicacao(Dados& d, const Relogio& relogio,
                                    const PedidoDePublicacao& pedido);

// Operation statuses that end the following of an operation.
bool statusTerminal(const std::string& status);

}  // namespace plataforma
