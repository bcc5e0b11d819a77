// Answers written by a test, byte for byte: the platform then plays a hostile or broken server
// (names with control characters, an error whose fields and request id carry escape
// sequences, a proxy's HTML page, a stream of such log lines, a sign-in that shows them).
#pragma once

#include <httplib.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

struct RespostaHostil {
  // Applies to targets that begin with this (empty: any) and to this method (empty: any).
  std::string caminho;
  std::string metodo;
  int status = 200;
  std::string tipo = "application/json";
  // Replaces the platform's X-Request-Id when not empty.
  std::string pedido;
  std::string corpo;
  // How many requests it answers; 0 answers every one until cleared.
  int vezes = 1;
};

class RespostasHostis {
 public:
  void programar(RespostaHostil r);
  void limpar();
  // The first programmed answer that fits this request, used up by one.
  std::optional<RespostaHostil> tomar(std::string_view metodo, std::string_view alvo);

 private:
  std::mutex mtx_;
  std::deque<RespostaHostil> fila_;
};

// POST /_plataforma/hostil?caminho=...&metodo=...&status=...&tipo=...&pedido=...&vezes=...
// with the answer's body as the request's body; DELETE clears them.
void atenderHostil(RespostasHostis& hostis, const httplib::Request& req, httplib::Response& res);

// Writes `r` as the answer, in place of the platform's.
void responderHostil(const RespostaHostil& r, httplib::Response& res);

}  // namespace plataforma
