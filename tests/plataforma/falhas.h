// Faults on demand, without special builds: a test asks for the next answers to be slow,
// wrong in status, malformed, truncated or dropped, either through the admin endpoint (for the
// requests that `tarv` itself makes) or through a header on one request. Beside those, a plan
// of numbered faults: every request that is not an admin one gets a number in arrival order,
// and the plan gives chosen numbers a fault (a script) or each number a fault at a rate, drawn
// from its seed and the number alone, so that the same seed spoils the same requests again.
//
// Nothing here knows HTTP connections: the platform and the fault-injecting proxy each apply
// the faults to their own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plataforma {

// Sleeps `d` in short steps; false as soon as `parando` is set (the server is stopping).
bool dormirSalvoParada(const std::atomic<bool>& parando, std::chrono::milliseconds d);

enum class TipoDeFalha {
  Lenta,        // waits `ms` before answering at all
  Status,       // answers `status` with `corpo` instead of the real answer
  Malformada,   // answers 200 with a body that is not JSON
  Truncada,     // announces the whole body and sends half of it
  Queda,        // drops the connection: after the headers, or after `eventos` events of a stream
  Travada,      // sends the headers, then holds the body for `ms`
  Encerrada,    // streams: ends the body cleanly after `eventos` events, before the final one
  Reset,        // reads the request, then resets the connection: nothing done, nothing answered
  ResetDepois,  // does what the request asks, then resets the connection without answering
  Fechada,      // closes the connection before the request's body is read: nothing done
};

struct Falha {
  TipoDeFalha tipo = TipoDeFalha::Status;
  int ms = 0;
  int status = 503;
  std::string corpo;
  int eventos = 0;
  // Status: the Retry-After header, verbatim (seconds or an HTTP date); a 429 without one
  // says "1".
  std::string retryAfter;
  // Status: the request is done first, and the status answers in place of its answer (a
  // gateway that gave up waiting while the platform went on).
  bool depois = false;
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
// A fault in the header's form, which `lerFalha(paresDoCabecalho(...))` reads back.
std::string emCabecalho(const Falha& f);

// What a 429 says when nobody chose: ask again in a second.
inline constexpr const char* RetryAfterPadrao = "1";
// The Retry-After that an answer with this fault carries, or empty.
std::string retryAfterDe(const Falha& f);

// The HTML page that a load balancer in front shows with this status in place of an answer.
std::string paginaDoBalanceador(int status);

// The faults that a rate draws from, by the names that scripts use.
inline constexpr const char* FalhasSorteaveis[] = {
    "reset", "reset-depois", "fechada", "502",   "503",
    "504",   "504-depois",   "429",     "lenta", "truncada",
};

// A plan of numbered faults. Request numbers start at 1 with the plan.
struct PlanoDeFalhas {
  // The share of requests, 0 to 1, that get a fault drawn from `FalhasSorteaveis`.
  double taxa = 0;
  uint64_t semente = 1;
  // Faults by request number, by name ("reset", "503", "504-depois", "lenta", ...); they win
  // over the rate.
  std::map<int, std::string> roteiro;
  // The stall of "lenta".
  int pausaMs = 2000;
  // The Retry-After of "429".
  std::string retryAfter = RetryAfterPadrao;
};

// The fault that a script's name stands for: a status ("503", "429"), a status after the
// request was done ("504-depois"), or a kind ("reset", "reset-depois", "fechada", "lenta",
// "truncada", "malformada", "queda", "travada", "encerrada"); nullopt for another name.
std::optional<Falha> falhaDoNome(std::string_view nome, const PlanoDeFalhas& plano);
// The name by which a script would ask for `f`.
std::string nomeDaFalha(const Falha& f);
// Reads "3:reset,5:503" into `roteiro`; false with `erro` on a mistake.
bool lerRoteiro(std::string_view texto, std::map<int, std::string>& roteiro, std::string& erro);
// Reads a rate: a decimal number from 0 to 1.
bool lerTaxa(std::string_view texto, double& taxa);
// Reads a seed: an unsigned 64-bit decimal number.
bool lerSemente(std::string_view texto, uint64_t& semente);
// The fault the plan gives request `numero`: the script's, else one drawn at the rate from the
// seed and the number alone.
std::optional<Falha> falhaDoNumero(const PlanoDeFalhas& plano, int numero);

// A numbered fault that was applied, for tests to read back.
struct FalhaAplicada {
  int numero = 0;
  std::string metodo;
  std::string alvo;
  std::string falha;
};

class Falhas {
 public:
  void programar(Falha f);
  void limpar();
  // The first programmed fault that fits this request, used up by one.
  std::optional<Falha> tomar(std::string_view metodo, std::string_view alvo);

  // Replaces the plan and starts the numbering again.
  void planejar(PlanoDeFalhas plano);
  // Numbers a request that arrived and gives the plan's fault for it, noted as applied.
  struct Numerada {
    int numero = 0;
    std::optional<Falha> falha;
  };
  Numerada numerar(std::string_view metodo, std::string_view alvo);
  // How many requests were numbered since the plan began, and the faults they got.
  int contadas() const;
  std::vector<FalhaAplicada> aplicadas() const;

 private:
  mutable std::mutex mtx_;
  std::deque<Falha> fila_;
  PlanoDeFalhas plano_;
  int contadas_ = 0;
  std::vector<FalhaAplicada> aplicadas_;
};

}  // namespace plataforma
