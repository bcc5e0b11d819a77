// Profiles: named configuration directories, side by side with the default one. A profile is
// chosen for one run only (a flag, a variable or a file pinned in a directory), never by a
// switch that another terminal would also see.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/variaveis.h"
#include "tarv/erro.h"

namespace tarv::cli {

// The file whose first line pins the profile of a directory and those below it.
inline constexpr std::string_view kArquivoDoPerfil = ".tarv-perfil";
// The flag every command reads, wherever it is among its words.
inline constexpr std::string_view kFlagDoPerfil = "--profile";
// The folder of the named profiles, in the configuration and in the cache directory.
inline constexpr std::string_view kPastaDosPerfis = "perfis";
// At most this many bytes of a pinned name are read: longer names are refused anyway.
inline constexpr std::size_t kMaximoDoNomeDePerfil = 32;

struct Perfil {
  enum class Origem { Padrao, Flag, Variavel, Arquivo };
  // Empty: the default profile.
  std::string Nome;
  Origem De = Origem::Padrao;
  // The pin file, when it chose the profile.
  std::string Arquivo{};

  bool padrao() const { return Nome.empty(); }
  // Where the choice came from, in the words of the messages: "--profile", "TARV_PROFILE" or
  // the pin file's path.
  std::string origem() const;
};

// 1 to 32 characters of a-z, 0-9, "-" and "_", the first a letter or a digit.
bool ehNomeDePerfil(std::string_view nome);

// The profile in force: `daFlag`, then TARV_PROFILE, then the nearest pin file from `diretorio`
// up (none looked for when `diretorio` is empty), then the default. A malformed name, or a
// profile named while TARV_CONFIG is set, is a usage error; nothing is read beyond the pin file.
Resultado<Perfil> perfilEmVigor(const Variaveis& variaveis,
                                const std::optional<std::string>& daFlag,
                                const std::string& diretorio);

// "tarv/perfis" under the user's configuration directory.
Resultado<std::string> diretorioDosPerfis(const Variaveis& variaveis);
// The directory of a named profile.
Resultado<std::string> diretorioDoPerfil(const Variaveis& variaveis, const Perfil& perfil);

// Every entry of the profiles' folder, by name: valid or not, directory or not. None when the
// folder does not exist.
Resultado<std::vector<std::string>> entradasDosPerfis(const Variaveis& variaveis);

// A named profile whose directory does not exist: an ordinary error saying how to create it.
Resultado<void> exigirPerfil(const Variaveis& variaveis, const Perfil& perfil);

}  // namespace tarv::cli
