/*
 * Reads both clocks once, at construction, and derives its dates from that pair, so a change to
 * the system clock during a run neither moves nor reorders them.
 */
#include "relogio.h"

#include <ctime>

namespace plataforma {

namespace {

std::string formatar(std::chrono::system_clock::time_point t) {
  std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&s, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

}  // namespace

Relogio::Relogio(std::chrono::milliseconds passo)
    : passo_(passo),
      inicioEstavel_(std::chrono::steady_clock::now()),
      inicioDeParede_(std::chrono::system_clock::now()) {}

// `passos` may be fractional: with a step of 1000 ms, 0.5 gives the moment 500 ms after `inicio`.
Instante Relogio::depois(Instante inicio, double passos) const {
  auto d = std::chrono::duration<double, std::milli>(passo_.count() * passos);
  return inicio + std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
}

double Relogio::passosDesde(Instante inicio) const {
  // This also avoids dividing by zero.
  if (passo_.count() == 0) return 1e18;  // no pace: every step is already over
  std::chrono::duration<double, std::milli> d = agora() - inicio;
  return d.count() / static_cast<double>(passo_.count());
}

// The distance from the steady start is added to the wall-clock start: an instant 90 s after a
// start at 12:00:00 is written as 12:01:30.
std::string Relogio::rfc3339(Instante t) const {
  auto d = std::chrono::duration_cast<std::chrono::system_clock::duration>(t - inicioEstavel_);
  return formatar(inicioDeParede_ + d);
}

std::string Relogio::antesDoInicio(std::chrono::seconds atras) const {
  return formatar(inicioDeParede_ - atras);
}

}  // namespace plataforma
