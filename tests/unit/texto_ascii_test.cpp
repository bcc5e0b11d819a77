#include "tarv/texto_ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarv {
namespace {

using namespace std::string_view_literals;

TEST(TextoASCII, EspacosASCIIDosDoisLados) {
  const struct {
    std::string_view entrada, aparado;
  } casos[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\r\n  tvk_abc123 \t\n", "tvk_abc123"},
      {"\v\fa b\f\v", "a b"},
      {"a \t b", "a \t b"},
      // Only ASCII: NUL, DEL and the no-break space of UTF-8 are text.
      {"\0a\0"sv, "\0a\0"sv},
      {"\x7f"
       "a",
       "\x7f"
       "a"},
      {"\u00a0a\u00a0", "\u00a0a\u00a0"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(apararEspacosASCII(c.entrada), c.aparado) << testing::PrintToString(c.entrada);
    EXPECT_EQ(soEspacosASCII(c.entrada), c.aparado.empty()) << testing::PrintToString(c.entrada);
  }
}

TEST(TextoASCII, LinhaDeCabecalhoHTTP) {
  const struct {
    std::string_view entrada, aparado;
  } casos[] = {
      {"", ""},
      {"\r\n", ""},
      {"Content-Type: text/plain \t\r\n", "Content-Type: text/plain"},
      {" \t valor", "valor"},
      // A line end comes off only at the end; vertical tab and form feed never.
      {"\r\nvalor", "\r\nvalor"},
      {"\vvalor\f", "\vvalor\f"},
      {"a\r\nb", "a\r\nb"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(apararLinhaHTTP(c.entrada), c.aparado) << testing::PrintToString(c.entrada);
}

TEST(TextoASCII, IgualdadeSemCaixaSoNasLetrasASCII) {
  const struct {
    std::string_view a, b;
    bool iguais;
  } casos[] = {
      {"Content-Type", "content-type", true},
      {"", "", true},
      {"Accept", "Accepts", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xc9", "\xe9", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(iguaisSemCaixaASCII(c.a, c.b), c.iguais) << c.a << " / " << c.b;
}

TEST(TextoASCII, CaixaMudaSoNasLetrasASCII) {
  // '@' and '[' sit just outside A-Z, '`' and '{' just outside a-z; "É" is UTF-8 (0xC3 0x89)
  // and 0xC9 is É in Latin-1: neither is an ASCII letter.
  EXPECT_EQ(minusculasASCII("AZ@[`{azÉ\xc9-9"), "az@[`{azÉ\xc9-9");
  std::string maiusculas;
  for (const char c : std::string_view("az`{AZ\xe9")) maiusculas += maiusculaASCII(c);
  EXPECT_EQ(maiusculas, "AZ`{AZ\xe9");
}

TEST(TextoASCII, DigitosHex) {
  // Written and read back, every byte; upper case only where asked for.
  for (int b = 0; b < 256; ++b) {
    const std::string escrito = byteEmHex(static_cast<unsigned char>(b));
    ASSERT_EQ(escrito.size(), 2u);
    EXPECT_EQ(valorHex(escrito[0]) * 16 + valorHex(escrito[1]), b) << escrito;
    EXPECT_EQ(escrito, minusculasASCII(escrito));
    const std::string maiusculo{digitoHexMaiusculo(static_cast<unsigned>(b) >> 4),
                                digitoHexMaiusculo(static_cast<unsigned>(b))};
    EXPECT_EQ(minusculasASCII(maiusculo), escrito);
  }
  EXPECT_EQ(byteEmHex(0x0a) + byteEmHex(0xff), "0aff");
  EXPECT_EQ(
      (std::string{digitoHexMaiusculo(0x9), digitoHexMaiusculo(0xa), digitoHexMaiusculo(0xff)}),
      "9AF");
  // Both cases read; the characters just beside each range of digits do not.
  EXPECT_EQ(valorHex('A'), 10);
  EXPECT_EQ(valorHex('F'), 15);
  EXPECT_EQ(valorHex('a'), 10);
  EXPECT_EQ(valorHex('f'), 15);
  for (const char c : std::string_view("/:@G`g x\0\xff"sv)) EXPECT_EQ(valorHex(c), -1) << c;
}

// A header's name: a token's characters only, and at least one.
TEST(TextoASCII, TokenHTTP) {
  for (const std::string_view sim : {"X-Api-Key"sv, "a"sv, "!#$%&'*+-.^_`|~09AZaz"sv})
    EXPECT_TRUE(ehTokenHTTP(sim)) << sim;
  for (const std::string_view nao : {""sv, "a b"sv, "a:b"sv, "a\tb"sv, "a\x01"sv, "\x7f"sv, "é"sv,
                                     "\""sv, "(a)"sv, "a,b"sv, "a/b"sv, "{a}"sv, "\0"sv})
    EXPECT_FALSE(ehTokenHTTP(nao)) << nao;
}

}  // namespace
}  // namespace tarv
