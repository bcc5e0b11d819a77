// The platform's TLS identity, made fresh at every start: a test CA whose key lives only in
// memory, and a certificate for 127.0.0.1 and localhost that it signed.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace plataforma {

struct LiberaChave {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaX509 {
  void operator()(X509* x) const { X509_free(x); }
};
using Chave = std::unique_ptr<EVP_PKEY, LiberaChave>;
using CertificadoX509 = std::unique_ptr<X509, LiberaX509>;

struct IdentidadeTLS {
  CertificadoX509 certificado;
  Chave chave;
};

// What clients are pointed at, inside the directory given to `criarIdentidadeTLS`: a bundle
// and a hashed directory (as `openssl rehash` leaves it), each holding only the test CA.
inline constexpr const char* kArquivoDaCA = "ca.pem";
inline constexpr const char* kDiretorioDaCA = "raizes";

// Makes the CA and the server's certificate (valid for a day) and writes the CA's
// certificate into `dir`; nothing secret is written. Empty, with `erro` filled, on failure.
std::optional<IdentidadeTLS> criarIdentidadeTLS(const std::filesystem::path& dir,
                                                std::string& erro);

}  // namespace plataforma
