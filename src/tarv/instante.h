// Instants as RFC 3339 writes them, with the zone offset they were written in. Seconds and
// nanoseconds are kept apart so that any four-digit year fits, year 1 included.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarv {

// 0001-01-01T00:00:00Z, in seconds since 1970.
inline constexpr int64_t kSegundosDoAno1 = -62135596800;

struct Instante {
  // Since 1970-01-01T00:00:00Z.
  int64_t segundos = kSegundosDoAno1;
  int32_t nanos = 0;
  // East of UTC, in seconds; only how the instant is written.
  int32_t deslocamento = 0;
  // The date as written (YYYY-MM-DD, in the text's own offset); filled only by `lerRFC3339`.
  std::string_view data{};

  // The zero value, 00:00:00 UTC of 1 January of year 1, is the unset instant.
  bool definido() const { return segundos != kSegundosDoAno1 || nanos != 0; }

  // `t` with the offset of the local time zone at that moment.
  static Instante local(std::chrono::system_clock::time_point t);

  Instante mais(std::chrono::seconds s) const;
  // Nanoseconds from `outro` to this instant, saturated at the int64 range.
  std::chrono::nanoseconds desde(const Instante& outro) const;

  // Compares the moments; the offset plays no part.
  friend std::strong_ordering operator<=>(const Instante& a, const Instante& b) {
    if (auto c = a.segundos <=> b.segundos; c != 0) return c;
    return a.nanos <=> b.nanos;
  }
  friend bool operator==(const Instante& a, const Instante& b) {
    return a.segundos == b.segundos && a.nanos == b.nanos;
  }
};

// The wall clock, read through this one seam: the system's in the shipped program, one a test
// sets (or moves along with the pauses it records) in tests.
using RelogioDeParede = std::function<std::chrono::system_clock::time_point()>;
inline std::chrono::system_clock::time_point relogioDoSistema() {
  return std::chrono::system_clock::now();
}

// Date "T" time with seconds, an optional fraction, then "Z" or ±hh:mm; years 0000 to 9999.
std::optional<Instante> lerRFC3339(std::string_view s);

// The instant in its own offset ("Z" for 0), with as many fractional digits as needed.
std::string escreverRFC3339(const Instante& i);

}  // namespace tarv
