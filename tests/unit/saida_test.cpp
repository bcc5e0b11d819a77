#include "cli/saida.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarv::cli {
namespace {

std::string tab(const std::vector<std::string>& cab,
                const std::vector<std::vector<std::string>>& linhas) {
  std::ostringstream o;
  tabela(o, cab, linhas);
  return o.str();
}

TEST(Tabela, Alinhamento) {
  // Header wider than its cells keeps its width; accented cells pad by characters.
  EXPECT_EQ(tab({"IDENTIFICADOR", "NOME"}, {{"p1", "produção"}, {"p22", "x"}}),
            "IDENTIFICADOR  NOME\n"
            "p1             produção\n"
            "p22            x\n");
  EXPECT_EQ(tab({"A", "B", "C"}, {{"ação", "b", "c"}, {"x", "bb", "c"}}),
            "A     B   C\n"
            "ação  b   c\n"
            "x     bb  c\n");
}

TEST(Tabela, SemEspacosNoFim) {
  EXPECT_EQ(tab({"A", "B"}, {{"valor", ""}}), "A      B\nvalor\n");
  EXPECT_EQ(tab({"ID", "NOME"}, {}), "ID  NOME\n");
  // A short row ends early.
  EXPECT_EQ(tab({"A", "B", "C"}, {{"1"}}), "A  B  C\n1\n");
  // A stray byte is shown as U+FFFD, one character.
  EXPECT_EQ(tab({"A", "B"}, {{"\xff\xfe", "x"}}), "A   B\n\uFFFD\uFFFD  x\n");
}

TEST(Tabela, CelulasDeForaMostradasSemObedecer) {
  // Control characters are shown in caret notation, and the columns line up on what is shown.
  EXPECT_EQ(tab({"ID", "NOME"}, {{"p\x1b[2J", "a\rb"}, {"p2", "c"}}),
            "ID      NOME\n"
            "p^[[2J  a^Mb\n"
            "p2      c\n");
  EXPECT_EQ(tab({"A", "B"}, {{"\xc2\x9b", "x"}}), "A    B\n^[[  x\n");
}

TEST(Digest, Curto) {
  EXPECT_EQ(digestCurto(std::nullopt), "—");
  EXPECT_EQ(digestCurto(""), "—");
  EXPECT_EQ(digestCurto("sha256:0123456789abcdef0123"), "sha256:0123456789ab…");
  EXPECT_EQ(digestCurto("sha256:0123456789ab"), "sha256:0123456789ab");
  EXPECT_EQ(digestCurto("0123456789abcdef0123456789"), "0123456789abcdef0123456789");
  EXPECT_EQ(digestCurto("a:b:0123456789abcdef"), "a:b:0123456789…");
}

TEST(Ausencia, Traco) {
  EXPECT_EQ(texto(std::nullopt), "—");
  EXPECT_EQ(texto(""), "—");
  EXPECT_EQ(texto(" x "), " x ");
  EXPECT_EQ(ouVazio(""), "—");
  EXPECT_EQ(ouVazio("a"), "a");
  EXPECT_EQ(numero(std::nullopt), "—");
  EXPECT_EQ(numero(0), "0");
  EXPECT_EQ(numero(-12), "-12");
  EXPECT_EQ(textoOuTraco(" \t\u00a0"), "—");
  EXPECT_EQ(textoOuTraco(std::nullopt), "—");
  EXPECT_EQ(textoOuTraco(" a "), " a ");
}

}  // namespace
}  // namespace tarv::cli
