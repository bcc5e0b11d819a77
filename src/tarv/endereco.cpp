#include "tarv/endereco.h"

namespace tarv {

std::string mascararSenha(std::string_view endereco) {
  const std::size_t esquema = endereco.find("://");
  if (esquema == std::string_view::npos) return std::string(endereco);
  const std::size_t inicio = esquema + 3;
  const std::size_t fimDaAutoridade = endereco.find_first_of("/?#", inicio);
  const std::string_view autoridade = endereco.substr(inicio, fimDaAutoridade - inicio);
  // The last "@" ends the user information: a password may hold "@" of its own.
  const std::size_t arroba = autoridade.rfind('@');
  if (arroba == std::string_view::npos) return std::string(endereco);
  const std::size_t doisPontos = autoridade.substr(0, arroba).find(':');
  if (doisPontos == std::string_view::npos || doisPontos + 1 == arroba)
    return std::string(endereco);
  std::string saida(endereco.substr(0, inicio + doisPontos + 1));
  saida += "***";
  saida += endereco.substr(inicio + arroba);
  return saida;
}

}  // namespace tarv
