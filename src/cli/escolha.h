// A name a command needs and was not given, chosen by a person from a numbered list of the
// platform's (or the completion cache's): only where someone can answer, that is standard input
// and error are terminals, not in CI, TARV_NO_PROMPT unset and neither --json nor --jq given.
// Everywhere else the command's usage error, told before the configuration is read, as ever.
#pragma once

#include <string_view>

#include "cli/cache_de_nomes.h"
#include "cli/declaracao.h"
#include "cli/execucao.h"
#include "tarv/contexto.h"

namespace tarv::cli {

// Whether `lidos` has no positional argument.
bool semPosicional(const Lidos& lidos);

struct NomeQueFalta {
  // The words of the command before the name, as typed ("deploy", "orgs use").
  std::string_view Comando;
  Lista Candidatos = Lista::Servicos;
  // The usage error of the missing name.
  std::string_view Uso;
  // Whether what was read lacks the name.
  bool (*Falta)(const Lidos& lidos) = semPosicional;
};

// Whether a person at the run's terminals can be asked to choose.
bool alguemEscolhe(const Execucao& run, const Lidos& lidos);

// For `Conferir`: the usage error of the missing name, unless someone can choose it.
Resultado<void> conferirNome(const Execucao& run, const Lidos& lidos, const NomeQueFalta& nome);

// For the start of `Rodar`: `lidos` as read when the name is there; else with the one the person
// chose as the last positional argument, once the equivalent command line was shown on standard
// error. The usage error when there is nothing to choose from (no list could be had, or it is
// empty); an interrupt, or the end of the input, ends the run.
Resultado<Lidos> escolherSeFaltar(const Contexto& ctx, Execucao& run, const Lidos& lidos,
                                  const NomeQueFalta& nome);

// `palavras` as a shell line, each word that the shell would read otherwise in single quotes.
std::string linhaDoShell(const std::vector<std::string>& palavras);

}  // namespace tarv::cli
