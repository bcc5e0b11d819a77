#include "cli/saida.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/execucao.h"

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

std::string formada(const std::vector<Coluna>& cab, const std::vector<std::vector<Celula>>& linhas,
                    unsigned largura, bool cor = false) {
  std::ostringstream o;
  tabela(o, cab, linhas, Forma{.Largura = largura, .Cores = {.Cor = cor}});
  return o.str();
}

TEST(TabelaParaUmaPessoa, CortaAColunaMaisLargaAteCaber) {
  const std::vector<Coluna> cab{"ID", "NOME", "TIPO"};
  const std::vector<std::vector<Celula>> linhas{{"p1", "abcdef", "x"}};
  const std::string inteira = "ID  NOME    TIPO\np1  abcdef  x\n";
  EXPECT_EQ(formada(cab, linhas, 0), inteira);
  EXPECT_EQ(formada(cab, linhas, 16), inteira);
  EXPECT_EQ(formada(cab, linhas, 80), inteira);
  // One over: the widest column loses one character, the header too when it must.
  EXPECT_EQ(formada(cab, linhas, 15), "ID  NOME   TIPO\np1  abcd…  x\n");
  // Each character taken from the widest: both free columns end three wide.
  EXPECT_EQ(formada(cab, linhas, 12), "ID  NO…  TI…\np1  ab…  x\n");
  // Code points, as the widths count them; a space left before "…" goes.
  EXPECT_EQ(formada({"A", "B"}, {{"ação-de-graças", "x"}}, 10), "A        B\nação-d…  x\n");
  EXPECT_EQ(formada({"A", "B"}, {{"ab cdef", "x"}}, 7), "A     B\nab…   x\n");
  // Cut on what is shown: an escape from outside stays inert.
  EXPECT_EQ(formada({"A", "B"}, {{"p\x1b[2Jxyz", "x"}}, 8), "A      B\np^[[…  x\n");
}

TEST(TabelaParaUmaPessoa, IdentificadorInteiroEMinimoDeDois) {
  // The identifier stays whole although it is the widest; the other column stops at one
  // character and "…", and the rows stay wider than asked rather than say nothing.
  EXPECT_EQ(formada({identificador("ID"), "NOME"}, {{"prj-muito-longo", "abc"}}, 10),
            "ID               N…\nprj-muito-longo  a…\n");
  // A column two wide or less is never cut.
  EXPECT_EQ(formada({"", "NOME"}, {{"*", "ab"}}, 2), "   N…\n*  ab\n");
}

TEST(TabelaParaUmaPessoa, CorForaDaLargura) {
  const std::vector<std::vector<Celula>> linhas{{Celula("no ar", Tom::Sucesso), "1"},
                                                {Celula("falhou", Tom::Falha), "2"},
                                                {Celula("na fila", Tom::Andamento), "3"}};
  EXPECT_EQ(formada({"ESTADO", "X"}, linhas, 0, true),
            "ESTADO   X\n"
            "\x1b[32mno ar\x1b[0m    1\n"
            "\x1b[31mfalhou\x1b[0m   2\n"
            "\x1b[33mna fila\x1b[0m  3\n");
  EXPECT_EQ(formada({"ESTADO", "X"}, linhas, 7, true),
            "EST…  X\n"
            "\x1b[32mno…\x1b[0m   1\n"
            "\x1b[31mfal…\x1b[0m  2\n"
            "\x1b[33mna…\x1b[0m   3\n");
  EXPECT_EQ(formada({"ESTADO", "X"}, linhas, 0, false),
            "ESTADO   X\nno ar    1\nfalhou   2\nna fila  3\n");
}

TEST(TabelaParaUmaPessoa, SoNoTerminalDeUmaPessoa) {
  struct Caso {
    bool terminal;
    const char* ci;
    std::string esperada;
  };
  for (const Caso& c : {Caso{true, nullptr, "ID  NOME   TIPO\np1  abcd…  \x1b[32mready\x1b[0m\n"},
                        Caso{false, nullptr, "ID  NOME    TIPO\np1  abcdef  ready\n"},
                        Caso{true, "true", "ID  NOME    TIPO\np1  abcdef  ready\n"}}) {
    std::ostringstream o;
    Execucao run;
    run.Saida = &o;
    run.Terminal = {.Saida = c.terminal, .Erro = false, .Colunas = 16};
    if (c.ci) run.Variaveis.definir("CI", c.ci);
    tabela(run, {identificador("ID"), "NOME", "TIPO"},
           {{"p1", "abcdef", estado("ready", "ready")}});
    EXPECT_EQ(o.str(), c.esperada) << c.terminal << (c.ci ? c.ci : "-");
  }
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
