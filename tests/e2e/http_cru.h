// Raw HTTP from a test straight to the platform, without the client library in between: to
// check the platform's own contract, and to steer it through its admin endpoints.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct PedidoCru {
  std::string metodo = "GET";
  std::string url;
  // "Nome: valor" lines.
  std::vector<std::string> cabecalhos;
  std::optional<std::string> corpo;
  long limiteMs = 10000;
};

struct RespostaCrua {
  long status = 0;
  std::string corpo;
  // Header names in lower case.
  std::map<std::string, std::string> cabecalhos;
  // The transfer's failure (a cut body, a timeout); empty when it went through.
  std::string erro;
  double segundos = 0;

  std::string cabecalho(const std::string& nome) const {
    auto it = cabecalhos.find(nome);
    return it == cabecalhos.end() ? "" : it->second;
  }
};

// An https address is verified with the CA bundle `arquivoCA`, or the system's when empty.
RespostaCrua pedir(const PedidoCru& pedido, const std::string& arquivoCA = "");

}  // namespace e2e
