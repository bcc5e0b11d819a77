#include "cli/comandos.h"

#include <array>

namespace tarv::cli {

namespace {

constexpr std::array kComandos{
    EntradaDoPrograma{"access", comandoAcesso},
    EntradaDoPrograma{"api", comandoApi},
    EntradaDoPrograma{"environments", comandoAmbientes},
    EntradaDoPrograma{"artifacts", comandoArtefatos},
    EntradaDoPrograma{"auth", comandoAuth},
    EntradaDoPrograma{"deploy", comandoDeploy},
    EntradaDoPrograma{"logs", comandoLogs},
    EntradaDoPrograma{"orgs", comandoOrgs},
    EntradaDoPrograma{"source", comandoOrigem},
    EntradaDoPrograma{"projects", comandoProjetos},
    EntradaDoPrograma{"promote", comandoPromover},
    EntradaDoPrograma{"releases", comandoReleases},
    EntradaDoPrograma{"security", comandoSeguranca},
    EntradaDoPrograma{"services", comandoServicos},
    EntradaDoPrograma{"status", comandoStatus},
    EntradaDoPrograma{"users", comandoUsuarios},
    EntradaDoPrograma{"version", comandoVersao},
};

// Compares each pair once; starting at i + 1 keeps an entry from being compared with itself.
constexpr bool nomesUnicos() {
  for (std::size_t i = 0; i < kComandos.size(); ++i)
    for (std::size_t j = i + 1; j < kComandos.size(); ++j)
      if (kComandos[i].Nome == kComandos[j].Nome) return false;
  return true;
}

// A name twice would make one of the two commands unreachable: the build stops instead.
static_assert(nomesUnicos(), "cli: comando duplicado");

}  // namespace

// The view stays valid for the whole run, as the array has static storage.
std::span<const EntradaDoPrograma> comandosDoPrograma() {
  return kComandos;
}

Tabela tabelaSoCom(std::string_view nome) {
  Tabela tabela;
  for (const EntradaDoPrograma& e : kComandos) {
    // Only the matching entry's function is called, and unique names mean at most one match.
    if (e.Nome == nome) tabela.emplace(std::string(e.Nome), e.Montar());
  }
  return tabela;
}

Tabela tabelaDoPrograma() {
  Tabela tabela;
  for (const EntradaDoPrograma& e : kComandos) tabela.emplace(std::string(e.Nome), e.Montar());
  return tabela;
}

}  // namespace tarv::cli
