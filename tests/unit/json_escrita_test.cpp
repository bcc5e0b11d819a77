#include "tarv/json/escrita.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarv/registros/registro.h"

namespace tarv {
namespace {

// EXPECT_TRUE does not return, so a failed write comes back as an empty string and the caller's
// comparison fails as well, since no expected text is empty.
std::string compacto(auto&& escrever, bool html = false) {
  EscritorJSON w({.indentar = false, .escaparHTML = html, .novaLinhaFinal = false});
  escrever(w);
  auto r = std::move(w).concluir();
  EXPECT_TRUE(r.has_value());
  return r.value_or("");
}

std::string textoJSON(std::string_view s, bool html) {
  return compacto([&](EscritorJSON& w) { w.texto(s); }, html);
}

TEST(EscritorJSON, TextosEscapados) {
  struct Caso {
    std::string entrada;
    bool html;
    std::string esperado;
  };
  const Caso casos[] = {
      {"simples", false, R"("simples")"},
      {"a\"b\\c", false, R"("a\"b\\c")"},
      {"\n\r\t", false, R"("\n\r\t")"},
      {std::string("\x01\x08\x0c\x1f\x7f", 5), false, "\"\\u0001\\u0008\\u000c\\u001f\x7f\""},
      {std::string("nul\0!", 5), false, R"("nul\u0000!")"},
      {"<a>&b", false, R"("<a>&b")"},
      {"<a>&b", true, R"("\u003ca\u003e\u0026b")"},
      {"l\u2028p\u2029", false, R"("l\u2028p\u2029")"},
      {"l\u2028p\u2029", true, R"("l\u2028p\u2029")"},
      {"ação — “ok” 😀", false, "\"ação — “ok” 😀\""},
      {"a\xff"
       "b",
       false, R"("a\ufffdb")"},
      // A truncated sequence gives one replacement per byte, as does an overlong form or a
      // surrogate.
      {"\xe2\x82", false, R"("\ufffd\ufffd")"},
      {"\xc0\xaf", false, R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", false, R"("\ufffd\ufffd\ufffd")"},
      {"\xf4\x90\x80\x80", false, R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xf0\x9f\x98\x80", false, "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : casos) EXPECT_EQ(textoJSON(c.entrada, c.html), c.esperado) << c.entrada;
}

TEST(EscritorJSON, Numeros) {
  struct Caso {
    double valor;
    std::string esperado;
  };
  // Plain notation runs from 1e-6 up to below 1e21, so 1e20 is written with all its zeros and 1e21
  // is not. Exponents carry a sign but no padding: 1e-7, not 1e-07. Negative zero keeps its sign.
  const Caso casos[] = {
      {2.0, "2"},
      {0.0, "0"},
      {-0.0, "-0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {-3.25, "-3.25"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e-10, "1e-10"},
      {123456789.0, "123456789"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.25e300, "1.25e+300"},
      {0.30000000000000004, "0.30000000000000004"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(compacto([&](EscritorJSON& w) { w.numero(c.valor); }), c.esperado) << c.valor;

  // The smallest int64_t has no positive counterpart in the type, so a writer that simply negated
  // it would overflow.
  EXPECT_EQ(compacto([](EscritorJSON& w) { w.inteiro(std::numeric_limits<int64_t>::min()); }),
            "-9223372036854775808");
  EXPECT_EQ(compacto([](EscritorJSON& w) { w.inteiro(0); }), "0");
}

TEST(EscritorJSON, NumeroSemFormaJSONFalha) {
  // A fresh writer per value keeps one failure from hiding whether the next value fails too.
  for (double d : {std::nan(""), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    EscritorJSON w;
    w.numero(d);
    EXPECT_FALSE(std::move(w).concluir().has_value());
  }
}

TEST(EscritorJSON, IndentacaoEContainersVazios) {
  EscritorJSON w({.indentar = true, .escaparHTML = false, .novaLinhaFinal = true});
  w.abrirObjeto();
  w.chave("a");
  w.inteiro(1);
  w.chave("vazia");
  w.abrirLista();
  w.fecharLista();
  w.chave("obj");
  w.abrirObjeto();
  w.fecharObjeto();
  w.chave("lista");
  // Indentation follows nesting depth: "b" sits inside an object, a list and an object, so it gets
  // three steps of two spaces.
  w.abrirLista();
  w.texto("x");
  w.abrirObjeto();
  w.chave("b");
  w.nulo();
  w.fecharObjeto();
  w.booleano(false);
  w.fecharLista();
  w.fecharObjeto();
  EXPECT_EQ(std::move(w).concluir().value(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"vazia\": [],\n"
            "  \"obj\": {},\n"
            "  \"lista\": [\n"
            "    \"x\",\n"
            "    {\n"
            "      \"b\": null\n"
            "    },\n"
            "    false\n"
            "  ]\n"
            "}\n");
}

TEST(EscritorJSON, SemNovaLinhaFinalQuandoNaoPedida) {
  EscritorJSON w({.indentar = true, .escaparHTML = true, .novaLinhaFinal = false});
  w.abrirLista();
  w.fecharLista();
  EXPECT_EQ(std::move(w).concluir().value(), "[]");
}

TEST(EscritorJSON, BrutoReindentadoComTokensIntactos) {
  EscritorJSON w({.indentar = true, .escaparHTML = true, .novaLinhaFinal = false});
  w.abrirObjeto();
  w.chave("v");
  // Whitespace is laid out again at the current depth but tokens are copied as they came: 1.50
  // keeps its zero, \/ stays escaped, and <&> stays bare even with escaparHTML on.
  w.bruto(
      " {\"n\" :1.50,\"e\":1e2 ,\"s\":\"\\u00e9<&>\\/\", \"l\":[ ],\"o\":{ },"
      "\"x\":[true,null,{\"k\":-0.0E+1}]} ");
  w.chave("nulo");
  w.bruto("null");
  w.fecharObjeto();
  EXPECT_EQ(std::move(w).concluir().value(),
            "{\n"
            "  \"v\": {\n"
            "    \"n\": 1.50,\n"
            "    \"e\": 1e2,\n"
            "    \"s\": \"\\u00e9<&>\\/\",\n"
            "    \"l\": [],\n"
            "    \"o\": {},\n"
            "    \"x\": [\n"
            "      true,\n"
            "      null,\n"
            "      {\n"
            "        \"k\": -0.0E+1\n"
            "      }\n"
            "    ]\n"
            "  },\n"
            "  \"nulo\": null\n"
            "}");
}

TEST(EscritorJSON, BrutoInvalidoFalha) {
  // Raw text must be exactly one complete JSON value, so "1 2" fails for its second value and "01"
  // for its leading zero.
  for (std::string_view ruim : {"", "{", "[1,]", "1 2", "\"a", "tru", "{\"a\" 1}", "01"}) {
    EscritorJSON w;
    w.bruto(ruim);
    EXPECT_FALSE(std::move(w).concluir().has_value()) << ruim;
  }
}

TEST(EscritorJSON, ObjetoAdHocNaOrdemDada) {
  std::string revisao = "abc";
  // Pairs come out in the order given, not sorted, and the empty versao is still written.
  ObjetoJSON o{{"revisao", revisao},
               {"versao", ""},
               {"n", 3},
               {"x", 1.5},
               {"sim", true},
               {"nada", nullptr},
               {"bruto", JSONBruto("[1.0]")}};
  EXPECT_EQ(paraJSON(o, {.indentar = false}).value(),
            R"({"revisao":"abc","versao":"","n":3,"x":1.5,"sim":true,"nada":null,"bruto":[1.0]})");
}

}  // namespace
}  // namespace tarv
