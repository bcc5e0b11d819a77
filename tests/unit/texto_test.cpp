#include "cli/texto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace tarv::cli {
namespace {

TEST(Texto, Citar) {
  EXPECT_EQ(citar("projcts"), "\"projcts\"");
  EXPECT_EQ(citar("a\"b\\c\n\t"), "\"a\\\"b\\\\c\\n\\t\"");
  EXPECT_EQ(citar("ação"), "\"ação\"");
  EXPECT_EQ(citar("\x01\x7f"), "\"\\x01\\x7f\"");
  EXPECT_EQ(citar("\xff"), "\"\\xff\"");
  EXPECT_EQ(citar("\u00a0\u2028"), "\"\\u00a0\\u2028\"");
}

TEST(Texto, ApararEContar) {
  EXPECT_EQ(apararEspacosUnicode("\u3000 a b\r\n\u2003"), "a b");
  // A byte that is not UTF-8 is no space, so it stops the trimming and stays.
  EXPECT_EQ(apararEspacosUnicode(" \xff "), "\xff");
  EXPECT_EQ(apararEspacosUnicode("   "), "");
  EXPECT_EQ(contarCaracteres("ação"), 4u);
  // These are the first two bytes of a three-byte sequence; with the third absent, each counts as
  // one character.
  EXPECT_EQ(contarCaracteres("\xe2\x80"), 2u);
  EXPECT_EQ(contarCaracteres("—"), 1u);
}

// A control is shown as a caret and its code with bit 0x40 flipped: 0x1b gives '[' and 0x7f gives
// '?'. A C1 control is shown as the ESC pair it stands for, so U+009B becomes "^[[". Each byte
// that can't be decoded becomes one U+FFFD, which is why a cut sequence of two bytes gives two.
TEST(Texto, InerteMostraOsControlesSemObedecer) {
  const struct {
    std::string_view nome;
    std::string entrada;
    std::string esperado;
  } casos[] = {
      {"texto simples", "svc-api  pronto", "svc-api  pronto"},
      {"vazio", "", ""},
      {"tab e quebra de linha passam", "a\tb\nc", "a\tb\nc"},
      {"multibyte intacto", "ação — “ok” … 日本 😀", "ação — “ok” … 日本 😀"},
      {"ESC de um CSI", "req-\x1b[2J", "req-^[[2J"},
      {"NUL", std::string("a\0b", 3), "a^@b"},
      {"BS e CR", "ok\b\b\rXX", "ok^H^H^MXX"},
      {"outros C0", "\x01\x07\x0b\x0c\x1f", "^A^G^K^L^_"},
      {"DEL", "a\x7f", "a^?"},
      {"OSC 8", "\x1b]8;;https://mal.example\x1b\\clique\x1b]8;;\x1b\\",
       "^[]8;;https://mal.example^[\\clique^[]8;;^[\\"},
      {"OSC 52 terminado por BEL", "\x1b]52;c;ZWNobw==\x07", "^[]52;c;ZWNobw==^G"},
      {"C1 CSI",
       "\xc2\x9b"
       "2J",
       "^[[2J"},
      {"C1 nas pontas", "\xc2\x80\xc2\x9f", "^[@^[_"},
      {"NBSP não é controle", "\xc2\xa0", "\xc2\xa0"},
      {"byte solto",
       "a\xff"
       "b",
       "a\uFFFDb"},
      {"C1 cru, sem UTF-8",
       "\x9b"
       "2J",
       "\uFFFD2J"},
      {"sequência cortada", "x\xe2\x80", "x\uFFFD\uFFFD"},
      {"sobrelonga", "\xc0\xaf", "\uFFFD\uFFFD"},
      {"substituto", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"último ponto de código", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"acima de U+10FFFF", "\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"F5 nunca começa UTF-8", "\xf5\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"override disfarça um nome", "prod\u202Eved", "prod<U+202E>ved"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(inerte(c.entrada, Codificacao::UTF8), c.esperado) << c.nome;
    // The output holds no control that would be changed again, so text may pass through more than
    // once without growing.
    EXPECT_EQ(inerte(inerte(c.entrada, Codificacao::UTF8), Codificacao::UTF8), c.esperado)
        << c.nome << " (duas vezes)";
    // Appended, what was already there stays in front.
    std::string acrescido = "antes\x1b|";
    // The raw ESC in the prefix must survive: only the appended part is converted.
    acrescentarInerte(acrescido, c.entrada, Codificacao::UTF8);
    EXPECT_EQ(acrescido, "antes\x1b|" + std::string(c.esperado)) << c.nome << " (acrescentado)";
  }
}

// Bidirectional controls and invisible format characters become their code in any character
// set; the code points next to each range pass.
TEST(Texto, InerteMostraODisfarceComoCodigo) {
  const struct {
    char32_t ponto;
    bool codigo;
  } casos[] = {
      {0x200A, false}, {0x200B, true},  {0x200F, true},  {0x2010, false}, {0x2029, false},
      {0x202A, true},  {0x202E, true},  {0x202F, false}, {0x205F, false}, {0x2060, true},
      {0x2061, false}, {0x2065, false}, {0x2066, true},  {0x2069, true},  {0x206A, false},
      {0xFEFE, false}, {0xFEFF, true},  {0xFF00, false},
  };
  for (const auto& c : casos) {
    std::string utf8;
    // Every point in the table lies between U+0800 and U+FFFF and is no surrogate, so three bytes
    // always suffice: U+202E becomes E2 80 AE.
    const auto p = static_cast<unsigned>(c.ponto);
    utf8 += static_cast<char>(0xE0 | (p >> 12));
    utf8 += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (p & 0x3F));
    char codigo[16];
    std::snprintf(codigo, sizeof codigo, "<U+%04X>", p);
    const std::string entrada = "a" + utf8 + "b";
    const std::string esperado = "a" + (c.codigo ? std::string(codigo) : utf8) + "b";
    EXPECT_EQ(inerte(entrada, Codificacao::UTF8), esperado) << codigo;
    EXPECT_EQ(inerte(esperado, Codificacao::UTF8), esperado) << codigo << " (duas vezes)";
  }
}

// Outside UTF-8 only ASCII passes: every other code point is its code, and controls keep their
// caret form.
TEST(Texto, InerteForaDeUTF8SoDeixaASCII) {
  // The input is still decoded as UTF-8 whatever the output set is, so é is one code, not two.
  const struct {
    std::string entrada, esperado;
  } casos[] = {
      {"svc-api  pronto\tok\n", "svc-api  pronto\tok\n"},
      {"café", "caf<U+00E9>"},
      {"\x7e\x7f\xc2\x80\xc2\x9f\xc2\xa0", "~^?^[@^[_<U+00A0>"},
      {"日本 😀", "<U+65E5><U+672C> <U+1F600>"},
      {"\xf4\x8f\xbf\xbf", "<U+10FFFF>"},
      {"a\xff\xf4\x90\x80\x80", "a<U+FFFD><U+FFFD><U+FFFD><U+FFFD><U+FFFD>"},
      {"\u202E\x1b[2J", "<U+202E>^[[2J"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(inerte(c.entrada, Codificacao::Outra), c.esperado) << c.entrada;
    EXPECT_EQ(inerte(c.esperado, Codificacao::Outra), c.esperado) << c.entrada << " (duas vezes)";
  }
}

// With the process's locale: plain ASCII passes as it is, and a control byte among it is shown
// as with any character set.
TEST(Texto, InerteNoLocalDoProcesso) {
  // The inputs are pure ASCII, so the expected texts hold in whatever locale the tests run.
  const std::pair<std::string, std::string> casos[] = {
      {"", ""},
      {"api svc-1 ~}", "api svc-1 ~}"},
      {"a\tb\n", "a\tb\n"},
      {"a\x1b", "a^["},
      {"\x7f", "^?"},
      {"\x1f ", "^_ "},
      {"a\rb", "a^Mb"},
  };
  for (const auto& [entrada, esperado] : casos) {
    EXPECT_EQ(inerte(entrada), esperado) << entrada;
    std::string acrescido = "x";
    acrescentarInerte(acrescido, entrada);
    EXPECT_EQ(acrescido, "x" + esperado) << entrada;
  }
}

TEST(Texto, CodificacaoDoLocal) {
  for (const char* nome :
       {"C.UTF-8", "pt_BR.UTF-8", "pt_BR.utf8", "en_US.UTF-8@euro", "x.Utf8", "", "C", "POSIX"})
    EXPECT_EQ(codificacaoDoNomeDoLocal(nome), Codificacao::UTF8) << nome;
  for (const char* nome :
       {"pt_BR", "pt_BR.ISO-8859-1", "UTF-8", "x.utf16", "C.ascii", "c", "POSIX.ISO-8859-1", "CC"})
    EXPECT_EQ(codificacaoDoNomeDoLocal(nome), Codificacao::Outra) << nome;
  EXPECT_EQ(codificacaoDoCodeset("UTF-8"), Codificacao::UTF8);
  EXPECT_EQ(codificacaoDoCodeset("ANSI_X3.4-1968"), Codificacao::Outra);
}

// %q quotes its argument as citar does, and %% uses up no argument.
TEST(Texto, Formatar) {
  EXPECT_EQ(formatar("%s precisa de um valor", {"--env"}), "--env precisa de um valor");
  EXPECT_EQ(formatar("argumento desconhecido: %q (%d%%)", {"x", 42}),
            "argumento desconhecido: \"x\" (42%)");
}

}  // namespace
}  // namespace tarv::cli
