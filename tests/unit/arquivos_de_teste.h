// Scratch directories and environment variables that tests set for one scope, and the files
// the tests write and read back in them.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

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

// The whole file; empty when it cannot be read.
inline std::string lerArquivo(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// `conteudo` as the whole of `p`; then `permissoes` (a script's 0755) when given.
inline void escrever(const std::filesystem::path& p, std::string_view conteudo,
                     std::optional<mode_t> permissoes = std::nullopt) {
  std::ofstream(p) << conteudo;
  if (permissoes) chmod(p.c_str(), *permissoes);
}

// The permission bits of `p` (0 when it does not exist).
inline unsigned modo(const std::filesystem::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

}  // namespace tarv::teste
