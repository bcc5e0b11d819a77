// A private directory for the files a target reads and writes, made once per process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fuzz {

inline const std::string& diretorio() {
  static const std::string d = [] {
    char modelo[] = "/tmp/tarv-fuzz-XXXXXX";
    const char* feito = mkdtemp(modelo);
    if (!feito) std::abort();
    return std::string(feito);
  }();
  return d;
}

inline std::string caminho(const std::string& nome) {
  return diretorio() + "/" + nome;
}

inline void gravar(const std::string& arquivo, std::string_view conteudo) {
  std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
  f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
  if (!f) std::abort();
}

inline void remover(const std::string& arquivo) {
  std::remove(arquivo.c_str());
}

}  // namespace fuzz
