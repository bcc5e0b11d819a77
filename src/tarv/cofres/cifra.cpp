#include "tarv/cofres/cifra.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "tarv/bibliotecas.h"
#include "tarv/cofres/base64.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

struct LiberarContexto {
  void operator()(EVP_CIPHER_CTX* c) const { libcrypto().EVP_CIPHER_CTX_free(c); }
};
using ContextoDeCifra = std::unique_ptr<EVP_CIPHER_CTX, LiberarContexto>;

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

Erro falhaDaCifra() {
  return Erro::novo("tarv: a cifra falhou");
}

}  // namespace

Resultado<std::string> BytesAleatorios(std::size_t n) {
  std::string b(n, '\0');
  if (libcrypto().RAND_bytes(bytes(b), static_cast<int>(n)) != 1)
    return falha("tarv: a fonte de números aleatórios falhou");
  return b;
}

Resultado<AEAD> AEAD::novo(std::string_view chave) {
  if (chave.size() != kBytesDaChave) return falha("tarv: a chave do cofre precisa de 32 bytes");
  return AEAD(std::string(chave));
}

Resultado<std::string> AEAD::selar(std::string_view nonce, std::string_view texto) const {
  if (nonce.size() != kBytesDoNonce) return falha(falhaDaCifra());
  ContextoDeCifra ctx(libcrypto().EVP_CIPHER_CTX_new());
  std::string saida(nonce);
  saida.resize(nonce.size() + texto.size() + kBytesDaEtiqueta);
  unsigned char* cifrado = bytes(saida) + nonce.size();
  int n = 0, resto = 0;
  if (!ctx ||
      libcrypto().EVP_EncryptInit_ex(ctx.get(), libcrypto().EVP_aes_256_gcm(), nullptr,
                                     bytes(chave_), bytes(nonce)) != 1 ||
      libcrypto().EVP_EncryptUpdate(ctx.get(), cifrado, &n, bytes(texto),
                                    static_cast<int>(texto.size())) != 1 ||
      libcrypto().EVP_EncryptFinal_ex(ctx.get(), cifrado + n, &resto) != 1 ||
      libcrypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG,
                                      static_cast<int>(kBytesDaEtiqueta),
                                      cifrado + texto.size()) != 1)
    return falha(falhaDaCifra());
  return saida;
}

Resultado<std::string> AEAD::abrir(std::string_view nonce, std::string_view selado) const {
  const Erro naoAutentica = Erro::novo("tarv: o conteúdo cifrado não confere com a chave");
  if (nonce.size() != kBytesDoNonce || selado.size() < kBytesDaEtiqueta) return falha(naoAutentica);
  const std::string_view cifrado = selado.substr(0, selado.size() - kBytesDaEtiqueta);
  std::string etiqueta(selado.substr(cifrado.size()));
  ContextoDeCifra ctx(libcrypto().EVP_CIPHER_CTX_new());
  std::string texto(cifrado.size(), '\0');
  int n = 0, resto = 0;
  if (!ctx ||
      libcrypto().EVP_DecryptInit_ex(ctx.get(), libcrypto().EVP_aes_256_gcm(), nullptr,
                                     bytes(chave_), bytes(nonce)) != 1 ||
      libcrypto().EVP_DecryptUpdate(ctx.get(), bytes(texto), &n, bytes(cifrado),
                                    static_cast<int>(cifrado.size())) != 1 ||
      libcrypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG,
                                      static_cast<int>(kBytesDaEtiqueta), bytes(etiqueta)) != 1)
    return falha(falhaDaCifra());
  if (libcrypto().EVP_DecryptFinal_ex(ctx.get(), bytes(texto) + n, &resto) != 1)
    return falha(naoAutentica);
  return texto;
}

Resultado<std::string> Cifrar(std::string_view chave, std::string_view texto) {
  TRY(aead, AEAD::novo(chave));
  TRY(nonce, BytesAleatorios(kBytesDoNonce));
  TRY(selado, aead.selar(nonce, texto));
  return CodificarBase64(selado) + "\n";
}

Resultado<std::string> Decifrar(std::string_view chave, std::string_view conteudo) {
  TRY(selado, DecodificarBase64(apararEspacosASCII(conteudo)));
  TRY(aead, AEAD::novo(chave));
  if (selado.size() < kBytesDoNonce) return falha("tarv: conteúdo cifrado curto demais");
  const std::string_view tudo = selado;
  return aead.abrir(tudo.substr(0, kBytesDoNonce), tudo.substr(kBytesDoNonce));
}

}  // namespace tarv
