/*
 * Words how long ago a timestamp was and how long a wait has run. `quando` hands the run's clock
 * to `quandoEm`, which parses the timestamp, subtracts in whole seconds and picks the largest unit
 * that fits.
 */
#include "cli/tempo.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "cli/saida.h"
#include "cli/texto.h"
#include "tarv/instante.h"

namespace tarv::cli {

std::string quando(const Execucao& run, std::string_view carimbo) {
  return quandoEm(carimbo, run.Relogio());
}

std::string quandoEm(std::string_view carimbo, std::chrono::system_clock::time_point agora) {
  if (carimbo.empty()) return std::string(kTraco);
  const auto instante = tarv::lerRFC3339(carimbo);
  if (!instante) return inerte(carimbo);
  // Whole seconds elapsed, kept apart from the fraction so far-off years cannot overflow.
  const int64_t agoraNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(agora.time_since_epoch()).count();
  constexpr int64_t kNs = 1'000'000'000;
  int64_t agoraSeg = agoraNs / kNs, agoraFracao = agoraNs % kNs;
  // Division truncates toward zero, so times before 1970 leave a negative fraction: -1.5 s gives
  // -1 and -500'000'000, which become -2 and 500'000'000.
  if (agoraFracao < 0) agoraFracao += kNs, --agoraSeg;
  int64_t d = agoraSeg - instante->segundos;
  // Borrows a second for the fraction: from 7.9 to 10.2 is 2 whole seconds, not 3.
  if (agoraFracao < instante->nanos) --d;
  // A timestamp ahead of the clock lands here.
  if (d < 0) return "agora";
  if (d < 60) return std::to_string(d) + "s atrás";
  if (d < 3600) return std::to_string(d / 60) + "min atrás";
  if (d < 24 * 3600) return std::to_string(d / 3600) + "h atrás";
  if (d < 30 * 24 * 3600) return std::to_string(d / 3600 / 24) + "d atrás";
  return inerte(instante->data);
}

std::string segundosDecorridos(std::chrono::steady_clock::duration d) {
  char texto[32], coluna[40];
  std::snprintf(texto, sizeof texto, "%.0fs", std::chrono::duration<double>(d).count());
  std::snprintf(coluna, sizeof coluna, "%6s", texto);
  return coluna;
}

}  // namespace tarv::cli
