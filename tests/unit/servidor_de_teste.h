// A real HTTP or HTTPS server on loopback, run by cpp-httplib in threads of the test process,
// and a self-signed certificate made with OpenSSL for the HTTPS one.
#pragma once

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "arquivos_de_teste.h"

namespace tarv::teste {

// A self-signed certificate for 127.0.0.1 and localhost that is its own CA.
struct Certificado {
  std::string certificado;  // PEM file
  std::string chave;        // PEM file
};

inline Certificado gerarCertificado(const std::filesystem::path& dir) {
  EVP_PKEY* chave = EVP_EC_gen("P-256");
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
  X509_set_pubkey(x, chave);
  X509_NAME* nome = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("tarv teste"), -1, -1, 0);
  X509_set_issuer_name(x, nome);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
  const std::pair<int, const char*> extensoes[] = {
      {NID_basic_constraints, "critical,CA:TRUE"},
      {NID_key_usage, "critical,digitalSignature,keyCertSign"},
      {NID_subject_key_identifier, "hash"},
      {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
  };
  for (const auto& [nid, valor] : extensoes) {
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &v3, nid, valor);
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
  }
  X509_sign(x, chave, EVP_sha256());

  Certificado c{(dir / "cert.pem").string(), (dir / "chave.pem").string()};
  FILE* f = std::fopen(c.certificado.c_str(), "w");
  PEM_write_X509(f, x);
  std::fclose(f);
  f = std::fopen(c.chave.c_str(), "w");
  PEM_write_PrivateKey(f, chave, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(x);
  EVP_PKEY_free(chave);
  return c;
}

// Routes are added through `->` before `iniciar`. Handlers that must stall call `segurar`,
// which returns when the test ends (or after `limite`), so the server always stops quickly.
class ServidorDeTeste {
 public:
  ServidorDeTeste() : servidor_(std::make_unique<httplib::Server>()), esquema_("http") {}
  explicit ServidorDeTeste(const Certificado& c)
      : servidor_(std::make_unique<httplib::SSLServer>(c.certificado.c_str(), c.chave.c_str())),
        esquema_("https") {}

  ~ServidorDeTeste() {
    liberar();
    servidor_->stop();
    if (fio_.joinable()) fio_.join();
  }

  httplib::Server* operator->() { return servidor_.get(); }

  void iniciar() {
    porta_ = servidor_->bind_to_any_port("127.0.0.1");
    fio_ = std::thread([this] { servidor_->listen_after_bind(); });
    while (!servidor_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  int porta() const { return porta_; }
  std::string url(const std::string& host = "127.0.0.1") const {
    return esquema_ + "://" + host + ":" + std::to_string(porta_);
  }

  void segurar(std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> trava(mutex_);
    cv_.wait_for(trava, limite, [this] { return liberado_; });
  }

  void liberar() {
    {
      std::lock_guard<std::mutex> trava(mutex_);
      liberado_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::unique_ptr<httplib::Server> servidor_;
  std::string esquema_;
  int porta_ = 0;
  std::thread fio_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool liberado_ = false;
};

}  // namespace tarv::teste
