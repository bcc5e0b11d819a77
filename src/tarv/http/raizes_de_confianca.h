// Where the TLS certificate roots of a call come from.
#pragma once

#include <string>
#include <string_view>

namespace tarv {

// OpenSSL's hashed directory of the system's roots: one "<hash>.N" link per certificate, each
// read only when a chain needs it.
inline constexpr const char* kDiretorioDeRaizesDoSistema = "/etc/ssl/certs";

// What libcurl is told. Empty strings leave its defaults alone.
struct RaizesDeConfianca {
  std::string arquivo;    // CURLOPT_CAINFO
  std::string diretorio;  // CURLOPT_CAPATH
  // CURLOPT_CAINFO set to NULL: libcurl's default bundle is not loaded.
  bool semPacote = false;
  bool operator==(const RaizesDeConfianca&) const = default;
};

// SSL_CERT_FILE (empty when unset) is used as given, with SSL_CERT_DIR as given or libcurl's
// default directory. SSL_CERT_DIR alone is the only place looked in: no bundle is loaded. With
// neither, the system's hashed directory, when `sistemaComHashes` says it holds hashed names,
// takes the place of the bundle, which OpenSSL would parse in full on every call; without it,
// libcurl's defaults.
RaizesDeConfianca escolherRaizes(std::string_view arquivoCA, std::string_view diretorioCA,
                                 bool sistemaComHashes);

// "XXXXXXXX.N": 8 lowercase hexadecimal digits (as OpenSSL names them), a dot, decimal digits.
bool ehNomeDeHash(std::string_view nome);

// Whether `diretorio` has an entry with a hashed name; stops at the first one and reads no file.
bool temNomeDeHash(const char* diretorio);

}  // namespace tarv
