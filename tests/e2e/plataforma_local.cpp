#include "plataforma_local.h"

#ifndef PLATAFORMA_BINARIO
#error "PLATAFORMA_BINARIO must name the platform executable"
#endif

namespace e2e {

PlataformaLocal::PlataformaLocal(OpcoesDaPlataforma opcoes) : opcoes_(std::move(opcoes)) {
  std::vector<std::string> args{PLATAFORMA_BINARIO, "--endereco", "127.0.0.1",
                                "--porta",          "0",          "--token",
                                opcoes_.token,      "--passo",    std::to_string(opcoes_.passoMs)};
  if (tls()) args.insert(args.end(), {"--tls", opcoes_.diretorioTLS});
  args.insert(args.end(), opcoes_.extras.begin(), opcoes_.extras.end());
  servidor_ = std::make_unique<ServidorFilho>(std::move(args), "a plataforma");
}

PlataformaLocal::~PlataformaLocal() = default;

std::string PlataformaLocal::raiz() const {
  return (tls() ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(porta());
}

// The names the platform writes (tests/plataforma/certificados.h).
std::string PlataformaLocal::arquivoDaCA() const {
  return tls() ? opcoes_.diretorioTLS + "/ca.pem" : "";
}

std::string PlataformaLocal::diretorioDaCA() const {
  return tls() ? opcoes_.diretorioTLS + "/raizes" : "";
}

std::string PlataformaLocal::api() const {
  return raiz() + "/api/v1";
}

}  // namespace e2e
