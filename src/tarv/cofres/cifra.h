// AES-256-GCM over OpenSSL's libcrypto and the secure random source, in the framing of the
// encrypted session file: Base64 of nonce (12 bytes), ciphertext and tag (16 bytes), then "\n".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tarv/erro.h"

namespace tarv {

inline constexpr std::size_t kBytesDaChave = 32;
inline constexpr std::size_t kBytesDoNonce = 12;
inline constexpr std::size_t kBytesDaEtiqueta = 16;

// `n` bytes from the system's cryptographically secure random source.
Resultado<std::string> BytesAleatorios(std::size_t n);

// The cipher of one key; a key of any length other than 32 bytes is refused.
class AEAD {
 public:
  static Resultado<AEAD> novo(std::string_view chave);

  // nonce + ciphertext + tag.
  Resultado<std::string> selar(std::string_view nonce, std::string_view texto) const;
  // The plaintext of ciphertext + tag, or an error when authentication fails.
  Resultado<std::string> abrir(std::string_view nonce, std::string_view selado) const;

 private:
  explicit AEAD(std::string chave) : chave_(std::move(chave)) {}
  std::string chave_;
};

// The file content for `texto`, under a fresh nonce.
Resultado<std::string> Cifrar(std::string_view chave, std::string_view texto);
// The plaintext of a file content; surrounding white space is ignored.
Resultado<std::string> Decifrar(std::string_view chave, std::string_view conteudo);

}  // namespace tarv
