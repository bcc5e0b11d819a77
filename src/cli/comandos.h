// The program's commands: each one's declaration is built by the function beside its entry.
#pragma once

#include <span>
#include <string_view>

#include "cli/comando.h"

namespace tarv::cli {

Comando comandoAcesso();
Comando comandoApi();
Comando comandoAmbientes();
Comando comandoArtefatos();
Comando comandoAuth();
Comando comandoDeploy();
Comando comandoLogs();
Comando comandoOrgs();
Comando comandoOrigem();
Comando comandoProjetos();
Comando comandoPromover();
Comando comandoReleases();
Comando comandoSeguranca();
Comando comandoServicos();
Comando comandoStatus();
Comando comandoUsuarios();
Comando comandoVersao();

// One word of the program's table and how its command is built: a run builds only the
// commands it reads, most runs one.
struct EntradaDoPrograma {
  std::string_view Nome;
  Comando (*Montar)();
};

// Every command of the program, in no order.
std::span<const EntradaDoPrograma> comandosDoPrograma();

// The whole table, every command built: what the docs generator, the tests and the fuzzing read.
// A run of the program builds only the commands it reads.
Tabela tabelaDoPrograma();

// A table of the program's command named `nome` alone; empty when there is none.
Tabela tabelaSoCom(std::string_view nome);

}  // namespace tarv::cli
