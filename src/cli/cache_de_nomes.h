// The small cache that lets completion offer the platform's names without waiting on the
// network: one file per API address, organization and list, under $XDG_CACHE_HOME/tarv
// (directory 0700, files 0600). It holds names, display names, states and dates, never a
// credential.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tarv/erro.h"
#include "tarv/registro.h"

namespace tarv::cli {

// The lists that completion offers.
enum class Lista {
  Organizacoes,
  Projetos,
  Ambientes,
  Servicos,
  Implantacoes,
  Releases,
  Artefatos,
  Pessoas
};

// One name as the platform gave it, with what its description is made of.
struct NomeOferecido {
  std::string Nome{};
  std::string Titulo{};
  std::string Estado{};
  // RFC 3339; the age is told at the moment it is shown.
  std::string Desde{};

  static constexpr auto campos = std::tuple{
      campo("nome", &NomeOferecido::Nome),
      campo("titulo", &NomeOferecido::Titulo),
      campo("estado", &NomeOferecido::Estado),
      campo("desde", &NomeOferecido::Desde),
  };
};

struct EntradaDeNomes {
  // The address, organization, list and service the names belong to; a file whose key differs
  // (a collision of the file name's hash) counts as missing.
  std::string Chave{};
  // Seconds since 1970 when the names were fetched.
  int64_t BuscadoEm = 0;
  std::vector<NomeOferecido> Itens{};

  static constexpr auto campos = std::tuple{
      campo("chave", &EntradaDeNomes::Chave),
      campo("buscado_em", &EntradaDeNomes::BuscadoEm),
      campo("itens", &EntradaDeNomes::Itens),
  };
};

// Younger than this, an entry is used without asking the platform.
inline constexpr std::chrono::seconds kValidadeDosNomes{60};

// Which list of which installation and organization; `servico` only for releases and artifacts.
struct ListaDeNomes {
  std::string api;
  std::string organizacao;
  Lista lista = Lista::Projetos;
  std::string servico;
};

std::string chaveDe(const ListaDeNomes& l);
// The entry's file name: hashes of the outside text (address, organization, service) and the
// list's own word, so no outside text ever becomes part of a path.
std::string arquivoDe(const ListaDeNomes& l);

// Whether an entry fetched at `buscadoEm` still holds at `agora` (both in seconds since 1970).
// A fetch time in the future (a clock set back) does not.
bool fresca(int64_t buscadoEm, int64_t agora);

Resultado<std::string> codificarEntrada(const EntradaDeNomes& e);
// Nothing when the text is not an entry of `chave`.
std::optional<EntradaDeNomes> decodificarEntrada(std::string_view texto, std::string_view chave);

// $XDG_CACHE_HOME/tarv when that is an absolute path, else $HOME/.cache/tarv.
Resultado<std::string> diretorioDoCache();

// The entry kept for `l`, if any and readable.
std::optional<EntradaDeNomes> lerEntrada(const std::string& diretorio, const ListaDeNomes& l);
Resultado<void> gravarEntrada(const std::string& diretorio, const ListaDeNomes& l,
                              const EntradaDeNomes& e);

// Drops the entries of these lists (of any service) for the configured address and
// organization. Failures are ignored: a stale entry lives at most a minute anyway.
void esquecerNomes(std::initializer_list<Lista> listas);
// For a command that creates or deletes something: `r` unchanged, after dropping `listas` unless
// the command was used wrongly (then nothing reached the platform). A failure drops them too: a
// write whose answer was lost may still have happened.
Resultado<void> esquecendoNomes(Resultado<void> r, std::initializer_list<Lista> listas);
// Removes the whole cache directory.
Resultado<void> apagarCacheDeNomes();

}  // namespace tarv::cli
