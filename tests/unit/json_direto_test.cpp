#include "tarv/json_direto.h"

#include <gtest/gtest.h>

#include "tarv/json_escrita.h"
#include "tarv/json_leitura_impl.h"

namespace tarv {
namespace {

struct Item {
  std::string Nome;
  int64_t Peso = 0;
  static constexpr auto campos = std::tuple{campo("nome", &Item::Nome), campo("peso", &Item::Peso)};
};

// Every shape the plain reader takes.
struct Simples {
  std::string Texto;
  int64_t Inteiro = 0;
  bool Flag = false;
  Item Registro;
  std::optional<std::string> Opcional;
  Anulavel<int64_t> AnulavelInteiro;
  OmitidoSeVazio<std::string> Omitido;
  std::vector<Item> Itens;
  std::optional<std::vector<std::string>> Nomes;

  static constexpr auto campos = std::tuple{
      campo("texto", &Simples::Texto),       campo("inteiro", &Simples::Inteiro),
      campo("flag", &Simples::Flag),         campo("registro", &Simples::Registro),
      campo("opcional", &Simples::Opcional), campo("anulavel", &Simples::AnulavelInteiro),
      campo("omitido", &Simples::Omitido),   campo("itens", &Simples::Itens),
      campo("nomes", &Simples::Nomes),
  };
};

struct ComNumero {
  double Numero = 0;
  static constexpr auto campos = std::tuple{campo("numero", &ComNumero::Numero)};
};

static_assert(json::direto::lido<Simples>());
static_assert(json::direto::lido<std::vector<Item>>());
static_assert(!json::direto::lido<ComNumero>());
static_assert(!json::direto::lido<std::vector<JSONBruto>>());

// What decoding gives, written back compact, or its error.
template <class T>
std::string comoFicou(const Resultado<T>& r) {
  if (!r) return "ERRO: " + r.error().mensagem();
  return paraJSON(*r, {.indentar = false, .escaparHTML = false}).value();
}

// The plain reader takes `doc` (or gives up, as `direto` says) with the very result the library
// gives, and decoding, which tries it first, answers exactly as the library alone.
template <class T>
void mesmoQueABiblioteca(std::string_view doc, bool direto) {
  LeitorJSON leitor;
  const std::string biblioteca = comoFicou(leitor.decodificar<T>(doc));
  const auto lido = json::direto::decodificar<T>(doc);
  EXPECT_EQ(lido.has_value(), direto) << doc << "\n -> " << biblioteca;
  if (lido) {
    EXPECT_EQ(comoFicou(Resultado<T>(*lido)), biblioteca) << doc;
  }
  EXPECT_EQ(comoFicou(decodificarJSON<T>(doc)), biblioteca) << doc;
}

TEST(LeitorDireto, DaOQueABibliotecaDaOuDesiste) {
  struct Caso {
    std::string_view doc;
    bool direto;
  };
  const Caso casos[] = {
      {R"({})", true},
      {R"( {"texto":"a","inteiro":-42,"flag":true,"registro":{"nome":"r","peso":1}} )", true},
      {R"({"opcional":"o","anulavel":7,"omitido":"x","itens":[{"nome":"i"},{}],"nomes":[]})", true},
      {R"({"opcional":null,"anulavel":null,"omitido":null,"registro":null,"itens":null})", true},
      // Unknown keys, however nested; a repeated key keeps the last value, whole.
      {R"({"x":{"y":[1.5,{"z":null}],"w":"\ud83d"},"texto":"s"})", true},
      {R"({"registro":{"nome":"a","peso":2},"registro":{"peso":3},"itens":[{}],"itens":[]})", true},
      // Texts: raw UTF-8, escapes undone, \u up to U+FFFF; a surrogate's \u is the library's.
      {R"({"texto":"Acme Comércio 😀"})", true},
      {R"({"texto":"a\"b\\c\/d\b\f\n\r\t"})", true},
      {R"({"texto":"\u0041\u00e9\u0800\uffff\u0000"})", true},
      {R"({"texto":"\ud83d\ude00"})", false},
      {R"({"texto":"\udc00"})", false},
      {R"({"te\u0078to":"chave com escape"})", false},
      // Integers on each side of 64 bits, and numbers that are not integers.
      {R"({"inteiro":9223372036854775807})", true},
      {R"({"inteiro":-9223372036854775808})", true},
      {R"({"inteiro":-0})", true},
      {R"({"inteiro":9223372036854775808})", false},
      {R"({"inteiro":-9223372036854775809})", false},
      {R"({"inteiro":1.0})", false},
      {R"({"inteiro":1e2})", false},
      // Wrong types, and what is not JSON.
      {R"({"texto":1})", false},
      {R"({"inteiro":"1"})", false},
      {R"({"flag":"true"})", false},
      {R"({"flag":nul})", false},
      {R"({"itens":{}})", false},
      {R"({"registro":[]})", false},
      {R"([])", false},
      {R"(null)", false},
      {R"({"texto":"a",})", false},
      {R"({"itens":[{},]})", false},
      {R"({"texto":"a"} x)", false},
      {R"({"texto":"a"}{})", false},
      {R"({"inteiro":01})", false},
      {"{\"texto\":\"a\tb\"}", false},
      {R"({"texto":"a")", false},
      {"", false},
  };
  for (const auto& c : casos) mesmoQueABiblioteca<Simples>(c.doc, c.direto);
  mesmoQueABiblioteca<std::vector<Item>>(R"([{"nome":"a","peso":1},{"nome":"b"}])", true);
  mesmoQueABiblioteca<std::vector<Item>>(R"({"nome":"a"})", false);
}

TEST(LeitorDireto, Utf8) {
  struct Caso {
    std::string_view bytes;
    bool valido;
  };
  // The edges of each length, of the surrogates and of the last code point.
  const Caso casos[] = {
      {"\x7F", true},
      {"\xC2\x80", true},
      {"\xC1\xBF", false},  // U+0080; overlong U+007F
      {"\xDF\xBF", true},
      {"\xE0\x9F\xBF", false},  // U+07FF; overlong
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},  // U+0800; U+D7FF
      {"\xED\xA0\x80", false},
      {"\xED\xBF\xBF", false},  // U+D800; U+DFFF
      {"\xEE\x80\x80", true},
      {"\xEF\xBF\xBF", true},  // U+E000; U+FFFF
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF0\x90\x80\x80", true},  // overlong; U+10000
      {"\xF4\x8F\xBF\xBF", true},
      {"\xF4\x90\x80\x80", false},  // U+10FFFF; U+110000
      {"\x80", false},
      {"\xC3", false},  // lone continuation; cut
      {"\xE2\x82", false},
      {"\xC3(", false},  // cut; not a continuation
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
  };
  for (const auto& c : casos) {
    // Alone, and after eight ASCII bytes (the quick path) so the check resumes byte by byte.
    for (const std::string& s : {std::string(c.bytes), "12345678" + std::string(c.bytes)}) {
      EXPECT_EQ(json::direto::utf8Valido(s), c.valido) << testing::PrintToString(s);
      EXPECT_EQ(json::utf8Valido(s), c.valido) << testing::PrintToString(s);
    }
  }
  // A document that is not UTF-8 is the library's to refuse.
  mesmoQueABiblioteca<Simples>("{\"texto\":\"\xED\xA0\x80\"}", false);
  mesmoQueABiblioteca<Simples>("{\"x\":\"\xC3\"}", false);
}

TEST(LeitorDireto, TamanhoMaximo) {
  const auto com = [](std::size_t tamanho) {
    const std::string abre = R"({"texto":")";
    return abre + std::string(tamanho - abre.size() - 2, 'x') + "\"}";
  };
  const std::size_t limite = json::direto::TamanhoMaximo;
  ASSERT_EQ(com(limite).size(), limite);
  mesmoQueABiblioteca<Simples>(com(limite), true);
  mesmoQueABiblioteca<Simples>(com(limite + 1), false);
}

// Nesting counted from the top, as the library's decoding does; a skipped value does not get
// its own count.
TEST(LeitorDireto, Profundidade) {
  for (std::size_t fundo : {json::ProfundidadeMaxima - 1, json::ProfundidadeMaxima}) {
    const std::string doc =
        R"({"x":)" + std::string(fundo, '[') + std::string(fundo, ']') + R"(,"texto":"a"})";
    mesmoQueABiblioteca<Simples>(doc, fundo < json::ProfundidadeMaxima);
  }
}

}  // namespace
}  // namespace tarv
