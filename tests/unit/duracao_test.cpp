#include "tarv/duracao.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarv {
namespace {

using namespace std::chrono_literals;

TEST(LerDuracao, OQueSeDigitaEOQueNao) {
  const struct {
    const char* texto;
    std::optional<std::chrono::seconds> esperado;
  } casos[] = {
      {"90s", 90s},
      {"10m", 10min},
      {"1h", 1h},
      {"1h30m", 90min},
      {"2m5s", 125s},
      {"0h1s", 1s},
      // Zero bounds nothing, and every other form is a typing mistake.
      {"0s", std::nullopt},
      {"", std::nullopt},
      {"90", std::nullopt},
      {"s", std::nullopt},
      {"1d", std::nullopt},
      {"1.5m", std::nullopt},
      {"-5m", std::nullopt},
      {"+5m", std::nullopt},
      {" 5m", std::nullopt},
      {"5m ", std::nullopt},
      {"5M", std::nullopt},
      {"1h 30m", std::nullopt},
      {"5ms", std::nullopt},
      // Past a thousand days, and digits that would overflow the sum.
      {"24001h", std::nullopt},
      {"99999999999999999999s", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(lerDuracao(c.texto), c.esperado) << '"' << c.texto << '"';
}

}  // namespace
}  // namespace tarv
