// Durations written the way messages show them: hours, minutes and seconds with unit
// letters (30s, 1m30s, 1h0m0s), and sub-second values in ms, µs or ns.
#pragma once

#include <chrono>
#include <string>

namespace tarv {

std::string textoDaDuracao(std::chrono::nanoseconds d);

}  // namespace tarv
