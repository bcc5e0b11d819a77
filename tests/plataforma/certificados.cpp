/*
 * Builds a throwaway certificate authority and a server certificate for the loopback address
 * signed by it. Each call makes two fresh keys, self-signs the CA, uses it to sign the server's
 * certificate and then writes the CA's certificate to disk for clients to trust. Private keys are
 * never written: the server's goes to the caller with its certificate, and the CA's is dropped on
 * return. A failure at any step gives nullopt and a message in erro.
 */
#include "certificados.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

namespace plataforma {

namespace {

namespace fs = std::filesystem;

struct LiberaExtensao {
  void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};
struct LiberaBIO {
  void operator()(BIO* b) const { BIO_free(b); }
};

// Counted from the moment of issue, so a process running for more than 24 hours serves an expired
// certificate.
constexpr long kUmDia = 24 * 3600;
// A client whose clock runs a little behind still accepts the certificates.
constexpr long kFolgaDoRelogio = 3600;

Chave novaChave() {
  return Chave(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

std::string hexAleatorio() {
  unsigned char b[8];
  // Eight random bytes give 16 hex digits. If the generator fails, the name is still valid and
  // only its uniqueness is lost.
  if (RAND_bytes(b, sizeof b) != 1) return "0";
  std::string s;
  for (unsigned char c : b) {
    char par[3];
    std::snprintf(par, sizeof par, "%02x", c);
    s += par;
  }
  return s;
}

// What emitir needs for one certificate. The pointers are borrowed, so the keys and the issuer
// must outlive the call.
struct Emissao {
  std::string nome;
  long serie;
  EVP_PKEY* chave;           // the subject's
  X509* emissor;             // null: self-signed
  EVP_PKEY* chaveDoEmissor;  // the subject's own when self-signed
  std::vector<std::pair<int, const char*>> extensoes;
};

// Order matters: the issuer is copied after the subject is set, since a self-signed certificate
// copies its own; the key precedes the extensions, since the key identifier is a hash of it; the
// signature comes last because it covers everything. Any failure gives null.
CertificadoX509 emitir(const Emissao& e) {
  CertificadoX509 x(X509_new());
  if (!x) return nullptr;
  X509* c = x.get();
  const auto* nome = reinterpret_cast<const unsigned char*>(e.nome.c_str());
  // Version numbers start at zero, so 2 means X.509 v3, the version that allows extensions.
  const bool ok =
      X509_set_version(c, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(c), e.serie) == 1 &&
      X509_gmtime_adj(X509_getm_notBefore(c), -kFolgaDoRelogio) &&
      X509_gmtime_adj(X509_getm_notAfter(c), kUmDia) && X509_set_pubkey(c, e.chave) == 1 &&
      X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_UTF8, nome, -1, -1, 0) ==
          1 &&
      X509_set_issuer_name(c, X509_get_subject_name(e.emissor ? e.emissor : c)) == 1;
  if (!ok) return nullptr;
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, e.emissor ? e.emissor : c, c, nullptr, nullptr, 0);
  for (const auto& [nid, valor] : e.extensoes) {
    std::unique_ptr<X509_EXTENSION, LiberaExtensao> ext(
        X509V3_EXT_conf_nid(nullptr, &v3, nid, valor));
    // X509_add_ext stores a copy, so ext still frees its own. The server's authority key
    // identifier is taken from the issuer, which is why the CA carries a subject key identifier.
    if (!ext || X509_add_ext(c, ext.get(), -1) != 1) return nullptr;
  }
  if (X509_sign(c, e.chaveDoEmissor, EVP_sha256()) <= 0) return nullptr;
  return x;
}

bool gravarPEM(const fs::path& caminho, X509* x) {
  std::unique_ptr<BIO, LiberaBIO> b(BIO_new_file(caminho.c_str(), "w"));
  // The flush makes a write error, such as a full disk, show up here instead of being lost on
  // close.
  return b && PEM_write_bio_X509(b.get(), x) == 1 && BIO_flush(b.get()) == 1;
}

// The CA's certificate as a bundle and as a hashed directory.
bool gravarCA(const fs::path& dir, X509* ca, std::string& erro) {
  const fs::path raizes = dir / kDiretorioDaCA;
  std::error_code e;
  // The directory holds this start's CA only.
  fs::remove_all(raizes, e);
  // Creates dir too when it is missing, so this must come before the bundle is written there.
  fs::create_directories(raizes, e);
  if (e) {
    erro = "não foi possível criar " + raizes.string() + ": " + e.message();
    return false;
  }
  int hashOk = 0;
  const unsigned long hash =
      X509_NAME_hash_ex(X509_get_subject_name(ca), nullptr, nullptr, &hashOk);
  char nome[32];
  // OpenSSL finds a CA in a directory by subject hash: eight hex digits, then ".0" for the first
  // with that hash. A hash of 0x1a2b gives "00001a2b.0".
  std::snprintf(nome, sizeof nome, "%08lx.0", hash);
  for (const fs::path& p : {dir / kArquivoDaCA, raizes / nome}) {
    if (hashOk == 1 && gravarPEM(p, ca)) continue;
    erro = "não foi possível gravar " + p.string();
    return false;
  }
  return true;
}

}  // namespace

std::optional<IdentidadeTLS> criarIdentidadeTLS(const fs::path& dir, std::string& erro) {
  Chave chaveDaCA = novaChave(), chave = novaChave();
  if (!chaveDaCA || !chave) {
    erro = "não foi possível gerar as chaves";
    return std::nullopt;
  }
  // A name of its own for each start, so that two platforms' CAs never share a hash.
  const CertificadoX509 ca = emitir({.nome = "plataforma local CA " + hexAleatorio(),
                                     .serie = 1,
                                     .chave = chaveDaCA.get(),
                                     .emissor = nullptr,
                                     .chaveDoEmissor = chaveDaCA.get(),
                                     .extensoes = {
                                         {NID_basic_constraints, "critical,CA:TRUE"},
                                         {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                         {NID_subject_key_identifier, "hash"},
                                     }});
  // A null CA leaves this null too, so one check covers both. Clients match the address against
  // the alternative names, so a new host or address must be added there.
  CertificadoX509 servidor =
      ca ? emitir({.nome = "127.0.0.1",
                   .serie = 2,
                   .chave = chave.get(),
                   .emissor = ca.get(),
                   .chaveDoEmissor = chaveDaCA.get(),
                   .extensoes =
                       {
                           {NID_basic_constraints, "critical,CA:FALSE"},
                           {NID_key_usage, "critical,digitalSignature"},
                           {NID_ext_key_usage, "serverAuth"},
                           {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                           {NID_subject_key_identifier, "hash"},
                           {NID_authority_key_identifier, "keyid:always"},
                       }})
         : nullptr;
  if (!servidor) {
    erro = "não foi possível emitir os certificados";
    return std::nullopt;
  }
  // Runs only once both certificates exist, so a failed issue leaves the previous files in place.
  if (!gravarCA(dir, ca.get(), erro)) return std::nullopt;
  return IdentidadeTLS{std::move(servidor), std::move(chave)};
}

}  // namespace plataforma
