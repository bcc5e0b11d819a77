// The shipped executable does not link libcurl, libcrypto or the JSON library: most runs
// (version, help, a usage error) send and read nothing, and loading those with all they pull in
// (libssl, gnutls, krb5, ldap, the C++ runtime, …) was most of their start-up time. Instead, this
// file defines each function of theirs that the program calls; the first call loads the library
// and looks the real function up with the version the linker would have bound it to, and every
// call goes on to it. The headers are the real ones, so each definition is checked against them.
// The test executables keep linking the libraries and never see this file.
#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <simdjson.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tarv/inerte.h"

namespace {

struct Biblioteca {
  const char* arquivo;
  const char* versao;  // of every symbol the program takes from it; null: unversioned
};

constexpr Biblioteca kCurl{"libcurl.so.4", "CURL_OPENSSL_4"};
constexpr Biblioteca kCripto{"libcrypto.so.3", "OPENSSL_3.0.0"};
constexpr Biblioteca kJson{TARV_SIMDJSON_SONAME, nullptr};

// A library that will not load or lacks a function is a broken installation: nothing the
// command could do without it, so it is said in one line and the run ends there.
[[noreturn]] void recusar() {
  const char* motivo = dlerror();
  const std::string linha = "tarv: não foi possível carregar uma biblioteca: " +
                            tarv::inerte(motivo ? motivo : "motivo desconhecido") + "\n";
  std::fflush(nullptr);
  std::fputs(linha.c_str(), stderr);
  std::_Exit(1);
}

// Opening a library already open only counts one more user of it; none is ever closed.
void* abrir(const Biblioteca& b) {
  void* h = dlopen(b.arquivo, RTLD_NOW | RTLD_LOCAL);
  if (!h) recusar();
  return h;
}

// The real `funcao`, looked up on its first call. The pointer is kept in a function-local
// static: the binding table that the dynamic linker would otherwise have filled.
template <auto& funcao>
auto real(const Biblioteca& b, const char* nome) {
  using Ponteiro = decltype(&funcao);
  static const Ponteiro f = [&] {
    void* h = abrir(b);
    dlerror();
    void* s = b.versao ? dlvsym(h, nome, b.versao) : dlsym(h, nome);
    if (!s) recusar();
    return reinterpret_cast<Ponteiro>(s);
  }();
  return f;
}

}  // namespace

#define TARV_REAL(biblioteca, funcao) real<funcao>(biblioteca, #funcao)

// curl_easy_setopt, curl_easy_getinfo and curl_share_setopt take one argument after the option,
// whose type the option names. Every option transporte.cpp passes is a long, an object pointer,
// a function pointer or a curl_off_t (the ranges of CURLOPTTYPE_*); every info it asks for is a
// pointer; the one share option it sets, CURLSHOPT_SHARE, is a curl_lock_data, which goes
// through "..." as an int. Each is read as what it is (a function pointer as a generic one: all
// share one representation) and passed on as such.

extern "C" {

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  const auto seguir = TARV_REAL(kCurl, curl_easy_setopt);
  va_list args;
  va_start(args, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = seguir(curl, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = seguir(curl, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    rc = seguir(curl, option, va_arg(args, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = seguir(curl, option, va_arg(args, curl_off_t));
  } else {
    rc = seguir(curl, option, va_arg(args, void*));
  }
  va_end(args);
  return rc;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);
  void* destino = va_arg(args, void*);
  va_end(args);
  return TARV_REAL(kCurl, curl_easy_getinfo)(curl, info, destino);
}

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  const auto seguir = TARV_REAL(kCurl, curl_share_setopt);
  va_list args;
  va_start(args, option);
  CURLSHcode rc;
  if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE) {
    rc = seguir(share, option, va_arg(args, int));
  } else {
    rc = seguir(share, option, va_arg(args, void*));
  }
  va_end(args);
  return rc;
}

CURLcode curl_global_init(long flags) {
  return TARV_REAL(kCurl, curl_global_init)(flags);
}
CURL* curl_easy_init() {
  return TARV_REAL(kCurl, curl_easy_init)();
}
void curl_easy_cleanup(CURL* curl) {
  TARV_REAL(kCurl, curl_easy_cleanup)(curl);
}
CURLcode curl_easy_pause(CURL* curl, int bitmask) {
  return TARV_REAL(kCurl, curl_easy_pause)(curl, bitmask);
}
const char* curl_easy_strerror(CURLcode codigo) {
  return TARV_REAL(kCurl, curl_easy_strerror)(codigo);
}
void curl_free(void* p) {
  TARV_REAL(kCurl, curl_free)(p);
}

CURLM* curl_multi_init() {
  return TARV_REAL(kCurl, curl_multi_init)();
}
CURLMcode curl_multi_cleanup(CURLM* multi) {
  return TARV_REAL(kCurl, curl_multi_cleanup)(multi);
}
CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  return TARV_REAL(kCurl, curl_multi_add_handle)(multi, curl);
}
CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  return TARV_REAL(kCurl, curl_multi_remove_handle)(multi, curl);
}
CURLMcode curl_multi_perform(CURLM* multi, int* ativos) {
  return TARV_REAL(kCurl, curl_multi_perform)(multi, ativos);
}
CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int nExtra, int espera,
                          int* prontos) {
  return TARV_REAL(kCurl, curl_multi_poll)(multi, extra, nExtra, espera, prontos);
}
CURLMsg* curl_multi_info_read(CURLM* multi, int* restantes) {
  return TARV_REAL(kCurl, curl_multi_info_read)(multi, restantes);
}
const char* curl_multi_strerror(CURLMcode codigo) {
  return TARV_REAL(kCurl, curl_multi_strerror)(codigo);
}

CURLSH* curl_share_init() {
  return TARV_REAL(kCurl, curl_share_init)();
}
CURLSHcode curl_share_cleanup(CURLSH* share) {
  return TARV_REAL(kCurl, curl_share_cleanup)(share);
}

curl_slist* curl_slist_append(curl_slist* lista, const char* linha) {
  return TARV_REAL(kCurl, curl_slist_append)(lista, linha);
}
void curl_slist_free_all(curl_slist* lista) {
  TARV_REAL(kCurl, curl_slist_free_all)(lista);
}

CURLU* curl_url() {
  return TARV_REAL(kCurl, curl_url)();
}
void curl_url_cleanup(CURLU* u) {
  TARV_REAL(kCurl, curl_url_cleanup)(u);
}
CURLUcode curl_url_get(CURLU* u, CURLUPart parte, char** valor, unsigned int flags) {
  return TARV_REAL(kCurl, curl_url_get)(u, parte, valor, flags);
}
CURLUcode curl_url_set(CURLU* u, CURLUPart parte, const char* valor, unsigned int flags) {
  return TARV_REAL(kCurl, curl_url_set)(u, parte, valor, flags);
}
const char* curl_url_strerror(CURLUcode codigo) {
  return TARV_REAL(kCurl, curl_url_strerror)(codigo);
}

const EVP_CIPHER* EVP_aes_256_gcm() {
  return TARV_REAL(kCripto, EVP_aes_256_gcm)();
}
EVP_CIPHER_CTX* EVP_CIPHER_CTX_new() {
  return TARV_REAL(kCripto, EVP_CIPHER_CTX_new)();
}
void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* c) {
  TARV_REAL(kCripto, EVP_CIPHER_CTX_free)(c);
}
int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* c, int tipo, int arg, void* ptr) {
  return TARV_REAL(kCripto, EVP_CIPHER_CTX_ctrl)(c, tipo, arg, ptr);
}
int EVP_EncryptInit_ex(EVP_CIPHER_CTX* c, const EVP_CIPHER* cifra, ENGINE* motor,
                       const unsigned char* chave, const unsigned char* iv) {
  return TARV_REAL(kCripto, EVP_EncryptInit_ex)(c, cifra, motor, chave, iv);
}
int EVP_EncryptUpdate(EVP_CIPHER_CTX* c, unsigned char* saida, int* n, const unsigned char* entrada,
                      int tamanho) {
  return TARV_REAL(kCripto, EVP_EncryptUpdate)(c, saida, n, entrada, tamanho);
}
int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* c, unsigned char* saida, int* n) {
  return TARV_REAL(kCripto, EVP_EncryptFinal_ex)(c, saida, n);
}
int EVP_DecryptInit_ex(EVP_CIPHER_CTX* c, const EVP_CIPHER* cifra, ENGINE* motor,
                       const unsigned char* chave, const unsigned char* iv) {
  return TARV_REAL(kCripto, EVP_DecryptInit_ex)(c, cifra, motor, chave, iv);
}
int EVP_DecryptUpdate(EVP_CIPHER_CTX* c, unsigned char* saida, int* n, const unsigned char* entrada,
                      int tamanho) {
  return TARV_REAL(kCripto, EVP_DecryptUpdate)(c, saida, n, entrada, tamanho);
}
int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* c, unsigned char* saida, int* n) {
  return TARV_REAL(kCripto, EVP_DecryptFinal_ex)(c, saida, n);
}
int EVP_EncodeBlock(unsigned char* destino, const unsigned char* origem, int n) {
  return TARV_REAL(kCripto, EVP_EncodeBlock)(destino, origem, n);
}
int EVP_DecodeBlock(unsigned char* destino, const unsigned char* origem, int n) {
  return TARV_REAL(kCripto, EVP_DecodeBlock)(destino, origem, n);
}
int RAND_bytes(unsigned char* destino, int n) {
  return TARV_REAL(kCripto, RAND_bytes)(destino, n);
}

}  // extern "C"

// The JSON library's functions that its inline parser calls out of line, by their C++ names
// (an unoptimized build also keeps the inline code that calls the second `from_chars`). Its
// constant tables, which that parser reads directly, are copies made at build time
// (tabelas_do_json.cpp), so that nothing of it is needed before the first JSON is read.
namespace simdjson {

bool validate_utf8(const char* buf, size_t len) noexcept {
  constexpr auto& daqui = static_cast<bool (&)(const char*, size_t) noexcept>(validate_utf8);
  return real<daqui>(kJson, "_ZN8simdjson13validate_utf8EPKcm")(buf, len);
}

internal::atomic_ptr<const implementation>& get_active_implementation() {
  return real<get_active_implementation>(kJson, "_ZN8simdjson25get_active_implementationEv")();
}

namespace internal {
double from_chars(const char* first) noexcept {
  constexpr auto& daqui = static_cast<double (&)(const char*) noexcept>(from_chars);
  return real<daqui>(kJson, "_ZN8simdjson8internal10from_charsEPKc")(first);
}
double from_chars(const char* first, const char* end) noexcept {
  constexpr auto& daqui = static_cast<double (&)(const char*, const char*) noexcept>(from_chars);
  return real<daqui>(kJson, "_ZN8simdjson8internal10from_charsEPKcS2_")(first, end);
}
}  // namespace internal

}  // namespace simdjson
