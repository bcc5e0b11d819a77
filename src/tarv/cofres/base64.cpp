#include "tarv/cofres/base64.h"

#include "tarv/bibliotecas.h"

namespace tarv {

namespace {

bool ehDoAlfabeto(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

Erro invalido() {
  return Erro::novo("tarv: texto Base64 inválido");
}

}  // namespace

std::string CodificarBase64(std::string_view bytes) {
  std::string texto(4 * ((bytes.size() + 2) / 3), '\0');
  // Writes the text and a terminating NUL, which the +1 below leaves room for.
  texto.resize(texto.size() + 1);
  const int n = libcrypto().EVP_EncodeBlock(reinterpret_cast<unsigned char*>(texto.data()),
                                            reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<int>(bytes.size()));
  texto.resize(static_cast<std::size_t>(n));
  return texto;
}

Resultado<std::string> DecodificarBase64(std::string_view texto) {
  if (texto.size() % 4 != 0) return falha(invalido());
  std::size_t preenchimento = 0;
  while (preenchimento < 2 && preenchimento < texto.size() &&
         texto[texto.size() - 1 - preenchimento] == '=')
    ++preenchimento;
  for (std::size_t i = 0; i + preenchimento < texto.size(); ++i)
    if (!ehDoAlfabeto(texto[i])) return falha(invalido());
  if (texto.empty()) return std::string();

  std::string bytes(texto.size() / 4 * 3, '\0');
  const int n = libcrypto().EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                            reinterpret_cast<const unsigned char*>(texto.data()),
                                            static_cast<int>(texto.size()));
  if (n < 0) return falha(invalido());
  // EVP_DecodeBlock counts the padding as zero bytes.
  bytes.resize(static_cast<std::size_t>(n) - preenchimento);
  return bytes;
}

}  // namespace tarv
