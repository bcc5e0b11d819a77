// The local substitute platform as a child process of a test: started on a free loopback
// port, stopped (and its exit checked) when the object goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "servidor_filho.h"

namespace e2e {

struct OpcoesDaPlataforma {
  std::string token = "tok_e2e_fixo";
  // Duration of one step of the platform's long work; short so that tests run fast.
  int passoMs = 20;
  // Not empty: HTTPS, with the CA that signed the platform's certificate written here.
  std::string diretorioTLS;
  std::vector<std::string> extras;
};

class PlataformaLocal {
 public:
  explicit PlataformaLocal(OpcoesDaPlataforma opcoes = {});
  ~PlataformaLocal();
  PlataformaLocal(const PlataformaLocal&) = delete;
  PlataformaLocal& operator=(const PlataformaLocal&) = delete;

  // False when it did not start; `falha` tells why.
  bool pronta() const { return porta() > 0; }
  const std::string& falha() const { return servidor_->falha(); }

  int porta() const { return servidor_->porta(); }
  // "http://127.0.0.1:PORTA" ("https://" with TLS), where the sign-in endpoints live.
  std::string raiz() const;
  // The API base address, ending in /api/v1.
  std::string api() const;
  const std::string& token() const { return opcoes_.token; }

  bool tls() const { return !opcoes_.diretorioTLS.empty(); }
  // With TLS, the platform's CA as a bundle and as a hashed directory; empty without.
  std::string arquivoDaCA() const;
  std::string diretorioDaCA() const;

 private:
  OpcoesDaPlataforma opcoes_;
  std::unique_ptr<ServidorFilho> servidor_;
};

}  // namespace e2e
