#include "cli/texto.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(aparar("\u3000 a b\r\n\u2003"), "a b");
  EXPECT_EQ(aparar(" \xff "), "\xff");
  EXPECT_EQ(aparar("   "), "");
  EXPECT_EQ(contarCaracteres("ação"), 4u);
  EXPECT_EQ(contarCaracteres("\xe2\x80"), 2u);
  EXPECT_EQ(contarCaracteres("—"), 1u);
}

TEST(Texto, Formatar) {
  EXPECT_EQ(formatar("%s precisa de um valor", {"--env"}), "--env precisa de um valor");
  EXPECT_EQ(formatar("argumento desconhecido: %q (%d%%)", {"x", 42}),
            "argumento desconhecido: \"x\" (42%)");
}

}  // namespace
}  // namespace tarv::cli
