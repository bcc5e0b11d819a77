// Input cut into pieces at positions drawn from the input itself, for the readers that must
// give the same result however the bytes arrive.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Up to `maximo` cut positions, read from the end of the input (where FuzzedDataProvider takes
// integers), so that a seed written as plain text followed by one zero byte is cut nowhere.
inline std::vector<std::size_t> cortes(FuzzedDataProvider& fdp, std::size_t maximo = 16) {
  const auto n = fdp.ConsumeIntegralInRange<std::size_t>(0, maximo);
  std::vector<std::size_t> r;
  for (std::size_t i = 0; i < n; ++i) r.push_back(fdp.ConsumeIntegral<uint16_t>());
  return r;
}

// `texto` cut at `posicoes` (taken modulo its length), in order; empty pieces included.
inline std::vector<std::string> emPedacos(std::string_view texto,
                                          std::vector<std::size_t> posicoes) {
  for (auto& p : posicoes) p %= texto.size() + 1;
  std::sort(posicoes.begin(), posicoes.end());
  std::vector<std::string> r;
  std::size_t inicio = 0;
  for (std::size_t p : posicoes) {
    r.emplace_back(texto.substr(inicio, p - inicio));
    inicio = p;
  }
  r.emplace_back(texto.substr(inicio));
  return r;
}

// One byte per piece.
inline std::vector<std::string> byteAByte(std::string_view texto) {
  std::vector<std::string> r;
  for (char c : texto) r.emplace_back(1, c);
  return r;
}

}  // namespace fuzz
