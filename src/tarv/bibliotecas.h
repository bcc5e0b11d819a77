// libcurl and libcrypto are loaded on their first use, not linked: most runs (version, help, a
// usage error, a completion from the cache) send and decrypt nothing, and loading libcurl with
// all it pulls in (libssl, gnutls, krb5, ldap, …) was most of their start-up time. Each library
// is a table of pointers to the functions this program calls, typed by the library's own header
// and filled by one dlopen of its soname the first time the table is asked for; every call goes
// through it, in the shipped executable and in the tests alike. A library that will not load or
// lacks a function is a broken installation: it is said in one line and the run ends there.
#pragma once

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace tarv {

// The variadic ones (curl_easy_setopt, curl_easy_getinfo, curl_share_setopt) are called with the
// caller's argument as it is, as a direct call would pass it.
struct Libcurl {
  decltype(&::curl_url) curl_url;
  decltype(&::curl_url_cleanup) curl_url_cleanup;
  decltype(&::curl_url_get) curl_url_get;
  decltype(&::curl_url_set) curl_url_set;
  decltype(&::curl_url_strerror) curl_url_strerror;
  decltype(&::curl_free) curl_free;

  decltype(&::curl_global_init) curl_global_init;
  decltype(&::curl_easy_init) curl_easy_init;
  decltype(&::curl_easy_cleanup) curl_easy_cleanup;
  decltype(&::curl_easy_setopt) curl_easy_setopt;
  decltype(&::curl_easy_getinfo) curl_easy_getinfo;
  decltype(&::curl_easy_pause) curl_easy_pause;
  decltype(&::curl_easy_strerror) curl_easy_strerror;

  decltype(&::curl_multi_init) curl_multi_init;
  decltype(&::curl_multi_cleanup) curl_multi_cleanup;
  decltype(&::curl_multi_add_handle) curl_multi_add_handle;
  decltype(&::curl_multi_remove_handle) curl_multi_remove_handle;
  decltype(&::curl_multi_perform) curl_multi_perform;
  decltype(&::curl_multi_poll) curl_multi_poll;
  decltype(&::curl_multi_info_read) curl_multi_info_read;
  decltype(&::curl_multi_strerror) curl_multi_strerror;

  decltype(&::curl_share_init) curl_share_init;
  decltype(&::curl_share_cleanup) curl_share_cleanup;
  decltype(&::curl_share_setopt) curl_share_setopt;

  decltype(&::curl_slist_append) curl_slist_append;
  decltype(&::curl_slist_free_all) curl_slist_free_all;
};

struct Libcrypto {
  decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm;
  decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
  decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
  decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl;
  decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex;
  decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate;
  decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex;
  decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex;
  decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate;
  decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex;
  decltype(&::EVP_EncodeBlock) EVP_EncodeBlock;
  decltype(&::EVP_DecodeBlock) EVP_DecodeBlock;
  decltype(&::RAND_bytes) RAND_bytes;
};

// Each loads its library on the first call and answers the same table from then on.
const Libcurl& libcurl();
const Libcrypto& libcrypto();

}  // namespace tarv
