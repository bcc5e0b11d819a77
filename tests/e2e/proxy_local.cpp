#include "proxy_local.h"

#include <fstream>
#include <sstream>

#ifndef PROXY_BINARIO
#error "PROXY_BINARIO must name the fault-injecting proxy"
#endif

namespace e2e {

ProxyLocal::ProxyLocal(int alvo, std::vector<std::string> opcoes,
                       std::filesystem::path arquivoDeErros)
    : arquivoDeErros_(std::move(arquivoDeErros)) {
  std::vector<std::string> args{PROXY_BINARIO, "--porta", "0", "--alvo",
                                "127.0.0.1:" + std::to_string(alvo)};
  args.insert(args.end(), opcoes.begin(), opcoes.end());
  servidor_ = std::make_unique<ServidorFilho>(std::move(args), "o proxy", arquivoDeErros_);
  // What it said before giving up tells why.
  if (!pronto()) falha_ = servidor_->falha() + "\n" + erros();
}

ProxyLocal::~ProxyLocal() = default;

std::string ProxyLocal::raiz() const {
  return "http://127.0.0.1:" + std::to_string(servidor_->porta());
}

std::string ProxyLocal::erros() const {
  std::ifstream in(arquivoDeErros_);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace e2e
