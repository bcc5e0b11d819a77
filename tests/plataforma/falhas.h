// Faults on demand, without special builds: a test asks for the next answers to be slow,
// wrong in status, malformed, truncated or dropped, either through the admin endpoint (for the
// requests that `tarv` itself makes) or through a header on one request.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plataforma {

enum class TipoDeFalha {
  Lenta,       // waits `ms` before answering at all
  Status,      // answers `status` with `corpo` instead of the real answer
  Malformada,  // answers 200 with a body that is not JSON
  Truncada,    // announces the whole body and sends half of it
  Queda,       // drops the connection: after the headers, or after `eventos` events of a stream
  Travada,     // sends the headers, then holds the body for `ms`
  Encerrada,   // streams: ends the body cleanly after `eventos` events, before the final one
};

struct Falha {
  TipoDeFalha tipo = TipoDeFalha::Status;
  int ms = 0;
  int status = 503;
  std::string corpo;
  int eventos = 0;
  // Applies to targets that begin with this (empty: any) and to this method (empty: any).
  std::string caminho;
  std::string metodo;
  // How many requests it spoils; 0 spoils every one until cleared.
  int vezes = 1;
};

// The header through which a single request asks for a fault: "tipo=lenta; ms=300".
inline constexpr const char* CabecalhoDeFalha = "X-Plataforma-Falha";

// Reads a fault from name/value pairs (a query or the header's pairs).
std::optional<Falha> lerFalha(const std::vector<std::pair<std::string, std::string>>& pares,
                              std::string& erro);
// The pairs of the header's "nome=valor; nome=valor" form.
std::vector<std::pair<std::string, std::string>> paresDoCabecalho(std::string_view valor);

class Falhas {
 public:
  void programar(Falha f);
  void limpar();
  // The first programmed fault that fits this request, used up by one.
  std::optional<Falha> tomar(std::string_view metodo, std::string_view alvo);

 private:
  std::mutex mtx_;
  std::deque<Falha> fila_;
};

}  // namespace plataforma
