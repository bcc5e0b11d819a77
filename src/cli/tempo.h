// Relative times of past moments, in Portuguese.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "cli/execucao.h"

namespace tarv::cli {

// "12s atrás", "3min atrás", "5h atrás", "2d atrás", or the date after 30 days; `quando` by
// the run's wall clock.
std::string quando(const Execucao& run, std::string_view carimbo);
std::string quandoEm(std::string_view carimbo, std::chrono::system_clock::time_point agora);

// Whole seconds of a running wait, right-justified in six columns: "   12s".
std::string segundosDecorridos(std::chrono::steady_clock::duration d);

}  // namespace tarv::cli
