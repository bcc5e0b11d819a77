// The --jq filter over the real libjq, in its own process: the exact bytes of each kind of
// result, documents that arrive in pieces, each way a filter fails or halts, and each way the
// run stops a filter that does not end (an interrupt, an output that closed, its memory).
#include "cli/filtro_jq.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "cli/erros_de_uso.h"
#include "cli/saida_em_descritor.h"

namespace tarv::cli {
namespace {

struct Filtrado {
  std::string saida;
  std::optional<Erro> erro;
};

Filtrado filtrar(std::string_view expressao, std::string_view json,
                 std::size_t memoria = kMemoriaDoFiltro) {
  Contexto ctx;
  auto filtro = FiltroJq::compilar(ctx, expressao, memoria);
  if (!filtro) return {"", filtro.error()};
  std::ostringstream saida;
  auto r = filtro->alimentar(json, {saida});
  if (r) r = filtro->concluir({saida});
  if (!r) return {saida.str(), r.error()};
  return {saida.str(), std::nullopt};
}

std::string semFalha(std::string_view expressao, std::string_view json) {
  auto f = filtrar(expressao, json);
  EXPECT_FALSE(f.erro) << expressao << ": " << f.erro->mensagem();
  return f.saida;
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
  for (const Caso& c : casos) EXPECT_EQ(semFalha(c.expressao, doc), c.saida) << c.expressao;
}

// A result longer than one frame, with a character of four bytes across every boundary a
// frame could cut: it comes out whole.
TEST(FiltroJq, ResultadoGrandeInteiro) {
  std::string longo;
  for (int i = 0; i < 40000; ++i) longo += "a\xF0\x9F\x98\x80";
  EXPECT_EQ(semFalha(".", "\"" + longo + "\""), longo + "\n");
}

// A stream of JSON lines, cut anywhere: each document is filtered once it is whole.
TEST(FiltroJq, DocumentosEmPedacos) {
  Contexto ctx;
  auto filtro = FiltroJq::compilar(ctx, ".id");
  ASSERT_TRUE(filtro.has_value()) << filtro.error().mensagem();
  std::ostringstream saida;
  ASSERT_TRUE(filtro->alimentar("{\"id\": \"um\"}\n{\"i", {saida}));
  EXPECT_EQ(saida.str(), "um\n");
  ASSERT_TRUE(filtro->alimentar("d\": 2", {saida}));
  EXPECT_EQ(saida.str(), "um\n");
  ASSERT_TRUE(filtro->alimentar("}\n7", {saida}));
  EXPECT_EQ(saida.str(), "um\n2\n");
  // A number at the very end is whole only when the text ends; 7 has no "id".
  auto fim = filtro->concluir({saida});
  ASSERT_FALSE(fim.has_value());
  EXPECT_EQ(fim.error().mensagem(), "--jq: Cannot index number with string \"id\"");
}

TEST(FiltroJq, Falhas) {
  auto naoCompila = filtrar(".[", "");
  ASSERT_TRUE(naoCompila.erro);
  ASSERT_NE(naoCompila.erro->como<ErroDeUso>(), nullptr);
  EXPECT_TRUE(naoCompila.erro->mensagem().starts_with(
      "--jq: a expressão não compila\n      jq: error: syntax error, "))
      << naoCompila.erro->mensagem();
  EXPECT_TRUE(naoCompila.erro->mensagem().ends_with("\n      jq: 1 compile error"))
      << naoCompila.erro->mensagem();

  auto naoJSON = filtrar(".a", "nada disso");
  ASSERT_TRUE(naoJSON.erro);
  EXPECT_TRUE(naoJSON.erro->mensagem().starts_with("--jq: a saída não é JSON: "))
      << naoJSON.erro->mensagem();
  EXPECT_EQ(naoJSON.erro->como<ErroDeUso>(), nullptr);

  // An assertion inside libjq ends the filter's process, not the run.
  auto abortado = filtrar(".[nan:]", "\"abc\"");
  ASSERT_TRUE(abortado.erro);
  EXPECT_EQ(abortado.erro->mensagem(), "--jq: o filtro terminou de forma anormal (sinal SIGABRT)");
  // modulemeta looks in a library path that is empty.
  auto modulo = filtrar("\"m\" | modulemeta", "null");
  ASSERT_TRUE(modulo.erro);
  EXPECT_EQ(modulo.erro->mensagem(), "--jq: module not found: m");
}

// Module directives read files, so they are refused before the filter's process starts;
// only a directive counts, not a word that begins like one or one in a comment or a string.
TEST(FiltroJq, LeModulos) {
  struct Caso {
    const char* expressao;
    bool le;
  };
  const Caso casos[] = {
      {"import \"a\" as a; .", true},
      {"include \"a\"; .", true},
      {"module {}; .", true},
      {" \t\r\n# um comentário\ninclude\"a\"; .", true},
      {"# termina no CR\rimport \"a\" as a; .", true},
      {"import", true},
      {"importante", false},
      {"include_x", false},
      {"module2", false},
      {".import", false},
      {"\"import \\\"a\\\" as a;\"", false},
      {"# import \"a\" as a;\n.", false},
      {"def f: 1; f", false},
      {"", false},
  };
  for (const Caso& c : casos) EXPECT_EQ(leModulos(c.expressao), c.le) << c.expressao;

  auto recusado = filtrar("import \"a\" as a; .", "null");
  ASSERT_TRUE(recusado.erro);
  ASSERT_NE(recusado.erro->como<ErroDeUso>(), nullptr);
  EXPECT_EQ(recusado.erro->mensagem(),
            "--jq: o filtro não lê arquivos: import, include e module não são aceitos");
}

// halt ends as a success, halt_error with jq's code and its message as jq prints it; what the
// filter gave before stays written.
TEST(FiltroJq, HaltEHaltError) {
  struct Caso {
    const char* expressao;
    std::string saida;
    std::optional<ParadaDoFiltro> parada;
  };
  const Caso casos[] = {
      {"1, halt, 2", "1\n", std::nullopt},
      {"1, (\"falhou\\n\" | halt_error), 2", "1\n", ParadaDoFiltro{5, "falhou\n"}},
      {"{a: 1} | halt_error(1)", "", ParadaDoFiltro{1, "{\"a\":1}\n"}},
      {"null | halt_error(3)", "", ParadaDoFiltro{3, ""}},
      {"\"x\" | halt_error(2.7)", "", ParadaDoFiltro{2, "x"}},
      {"\"x\" | halt_error(0)", "", ParadaDoFiltro{0, "x"}},
      // Codes a process cannot exit with (256 would read as success) are jq's 5.
      {"\"x\" | halt_error(256)", "", ParadaDoFiltro{5, "x"}},
      {"\"x\" | halt_error(-1)", "", ParadaDoFiltro{5, "x"}},
  };
  for (const Caso& c : casos) {
    auto f = filtrar(c.expressao, "null\nnull");
    EXPECT_EQ(f.saida, c.saida) << c.expressao;
    if (!c.parada) {
      EXPECT_FALSE(f.erro) << c.expressao << ": " << f.erro->mensagem();
      continue;
    }
    ASSERT_TRUE(f.erro) << c.expressao;
    const auto* p = f.erro->como<ParadaDoFiltro>();
    ASSERT_NE(p, nullptr) << c.expressao << ": " << f.erro->mensagem();
    EXPECT_EQ(p->Codigo, c.parada->Codigo) << c.expressao;
    EXPECT_EQ(p->Mensagem, c.parada->Mensagem) << c.expressao;
  }
}

// A halt stops the filtering: every later write fails, and the outcome is the halt's.
TEST(FiltroJq, HaltParaASaida) {
  Contexto ctx;
  auto filtro = FiltroJq::compilar(ctx, "., halt");
  ASSERT_TRUE(filtro.has_value());
  std::ostringstream destino;
  SaidaFiltrada filtrada(*filtro, destino, false);
  std::ostream saida(&filtrada);
  saida << "1\n" << std::flush;
  EXPECT_FALSE(saida.good());
  saida << "2\n";
  EXPECT_TRUE(filtrada.concluir().has_value());
  EXPECT_EQ(destino.str(), "1\n");
}

// On a terminal results pass `inerte`; anywhere else they are the bytes jq made. After the
// first failure every write fails, and `concluir` tells that failure.
TEST(FiltroJq, SaidaFiltrada) {
  for (const bool terminal : {false, true}) {
    Contexto ctx;
    auto filtro = FiltroJq::compilar(ctx, ".[]");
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

// A destination that asks `aceitar` before each write, which fails when it says no.
class DestinoVigiado final : public std::streambuf {
 public:
  explicit DestinoVigiado(std::function<bool()> aceitar) : aceitar_(std::move(aceitar)) {}
  std::string lido;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (!aceitar_()) return 0;
    lido.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::function<bool()> aceitar_;
};

// A filter that never ends is stopped by the run: when its output can no longer be written,
// and when the run is interrupted, even while the filter gives nothing.
TEST(FiltroJq, FiltroSemFimParado) {
  Contexto ctx;
  auto filtro = FiltroJq::compilar(ctx, "repeat(.)");
  ASSERT_TRUE(filtro.has_value());
  DestinoVigiado fechado([n = 0]() mutable { return n++ == 0; });
  std::ostream saida(&fechado);
  auto r = filtro->alimentar("1\n", {saida});
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().contem(ErrSaidaPerdida)) << r.error().mensagem();
  EXPECT_EQ(fechado.lido, "1\n");
  EXPECT_TRUE(filtro->terminou());

  filtro = FiltroJq::compilar(ctx, "1, last(range(1e18))");
  ASSERT_TRUE(filtro.has_value());
  DestinoVigiado interrompido([&] {
    ctx.cancelar();
    return true;
  });
  std::ostream saida2(&interrompido);
  r = filtro->alimentar("null\n", {saida2});
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().contem(ErrCancelado)) << r.error().mensagem();
  EXPECT_EQ(interrompido.lido, "1\n");
}

// The filter's memory, on each side of its bound: a string of 8 MiB passes under 64 MiB, one
// that keeps doubling is stopped.
TEST(FiltroJq, LimiteDeMemoria) {
  constexpr std::size_t limite = 64 * 1024 * 1024;
  auto abaixo = filtrar("\"x\" | until(length >= 8388608; . + .) | length", "null", limite);
  EXPECT_FALSE(abaixo.erro) << abaixo.erro->mensagem();
  EXPECT_EQ(abaixo.saida, "8388608\n");
  auto acima = filtrar("\"x\" | until(length >= 1e12; . + .) | length", "null", limite);
  ASSERT_TRUE(acima.erro);
  EXPECT_EQ(acima.erro->mensagem(), "--jq: o filtro passou do limite de 64 MiB de memória");
}

}  // namespace
}  // namespace tarv::cli
