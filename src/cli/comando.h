// The command table: one entry per command word.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/execucao.h"
#include "tarv/contexto.h"
#include "tarv/erro.h"

namespace tarv::cli {

using Args = std::vector<std::string>;

// The arguments without every exact "--json", and whether there was one.
std::pair<Args, bool> recortarFlagJSON(Args args);
using Manipulador = Resultado<void> (*)(const Contexto& ctx, Execucao& run, Args args);

struct Comando {
  std::string Nome;
  std::string Resumo;
  std::string Uso;
  std::string Detalhe;
  Manipulador Executar = nullptr;
};

// Keyed by `Nome`; it has no order of its own, so listings sort the names.
using Tabela = std::unordered_map<std::string, Comando>;

// The process's table, filled during start-up and only read afterwards.
Tabela& tabelaDeComandos();

// Adds `cmd` to `tabela`; a name already there is an error.
Resultado<void> registrarEm(Tabela& tabela, Comando cmd);
// Adds `cmd` to the process's table; a duplicate name stops start-up.
void registrar(Comando cmd);

// Registers every command of the program.
void registrarComandos();

}  // namespace tarv::cli
