#include "cli/comando.h"

#include <cstdlib>
#include <iostream>

namespace tarv::cli {

std::pair<Args, bool> recortarFlagJSON(Args args) {
  bool json = false;
  Args resto;
  resto.reserve(args.size());
  for (auto& a : args) {
    if (a == "--json")
      json = true;
    else
      resto.push_back(std::move(a));
  }
  return {std::move(resto), json};
}

Tabela& tabelaDeComandos() {
  static Tabela tabela;
  return tabela;
}

Resultado<void> registrarEm(Tabela& tabela, Comando cmd) {
  if (tabela.contains(cmd.Nome)) return falha("cli: comando duplicado: " + cmd.Nome);
  std::string nome = cmd.Nome;
  tabela.emplace(std::move(nome), std::move(cmd));
  return {};
}

void registrar(Comando cmd) {
  auto r = registrarEm(tabelaDeComandos(), std::move(cmd));
  if (!r) {
    std::cerr << r.error().mensagem() << '\n';
    std::exit(1);
  }
}

}  // namespace tarv::cli
