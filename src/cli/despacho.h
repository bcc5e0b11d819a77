// Dispatch: help, suggestions, running a handler and turning its error into an exit code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/comando.h"
#include "cli/execucao.h"
#include "tarv/contexto.h"

namespace tarv::cli {

int Executar(const Contexto& ctx, Execucao& run);
// Same, over a given table (tests use their own).
int executarCom(const Tabela& tabela, const Contexto& ctx, Execucao& run);

int relatar(Execucao& run, const Comando& cmd, const tarv::Erro& erro);

void ajudaGeralDe(const Tabela& tabela, Execucao& run);
void ajudaDoComando(Execucao& run, const Comando& cmd);

// The command name nearest to `digitado` (distance 1 or 2), or empty.
std::string maisParecidoEm(const Tabela& tabela, std::string_view digitado);
std::string maisParecidoEntre(const std::vector<std::string_view>& nomes,
                              std::string_view digitado);
// Levenshtein distance over bytes.
std::size_t distancia(std::string_view a, std::string_view b);

}  // namespace tarv::cli
