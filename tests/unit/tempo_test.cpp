/*
 * Pins how quandoEm words the distance between a timestamp and a fixed instant, kAgora: an age in
 * one unit, a plain date once the age is too great, or the text itself when it can't be read.
 */
#include "cli/tempo.h"

#include <gtest/gtest.h>

namespace tarv::cli {
namespace {

using namespace std::chrono;

// 2026-12-14T12:00:00Z
const system_clock::time_point kAgora = system_clock::time_point(seconds(1797249600));

// Ages are cut down, not rounded: 12:01 on the day before is 23 h 59 min old and gives "23h". The
// date takes over at exactly 30 days, so one second less still gives "29d". A future instant, even
// by half a second, gives "agora".
TEST(Quando, Limites) {
  struct Caso {
    const char* carimbo;
    const char* esperado;
  };
  const Caso casos[] = {
      {"", "—"},
      {"2026-12-14T11:59:00.1Z", "59s atrás"},  // 59.9 s
      {"2026-12-14T11:59:00Z", "1min atrás"},
      {"2026-12-14T12:00:00Z", "0s atrás"},
      {"2026-12-14T12:00:01Z", "agora"},
      {"2026-12-14T11:59:59.999999999Z", "0s atrás"},
      {"2026-12-14T12:00:00.5Z", "agora"},
      {"2026-12-14T11:00:00.000000001Z", "59min atrás"},
      {"2026-12-14T11:00:00Z", "1h atrás"},
      {"2026-12-13T12:01:00Z", "23h atrás"},
      {"2026-12-13T12:00:00Z", "1d atrás"},
      {"2026-11-14T13:00:00Z", "29d atrás"},
      {"2026-11-14T12:00:00Z", "2026-11-14"},
      {"2026-11-14T12:00:01Z", "29d atrás"},
      // The date shown is in the text's own offset.
      {"2026-01-01T23:30:00-03:00", "2026-01-01"},
      {"2026-01-02T01:30:00+03:00", "2026-01-02"},
      {"2026-12-14T09:00:00-03:00", "0s atrás"},
      {"1850-01-01T00:00:00Z", "1850-01-01"},
      {"9999-12-31T23:59:59Z", "agora"},
  };
  for (const auto& c : casos) EXPECT_EQ(quandoEm(c.carimbo, kAgora), c.esperado) << c.carimbo;
}

// An offset and seconds are required, and 30 February or hour 24 is refused rather than carried
// over.
TEST(Quando, TextoIlegivelVoltaComoVeio) {
  for (const char* s : {"2026-12-14", "2026-12-14T12:00Z", "2026-12-14T12:00:00", "ontem",
                        "2026-12-14T12:00:00+0300", "2026-12-14T12:00:00+03",
                        "2026-02-30T00:00:00Z", "2026-12-14T24:00:00Z", "2026-12-14T12:00:00.Z",
                        "2026-12-14t12:00:00Z", "2026-12-14T12:00:00Zx"})
    EXPECT_EQ(quandoEm(s, kAgora), s);
}

}  // namespace
}  // namespace tarv::cli
