#include "tarv/bibliotecas.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tarv/inerte.h"

namespace tarv {

namespace {

struct Biblioteca {
  const char* soname;
  const char* versao;  // of every symbol the program takes from it
};

constexpr Biblioteca kCurl{"libcurl.so.4", "CURL_OPENSSL_4"};
constexpr Biblioteca kCripto{"libcrypto.so.3", "OPENSSL_3.0.0"};

// Nothing the command could do without the library: said in one line, and the run ends there.
[[noreturn]] void recusar() {
  const char* motivo = dlerror();
  const std::string linha = "tarv: não foi possível carregar uma biblioteca: " +
                            inerte(motivo ? motivo : "motivo desconhecido") + "\n";
  std::fflush(nullptr);
  std::fputs(linha.c_str(), stderr);
  std::_Exit(1);
}

// Opening a library already in the process (a test that links it) finds that same copy; none
// is ever closed.
void* abrir(const Biblioteca& b) {
  void* h = dlopen(b.soname, RTLD_NOW | RTLD_LOCAL);
  if (!h) recusar();
  return h;
}

// `nome` in the library, with the version the linker would have bound it to.
template <class Ponteiro>
Ponteiro procurar(void* h, const Biblioteca& b, const char* nome) {
  dlerror();
  void* s = dlvsym(h, nome, b.versao);
  if (!s) recusar();
  return reinterpret_cast<Ponteiro>(s);
}

// One member of the table being built: `.f = ` the library's f. Designated, so that a member
// left out is a warning and the lookups run in the order written.
#define TARV_FUNCAO(f) .f = procurar<decltype(&::f)>(h, b, #f)

Libcurl carregarLibcurl() {
  const Biblioteca& b = kCurl;
  void* h = abrir(b);
  return {
      TARV_FUNCAO(curl_url),
      TARV_FUNCAO(curl_url_cleanup),
      TARV_FUNCAO(curl_url_get),
      TARV_FUNCAO(curl_url_set),
      TARV_FUNCAO(curl_url_strerror),
      TARV_FUNCAO(curl_free),
      TARV_FUNCAO(curl_global_init),
      TARV_FUNCAO(curl_easy_init),
      TARV_FUNCAO(curl_easy_cleanup),
      TARV_FUNCAO(curl_easy_setopt),
      TARV_FUNCAO(curl_easy_getinfo),
      TARV_FUNCAO(curl_easy_pause),
      TARV_FUNCAO(curl_easy_strerror),
      TARV_FUNCAO(curl_multi_init),
      TARV_FUNCAO(curl_multi_cleanup),
      TARV_FUNCAO(curl_multi_add_handle),
      TARV_FUNCAO(curl_multi_remove_handle),
      TARV_FUNCAO(curl_multi_perform),
      TARV_FUNCAO(curl_multi_poll),
      TARV_FUNCAO(curl_multi_info_read),
      TARV_FUNCAO(curl_multi_strerror),
      TARV_FUNCAO(curl_share_init),
      TARV_FUNCAO(curl_share_cleanup),
      TARV_FUNCAO(curl_share_setopt),
      TARV_FUNCAO(curl_slist_append),
      TARV_FUNCAO(curl_slist_free_all),
  };
}

Libcrypto carregarLibcrypto() {
  const Biblioteca& b = kCripto;
  void* h = abrir(b);
  return {
      TARV_FUNCAO(EVP_aes_256_gcm),     TARV_FUNCAO(EVP_CIPHER_CTX_new),
      TARV_FUNCAO(EVP_CIPHER_CTX_free), TARV_FUNCAO(EVP_CIPHER_CTX_ctrl),
      TARV_FUNCAO(EVP_EncryptInit_ex),  TARV_FUNCAO(EVP_EncryptUpdate),
      TARV_FUNCAO(EVP_EncryptFinal_ex), TARV_FUNCAO(EVP_DecryptInit_ex),
      TARV_FUNCAO(EVP_DecryptUpdate),   TARV_FUNCAO(EVP_DecryptFinal_ex),
      TARV_FUNCAO(EVP_EncodeBlock),     TARV_FUNCAO(EVP_DecodeBlock),
      TARV_FUNCAO(RAND_bytes),
  };
}

#undef TARV_FUNCAO

}  // namespace

const Libcurl& libcurl() {
  static const Libcurl tabela = carregarLibcurl();
  return tabela;
}

const Libcrypto& libcrypto() {
  static const Libcrypto tabela = carregarLibcrypto();
  return tabela;
}

}  // namespace tarv
