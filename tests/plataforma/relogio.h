// The platform's sense of time: a steady clock for the pace of long work, and the wall-clock
// instants that records carry. Seeded data is dated relative to the start, so that a relative
// rendering of it ("3d atrás") does not drift from one day to the next.
#pragma once

#include <chrono>
#include <string>

namespace plataforma {

using Instante = std::chrono::steady_clock::time_point;

class Relogio {
 public:
  explicit Relogio(std::chrono::milliseconds passo);

  Instante agora() const { return std::chrono::steady_clock::now(); }
  std::chrono::milliseconds passo() const { return passo_; }
  // The moment `passos` steps after `inicio`.
  Instante depois(Instante inicio, double passos) const;
  // How many steps have gone by since `inicio` (fractions included).
  double passosDesde(Instante inicio) const;

  // An instant as the API writes it: RFC 3339 in UTC, whole seconds.
  std::string rfc3339(Instante t) const;
  // The instant `atras` before the platform started.
  std::string antesDoInicio(std::chrono::seconds atras) const;

 private:
  std::chrono::milliseconds passo_;
  Instante inicioEstavel_;
  std::chrono::system_clock::time_point inicioDeParede_;
};

}  // namespace plataforma
