// The small cache that lets completion offer the platform's names without waiting on the
// network: one file per API address, organization and list, under $XDG_CACHE_HOME/tarv
// (directory 0700, files 0600). It holds names, display names, states and dates, never a
// credential. Only a directory of the user's own that nobody else may write is used, and no
// link in it is ever followed: its parent may be shared, as /tmp is.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cli/perfil.h"
#include "cli/variaveis.h"
#include "tarv/arquivos.h"
#include "tarv/erro.h"
#include "tarv/registros/registro.h"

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
  // The name people type, where the platform finds the item by it too (projects, services);
  // `Nome` is then the identifier. Empty elsewhere.
  std::string NomeLegivel{};

  static constexpr auto campos = std::tuple{
      campo("nome", &NomeOferecido::Nome),
      campo("titulo", &NomeOferecido::Titulo),
      campo("estado", &NomeOferecido::Estado),
      campo("desde", &NomeOferecido::Desde),
      campo("nome_legivel", &NomeOferecido::NomeLegivel),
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

// Bounds on what an entry holds and what is offered: more names are dropped, a longer name is
// dropped whole (cut short it would name something else), a larger entry file is not read.
inline constexpr std::size_t kMaximoDeNomes = 10000;
inline constexpr std::size_t kMaximoDoNome = 256;
inline constexpr std::size_t kMaximoDaEntrada = 4 * 1024 * 1024;

// `nomes` within the bounds above, in their order.
std::vector<NomeOferecido> limitarNomes(std::vector<NomeOferecido> nomes);

// Which list of which installation and organization; `servico` only for releases and artifacts.
struct ListaDeNomes {
  std::string api;
  std::string organizacao;
  Lista lista = Lista::Projetos;
  std::string servico;
};

// Both leave out a password the address may carry.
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

// "tarv" under the user's cache directory ($XDG_CACHE_HOME, else $HOME/.cache); a named
// profile's is "perfis/NOME" inside it.
Resultado<std::string> diretorioDoCache(const Variaveis& variaveis, const Perfil& perfil = {});

// The cache's directory, open, when it is a real directory (not a link) of this user that
// neither group nor others may write; with `criar`, made 0700 (and its parents) when missing.
// Nothing otherwise: completion then works without a cache.
std::optional<PastaAberta> abrirCache(const Variaveis& variaveis, const Perfil& perfil, bool criar);

// The entry kept for `l`, if any, readable and within the bounds; its names within them too.
std::optional<EntradaDeNomes> lerEntrada(const PastaAberta& pasta, const ListaDeNomes& l);
Resultado<void> gravarEntrada(const PastaAberta& pasta, const ListaDeNomes& l,
                              const EntradaDeNomes& e);

// Drops the entries of these lists (of any service) for the configured address and
// organization. Failures are ignored: a stale entry lives at most a minute anyway.
void esquecerNomes(const Variaveis& variaveis, const Perfil& perfil,
                   std::initializer_list<Lista> listas);
// For a command that creates or deletes something: `r` unchanged, after dropping `listas` unless
// the command was used wrongly (then nothing reached the platform). A failure drops them too: a
// write whose answer was lost may still have happened.
Resultado<void> esquecendoNomes(const Variaveis& variaveis, const Perfil& perfil, Resultado<void> r,
                                std::initializer_list<Lista> listas);
// Removes the profile's cache directory and all in it, when it is a real directory of this user;
// a link or someone else's directory was never the cache and is left alone. The default
// profile's leaves the named profiles' caches inside it.
Resultado<void> apagarCacheDeNomes(const Variaveis& variaveis, const Perfil& perfil = {});

}  // namespace tarv::cli
