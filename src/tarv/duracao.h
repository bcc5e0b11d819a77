// Durations written the way messages show them: hours, minutes and seconds with unit
// letters (30s, 1m30s, 1h0m0s), and sub-second values in ms, µs or ns.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tarv {

std::string textoDaDuracao(std::chrono::nanoseconds d);

// A duration as people type it: whole numbers each followed by h, m or s ("90s", "10m",
// "1h30m"); nothing for any other text, and for a total of zero or past a day's thousands.
std::optional<std::chrono::seconds> lerDuracao(std::string_view texto);

}  // namespace tarv
