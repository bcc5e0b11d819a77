#include "cli/texto.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(apararEspacosUnicode(" \xff "), "\xff");
  EXPECT_EQ(apararEspacosUnicode("   "), "");
  EXPECT_EQ(contarCaracteres("ação"), 4u);
  EXPECT_EQ(contarCaracteres("\xe2\x80"), 2u);
  EXPECT_EQ(contarCaracteres("—"), 1u);
}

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
  };
  for (const auto& c : casos) {
    EXPECT_EQ(inerte(c.entrada), c.esperado) << c.nome;
    EXPECT_EQ(inerte(inerte(c.entrada)), c.esperado) << c.nome << " (duas vezes)";
  }
}

TEST(Texto, Formatar) {
  EXPECT_EQ(formatar("%s precisa de um valor", {"--env"}), "--env precisa de um valor");
  EXPECT_EQ(formatar("argumento desconhecido: %q (%d%%)", {"x", 42}),
            "argumento desconhecido: \"x\" (42%)");
}

}  // namespace
}  // namespace tarv::cli
