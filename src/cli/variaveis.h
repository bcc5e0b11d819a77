// The environment variables a run reads: the process's own in the shipped binary, a fixed set
// in tests, so that no test has to change the environment of the process it runs in.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tarv/erro.h"

namespace tarv::cli {

class Variaveis {
 public:
  // None set.
  Variaveis() = default;
  Variaveis(std::initializer_list<std::pair<const std::string, std::string>> valores) {
    for (const auto& [nome, valor] : valores) valores_.emplace(nome, valor);
  }

  // This process's environment, read where it is (nothing in the run changes it): each name
  // asked for is a scan of every variable. A run asks for a handful of names, and those scans
  // cost far less than copying every variable into a map up front would.
  static Variaveis doProcesso();
  // The same over `ambiente`, a list of "NOME=valor" ended by a null, which must outlive it.
  static Variaveis doAmbiente(char** ambiente);

  // The value of `nome`, none when unset.
  std::optional<std::string_view> operator()(std::string_view nome) const;
  // Sets or (with none) unsets `nome`.
  void definir(std::string nome, std::optional<std::string> valor);

 private:
  // Given or set by `definir` (none: unset), over the process's environment.
  std::map<std::string, std::optional<std::string>, std::less<>> valores_;
  // The process's environment, or none.
  char** ambiente_ = nullptr;
};

// The user's base directory of one kind: `variavelXDG` (such as "XDG_CONFIG_HOME") when it holds
// an absolute path, else `subpastaDaCasa` (such as ".config") under an absolute $HOME. A relative
// path in either is ignored, as if unset: it would name a different place from each directory
// the command is started in.
Resultado<std::string> diretorioDoUsuario(const Variaveis& variaveis, std::string_view variavelXDG,
                                          std::string_view subpastaDaCasa);

}  // namespace tarv::cli
