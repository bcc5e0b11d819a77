// Every request that reached the platform, as it arrived: tests read it to see the raw path,
// the headers and the body that the client really sent.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace plataforma {

struct RequisicaoVista {
  std::string metodo;
  // The request target byte for byte, escapes and query included.
  std::string alvo;
  // Header names in lower case, in arrival order.
  std::vector<std::pair<std::string, std::string>> cabecalhos;
  std::string corpo;
  // The client's port: requests that share it came over one connection.
  int porta = 0;
};

class Registro {
 public:
  void anotar(RequisicaoVista r);
  std::vector<RequisicaoVista> todas() const;
  void esquecer();

 private:
  mutable std::mutex mtx_;
  std::vector<RequisicaoVista> vistas_;
};

}  // namespace plataforma
