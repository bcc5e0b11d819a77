// Scratch directories and environment variables that tests set for one scope.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarv::teste {

// A directory of its own under /tmp, removed with everything in it.
class DiretorioTemporario {
 public:
  DiretorioTemporario() {
    std::string modelo = (std::filesystem::temp_directory_path() / "tarv-teste-XXXXXX").string();
    if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
    caminho_ = modelo;
  }
  ~DiretorioTemporario() {
    std::error_code e;
    std::filesystem::remove_all(caminho_, e);
  }
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

// Sets an environment variable for one scope and restores it afterwards.
class VariavelDeAmbiente {
 public:
  VariavelDeAmbiente(const char* nome, const char* valor) : nome_(nome) {
    if (const char* antes = std::getenv(nome)) antes_ = antes;
    if (valor)
      setenv(nome, valor, 1);
    else
      unsetenv(nome);
  }
  ~VariavelDeAmbiente() {
    if (antes_)
      setenv(nome_.c_str(), antes_->c_str(), 1);
    else
      unsetenv(nome_.c_str());
  }

 private:
  std::string nome_;
  std::optional<std::string> antes_;
};

}  // namespace tarv::teste
