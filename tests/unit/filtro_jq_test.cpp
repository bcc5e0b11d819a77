// The --jq filter over the real libjq: the exact bytes of each kind of result, documents that
// arrive in pieces, and each way a filter fails.
#include "cli/filtro_jq.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/erros_de_uso.h"

namespace tarv::cli {
namespace {

std::string filtrar(std::string_view expressao, std::string_view json) {
  auto filtro = FiltroJq::compilar(expressao);
  EXPECT_TRUE(filtro.has_value()) << filtro.error().mensagem();
  if (!filtro) return "";
  std::string saida;
  auto r = filtro->alimentar(json, saida);
  EXPECT_TRUE(r.has_value()) << r.error().mensagem();
  r = filtro->concluir(saida);
  EXPECT_TRUE(r.has_value()) << r.error().mensagem();
  return saida;
}

TEST(FiltroJq, ResultadosComoJqMenosR) {
  const std::string doc = R"({"a": "x\ty", "n": 1.5, "o": {"k": [1, {"z": null}], "v": {}}})";
  struct Caso {
    const char* expressao;
    const char* saida;
  };
  const Caso casos[] = {
      // A string comes raw, its escapes undone; every result ends its own line.
      {".a", "x\ty\n"},
      {".n", "1.5\n"},
      {".o", "{\n  \"k\": [\n    1,\n    {\n      \"z\": null\n    }\n  ],\n  \"v\": {}\n}\n"},
      {".a, .n, .o.k[0]", "x\ty\n1.5\n1\n"},
      {".o.k[]", "1\n{\n  \"z\": null\n}\n"},
      {"empty", ""},
      {"[.a]", "[\n  \"x\\ty\"\n]\n"},
  };
  for (const Caso& c : casos) EXPECT_EQ(filtrar(c.expressao, doc), c.saida) << c.expressao;
}

// A stream of JSON lines, cut anywhere: each document is filtered once it is whole.
TEST(FiltroJq, DocumentosEmPedacos) {
  auto filtro = FiltroJq::compilar(".id");
  ASSERT_TRUE(filtro.has_value());
  std::string saida;
  ASSERT_TRUE(filtro->alimentar("{\"id\": \"um\"}\n{\"i", saida));
  EXPECT_EQ(saida, "um\n");
  ASSERT_TRUE(filtro->alimentar("d\": 2", saida));
  EXPECT_EQ(saida, "um\n");
  ASSERT_TRUE(filtro->alimentar("}\n7", saida));
  EXPECT_EQ(saida, "um\n2\n");
  // A number at the very end is whole only when the text ends; 7 has no "id".
  auto fim = filtro->concluir(saida);
  ASSERT_FALSE(fim.has_value());
  EXPECT_EQ(fim.error().mensagem(), "--jq: Cannot index number with string \"id\"");
}

TEST(FiltroJq, Falhas) {
  auto naoCompila = FiltroJq::compilar(".[");
  ASSERT_FALSE(naoCompila.has_value());
  ASSERT_NE(naoCompila.error().como<ErroDeUso>(), nullptr);
  EXPECT_TRUE(naoCompila.error().mensagem().starts_with(
      "--jq: a expressão não compila\n      jq: error: syntax error, "))
      << naoCompila.error().mensagem();
  EXPECT_TRUE(naoCompila.error().mensagem().ends_with("\n      jq: 1 compile error"))
      << naoCompila.error().mensagem();

  auto filtro = FiltroJq::compilar(".a");
  ASSERT_TRUE(filtro.has_value());
  std::string saida;
  auto r = filtro->alimentar("nada disso", saida);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().mensagem().starts_with("--jq: a saída não é JSON: "))
      << r.error().mensagem();
  EXPECT_EQ(r.error().como<ErroDeUso>(), nullptr);
}

// On a terminal results pass `inerte`; anywhere else they are the bytes jq made. After the
// first failure every write fails, and `concluir` tells that failure.
TEST(FiltroJq, SaidaFiltrada) {
  for (const bool terminal : {false, true}) {
    auto filtro = FiltroJq::compilar(".[]");
    ASSERT_TRUE(filtro.has_value());
    std::ostringstream destino;
    SaidaFiltrada filtrada(*filtro, destino, terminal);
    std::ostream saida(&filtrada);
    saida << R"(["a\u001b[31m", 1])" << '\n' << std::flush;
    EXPECT_TRUE(saida.good());
    EXPECT_EQ(destino.str(), terminal ? "a^[[31m\n1\n" : "a\x1b[31m\n1\n");
    saida << "\"s\"\n" << std::flush;
    EXPECT_FALSE(saida.good());
    saida << "[2]\n";
    auto fim = filtrada.concluir();
    ASSERT_FALSE(fim.has_value());
    EXPECT_EQ(fim.error().mensagem(), "--jq: Cannot iterate over string (\"s\")");
  }
}

}  // namespace
}  // namespace tarv::cli
