#include "tarv/duracao.h"

#include <cstdint>

namespace tarv {

namespace {

// The fraction of v / 10^precisao as ".ddd" without trailing zeros (nothing when it is 0),
// and the integer part that is left.
std::string fracao(uint64_t& v, int precisao) {
  std::string digitos;
  bool algum = false;
  for (int i = 0; i < precisao; ++i) {
    const auto d = static_cast<char>('0' + v % 10);
    algum = algum || d != '0';
    if (algum) digitos.insert(digitos.begin(), d);
    v /= 10;
  }
  if (!algum) return "";
  return "." + digitos;
}

}  // namespace

std::string textoDaDuracao(std::chrono::nanoseconds d) {
  const bool negativo = d.count() < 0;
  uint64_t u = negativo ? 0 - static_cast<uint64_t>(d.count()) : static_cast<uint64_t>(d.count());
  std::string texto;
  if (u == 0) return "0s";
  if (u < 1'000'000'000) {
    int precisao;
    std::string unidade;
    if (u < 1'000) {
      precisao = 0, unidade = "ns";
    } else if (u < 1'000'000) {
      precisao = 3, unidade = "µs";
    } else {
      precisao = 6, unidade = "ms";
    }
    const std::string f = fracao(u, precisao);
    texto = std::to_string(u) + f + unidade;
  } else {
    const std::string f = fracao(u, 9);
    texto = std::to_string(u % 60) + f + "s";
    u /= 60;
    if (u > 0) {
      texto = std::to_string(u % 60) + "m" + texto;
      u /= 60;
      if (u > 0) texto = std::to_string(u) + "h" + texto;
    }
  }
  return negativo ? "-" + texto : texto;
}

std::optional<std::chrono::seconds> lerDuracao(std::string_view texto) {
  // A bound far past any wait a person means, so that the sum never overflows.
  constexpr int64_t kMaximo = 1000LL * 24 * 3600;
  if (texto.empty()) return std::nullopt;
  int64_t total = 0;
  std::size_t i = 0;
  while (i < texto.size()) {
    int64_t n = 0;
    const std::size_t inicio = i;
    for (; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i) {
      n = n * 10 + (texto[i] - '0');
      if (n > kMaximo) return std::nullopt;
    }
    if (i == inicio || i == texto.size()) return std::nullopt;
    const char unidade = texto[i++];
    const int64_t escala = unidade == 'h' ? 3600 : unidade == 'm' ? 60 : unidade == 's' ? 1 : 0;
    if (escala == 0) return std::nullopt;
    total += n * escala;
    if (total > kMaximo) return std::nullopt;
  }
  if (total == 0) return std::nullopt;
  return std::chrono::seconds(total);
}

}  // namespace tarv
