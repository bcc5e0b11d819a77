#include "tarv/json/leitura.h"

#include <gtest/gtest.h>

#include "tarv/json/leitura_impl.h"
#include "tarv/registros/registro.h"

namespace tarv {
namespace {

// Its member has no wrapper, so a default record is still written as {"nome":""}. That is what
// shows up wherever a null or an empty object was read.
struct Interno {
  std::string Nome;
  static constexpr auto campos = std::tuple{campo("nome", &Interno::Nome)};
};

// One member per presence rule.
struct Amostra {
  // Unwrapped members are written even at their default value, and a null on input leaves them at
  // that default.
  std::string Sempre;
  int64_t Inteiro = 0;
  double Numero = 0;
  bool Flag = false;
  Interno Registro;
  // Left out of the output when it holds no value. Absent and null both lead there, while ""
  // counts as a value and is written.
  std::optional<std::string> Opcional;
  // Written as null when it holds no value, so absent and null look the same after a round trip.
  Anulavel<std::string> AnulavelTexto;
  // An empty list that was read explicitly is dropped as well, so [] does not survive the round
  // trip.
  OmitidoSeVazio<std::vector<std::string>> Omitida;
  // Keeps null and an empty list apart: absent or null is written as null, and [] stays [].
  ListaOuNulo<Interno> Lista;
  // Keys are written in sorted order: z then a on input gives a then z.
  OmitidoSeVazio<MapaDeTextos> Textos;
  // Values keep their own spelling, so 1.50 stays 1.50, and a null value keeps its key.
  OmitidoSeVazio<MapaDeValores> Valores;
  // Tells an absent member from a null one: absent is left out, while an explicit null is written
  // back as null.
  JSONBruto Bruto;
  // Unlike the bare JSONBruto above, a null here counts as no value and the member is left out.
  std::optional<JSONBruto> BrutoOpcional;
  Anulavel<JSONBruto> BrutoAnulavel;

  // This order fixes the order of the output, whatever order the input had. The tuple has to
  // follow the members, because the initializer of a static member can name only what is already
  // declared.
  static constexpr auto campos = std::tuple{
      campo("sempre", &Amostra::Sempre),
      campo("inteiro", &Amostra::Inteiro),
      campo("numero", &Amostra::Numero),
      campo("flag", &Amostra::Flag),
      campo("registro", &Amostra::Registro),
      campo("opcional", &Amostra::Opcional),
      campo("anulavel", &Amostra::AnulavelTexto),
      campo("omitida", &Amostra::Omitida),
      campo("lista", &Amostra::Lista),
      campo("textos", &Amostra::Textos),
      campo("valores", &Amostra::Valores),
      campo("bruto", &Amostra::Bruto),
      campo("bruto_opcional", &Amostra::BrutoOpcional),
      campo("bruto_anulavel", &Amostra::BrutoAnulavel),
  };
};

// Decodes `entrada` and writes it back compact.
std::string idaEVolta(std::string_view entrada) {
  auto r = decodificarJSON<Amostra>(entrada);
  // A decoding error becomes ordinary text, so the comparison in verificar fails and prints the
  // message.
  if (!r) return "ERRO: " + r.error().mensagem();
  return paraJSON(*r, {.indentar = false, .escaparHTML = false}).value();
}

// What every member writes when nothing came.
constexpr std::string_view vazio =
    R"({"sempre":"","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
    R"("anulavel":null,"lista":null,"bruto_anulavel":null})";

struct Caso {
  std::string_view nome;
  std::string_view entrada;
  std::string_view saida;
};

void verificar(std::initializer_list<Caso> casos) {
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed name tells which one
  // failed.
  for (const auto& c : casos) EXPECT_EQ(idaEVolta(c.entrada), c.saida) << c.nome;
}

TEST(RegrasDePresenca, Sempre) {
  // The number goes through a double, so 2.0 returns as 2. An empty registro object gives the same
  // record as none at all.
  verificar({
      {"ausente", "{}", vazio},
      {"nulo", R"({"sempre":null,"inteiro":null,"numero":null,"flag":null,"registro":null})",
       vazio},
      {"vazio", R"({"sempre":"","inteiro":0,"registro":{}})", vazio},
      {"presente",
       R"({"sempre":"x","inteiro":-7,"numero":2.0,"flag":true,"registro":{"nome":"n"}})",
       R"({"sempre":"x","inteiro":-7,"numero":2,"flag":true,"registro":{"nome":"n"},)"
       R"("anulavel":null,"lista":null,"bruto_anulavel":null})"},
  });
}

TEST(RegrasDePresenca, OpcionalEAnulavel) {
  verificar({
      {"ausente", "{}", vazio},
      {"nulo", R"({"opcional":null,"anulavel":null})", vazio},
      {"vazio", R"({"opcional":"","anulavel":""})",
       R"({"sempre":"","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("opcional":"","anulavel":"","lista":null,"bruto_anulavel":null})"},
      {"presente", R"({"opcional":"o","anulavel":"a"})",
       R"({"sempre":"","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("opcional":"o","anulavel":"a","lista":null,"bruto_anulavel":null})"},
  });
}

TEST(RegrasDePresenca, OmitidoSeVazio) {
  // The filled case also shows that whitespace inside a raw map value is dropped: [1.50, 2]
  // becomes [1.50,2].
  verificar({
      {"ausente", "{}", vazio},
      {"nulo", R"({"omitida":null,"textos":null,"valores":null})", vazio},
      {"vazio", R"({"omitida":[],"textos":{},"valores":{}})", vazio},
      {"presente",
       R"({"omitida":["a","b"],"textos":{"z":"1","a":"2"},"valores":{"b":[1.50, 2],"a":null}})",
       R"({"sempre":"","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("anulavel":null,"omitida":["a","b"],"lista":null,"textos":{"a":"2","z":"1"},)"
       R"("valores":{"a":null,"b":[1.50,2]},"bruto_anulavel":null})"},
  });
}

TEST(RegrasDePresenca, ListaOuNulo) {
  // A null element becomes a default record and is not skipped, so a list of three stays a list of
  // three.
  verificar({
      {"ausente", "{}", vazio},
      {"nulo", R"({"lista":null})", vazio},
      {"vazia", R"({"lista":[]})",
       R"({"sempre":"","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("anulavel":null,"lista":[],"bruto_anulavel":null})"},
      {"presente", R"({"lista":[{"nome":"a"},null,{}]})",
       R"({"sempre":"","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("anulavel":null,"lista":[{"nome":"a"},{"nome":""},{"nome":""}],"bruto_anulavel":null})"},
  });
  // Never set: null; set in code, even empty: a list.
  ListaOuNulo<int64_t> nunca;
  EXPECT_EQ(paraJSON(nunca).value(), "null");
  ListaOuNulo<int64_t> posta(std::vector<int64_t>{});
  EXPECT_EQ(paraJSON(posta).value(), "[]");
}

TEST(RegrasDePresenca, Bruto) {
  verificar({
      {"ausente", "{}", vazio},
      {"nulo", R"({"bruto":null,"bruto_opcional":null,"bruto_anulavel":null})",
       R"({"sempre":"","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("anulavel":null,"lista":null,"bruto":null,"bruto_anulavel":null})"},
      {"vazio", R"({"bruto":{},"bruto_opcional":[],"bruto_anulavel":""})",
       R"({"sempre":"","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("anulavel":null,"lista":null,"bruto":{},"bruto_opcional":[],"bruto_anulavel":""})"},
      {"presente",
       R"({"bruto":{ "a" : [1e2, "\u00e9"] },"bruto_opcional":-0.50,"bruto_anulavel":true})",
       R"({"sempre":"","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("anulavel":null,"lista":null,"bruto":{"a":[1e2,"\u00e9"]},"bruto_opcional":-0.50,)"
       R"("bruto_anulavel":true})"},
  });
}

TEST(Decodificacao, ChavesDesconhecidasRepetidasEEscapadas) {
  verificar({
      {"desconhecida ignorada", R"({"x":{"y":[1,{"z":null}]},"sempre":"s"})",
       R"({"sempre":"s","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("anulavel":null,"lista":null,"bruto_anulavel":null})"},
      {"repetida fica a última",
       R"({"sempre":"a","inteiro":1,"sempre":"b","registro":{"nome":"x"},"registro":{}})",
       R"({"sempre":"b","inteiro":1,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("anulavel":null,"lista":null,"bruto_anulavel":null})"},
      {"chave com escape", R"({"s\u0065mpre":"e"})",
       R"({"sempre":"e","inteiro":0,"numero":0,"flag":false,"registro":{"nome":""},)"
       R"("anulavel":null,"lista":null,"bruto_anulavel":null})"},
      {"fora de ordem", R"({"flag":true,"sempre":"z"})",
       R"({"sempre":"z","inteiro":0,"numero":0,"flag":true,"registro":{"nome":""},)"
       R"("anulavel":null,"lista":null,"bruto_anulavel":null})"},
  });
}

TEST(Decodificacao, Erros) {
  struct CasoDeErro {
    std::string_view entrada;
    std::string_view mensagem;
  };
  // Syntax errors give a position and type errors give the member's path. Positions count bytes
  // from one: in {"y": 1.2.3} the number starts at offset 6 and is reported at 7. An integer must
  // be spelled as one, so 1e2 is refused although its value is whole, and 9223372036854775808 is
  // one past the largest int64_t.
  const CasoDeErro casos[] = {
      {"", "fim inesperado do JSON"},
      {"   ", "fim inesperado do JSON"},
      {R"({"sempre":"a")", "fim inesperado do JSON"},
      {R"({"sempre":"a"} x)", "'x' depois do valor JSON (posição 16)"},
      {R"({"sempre":"a"}{})", "'{' depois do valor JSON (posição 15)"},
      {R"({"y": 1.2.3})", "número malformado (posição 7)"},
      {R"({"y": [1,,2]})", "esperava um valor, veio ',' (posição 10)"},
      {R"({"y": {"a" 1}})", "esperava ':' depois da chave, veio '1' (posição 12)"},
      {R"({"bruto": [1,}})", "esperava um valor, veio '}' (posição 14)"},
      {R"({"omitida":["a",]})", "esperava um valor, veio ']' (posição 17)"},
      {R"({"lista":[{},})", "esperava um valor, veio '}' (posição 14)"},
      {R"({"sempre":1})", "sempre: esperava um texto, veio um número"},
      {R"({"inteiro":"1"})", "inteiro: esperava um inteiro, veio um texto"},
      {R"({"inteiro":1.5})", "inteiro: esperava um inteiro, veio o número 1.5"},
      {R"({"inteiro":1e2})", "inteiro: esperava um inteiro, veio o número 1e2"},
      {R"({"inteiro":9223372036854775808})",
       "inteiro: inteiro fora do intervalo de 64 bits: 9223372036854775808"},
      {R"({"flag":"true"})", "flag: esperava um booleano, veio um texto"},
      {R"({"lista":{}})", "lista: esperava uma lista, veio um objeto"},
      {R"({"lista":[{},{"nome":3}]})", "lista[1].nome: esperava um texto, veio um número"},
      {R"({"registro":[]})", "registro: esperava um objeto, veio uma lista"},
      {R"({"textos":{"a":1}})", "textos.a: esperava um texto, veio um número"},
      {R"([])", "esperava um objeto, veio uma lista"},
      {R"("x")", "esperava um objeto, veio um texto"},
      {"{\"sempre\":\"a\tb\"}", "caractere de controle dentro de um texto (posição 13)"},
      {R"({"sempre":"\x"})", "escape inválido dentro de um texto (posição 12)"},
      // Malformed where the parser only steps over nesting: the scanner still sees them.
      {R"({"sempre":"{a":"b"}})", "esperava ',' ou '}', veio ':' (posição 15)"},
      {R"({"lista":[{}}]})", "esperava ',' ou ']', veio '}' (posição 13)"},
      {R"({"bruto":["x"}})", "esperava ',' ou ']', veio '}' (posição 14)"},
  };
  for (const auto& c : casos) {
    auto r = decodificarJSON<Amostra>(c.entrada);
    // ASSERT leaves the test here, because a result that holds a value has no error to read on the
    // next line.
    ASSERT_FALSE(r.has_value()) << c.entrada;
    EXPECT_EQ(r.error().mensagem(), c.mensagem) << c.entrada;
  }
}

TEST(Decodificacao, TextosComESemEscapes) {
  struct CasoDeTexto {
    std::string_view json;
    std::string_view texto;
  };
  const CasoDeTexto casos[] = {
      {R"({"sempre":"simples é"})", "simples é"},
      {R"({"sempre":""})", ""},
      {R"({"sempre":"a\"b\\c\/d"})", "a\"b\\c/d"},
      {R"({"sempre":"\u00e9\n\t\ud83d\ude00"})", "é\n\t😀"},
      {R"({"sempre" : "com espaço depois"   })", "com espaço depois"},
  };
  for (const auto& c : casos) {
    auto r = decodificarJSON<Amostra>(c.json);
    ASSERT_TRUE(r.has_value()) << c.json;
    EXPECT_EQ(r->Sempre, c.texto) << c.json;
  }
}

TEST(Decodificacao, LimitesDeInteiros) {
  // The digits of this number without the sign do not fit in int64_t, so the sign has to be taken
  // into account before the range is judged.
  auto r = decodificarJSON<Amostra>(R"({"inteiro":-9223372036854775808})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Inteiro, std::numeric_limits<int64_t>::min());
  r = decodificarJSON<Amostra>(R"({"inteiro":9223372036854775807, "numero": 12})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Inteiro, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(r->Numero, 12.0);
}

TEST(Decodificacao, NullNoTopoDaUmRegistroVazio) {
  auto r = decodificarJSON<Amostra>(" null ");
  // The streamed message is evaluated only when the assertion fails, so error() is not called on a
  // good result.
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  EXPECT_EQ(r->Sempre, "");
}

TEST(Decodificacao, ListasNoTopo) {
  auto r = decodificarJSON<std::vector<Interno>>(R"([{"nome":"a"},{"nome":"b"}])");
  ASSERT_TRUE(r.has_value());
  // The size is asserted first because indexing element 1 of a shorter vector is undefined.
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[1].Nome, "b");
  auto nula = decodificarJSON<ListaOuNulo<Interno>>("null");
  ASSERT_TRUE(nula.has_value());
  EXPECT_EQ(paraJSON(*nula).value(), "null");
}

TEST(Decodificacao, BrutoNoTopo) {
  auto r = decodificarJSON<JSONBruto>("  [1.0, {\"a\" : \"\\u00e9\"}]  ");
  ASSERT_TRUE(r.has_value());
  // Spaces around the value are trimmed, but those inside it remain in texto(). They go away only
  // when the value is written out.
  EXPECT_EQ(r->texto(), "[1.0, {\"a\" : \"\\u00e9\"}]");
  // Raw reading still checks the syntax, so a second value or an empty input is refused.
  EXPECT_FALSE(decodificarJSON<JSONBruto>("[1] 2").has_value());
  EXPECT_FALSE(decodificarJSON<JSONBruto>("").has_value());
}

TEST(Decodificacao, LeitorReaproveitadoEPreenchido) {
  // The long document is read before the short one, so bytes left over from the first would show
  // up in the second result.
  LeitorJSON leitor;
  std::string grande = R"({"sempre":")" + std::string(1000, 'x') + R"("})";
  ASSERT_TRUE(leitor.decodificar<Amostra>(grande).has_value());
  auto pequeno = leitor.decodificar<Amostra>(R"({"sempre":"p"})");
  ASSERT_TRUE(pequeno.has_value());
  EXPECT_EQ(pequeno->Sempre, "p");
  std::string preenchido = R"({"inteiro":5})";
  // reserve adds room for PreenchimentoJSON bytes after the text without changing its size, so the
  // document still ends at its closing brace. It has to happen before the call to
  // decodificarPreenchido.
  preenchido.reserve(preenchido.size() + PreenchimentoJSON);
  auto r = leitor.decodificarPreenchido<Amostra>(preenchido);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Inteiro, 5);
}

}  // namespace
}  // namespace tarv

namespace tarv {

// A value of our own that travels as text.
struct Segundos {
  int64_t n = 0;
};
// The unnamed namespace is closed around this because an explicit specialization must be declared
// in a namespace that encloses the primary template.
template <>
struct CodecDeTexto<Segundos> {
  static std::string escrever(const Segundos& s) { return std::to_string(s.n) + "s"; }
  // Returning false makes the decoder report the text as invalid under the member's path, as in
  // "duracao: valor inválido: 90".
  static bool ler(std::string_view t, Segundos& d) {
    // The emptiness check comes first because back() on an empty view is undefined.
    if (t.empty() || t.back() != 's') return false;
    // Drops the final s, so "90s" is parsed as "90". The copy is needed because std::stoll takes a
    // std::string and not a view.
    d.n = std::stoll(std::string(t.substr(0, t.size() - 1)));
    return true;
  }
};

namespace {

struct ComTextoProprio {
  Segundos Duracao;
  OmitidoSeVazio<std::string> Nota;
  static constexpr auto campos = std::tuple{campo("duracao", &ComTextoProprio::Duracao),
                                            campo("nota", &ComTextoProprio::Nota)};
};

TEST(Decodificacao, TipoProprioComoTextoETextoOmitidoSeVazio) {
  auto r = decodificarJSON<ComTextoProprio>(R"({"duracao":"90s","nota":""})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Duracao.n, 90);
  // The empty nota was present in the input but is left out here, as its wrapper omits empty
  // values.
  EXPECT_EQ(paraJSON(*r, {.indentar = false}).value(), R"({"duracao":"90s"})");
  r->Nota = std::string("<n>");
  // No escaparHTML is given, so this also pins its default: the angle brackets are escaped.
  EXPECT_EQ(paraJSON(*r, {.indentar = false}).value(),
            R"({"duracao":"90s","nota":"\u003cn\u003e"})");
  auto ruim = decodificarJSON<ComTextoProprio>(R"({"duracao":"90"})");
  ASSERT_FALSE(ruim.has_value());
  EXPECT_EQ(ruim.error().mensagem(), "duracao: valor inválido: 90");
}

}  // namespace
}  // namespace tarv

namespace tarv {
namespace {

struct SoMensagem {
  std::string Message;
  static constexpr auto campos = std::tuple{campo("message", &SoMensagem::Message)};
};

}  // namespace
}  // namespace tarv

namespace tarv {
namespace {

struct Peca {
  std::string Nome;
  int64_t Peso = 0;
  static constexpr auto campos = std::tuple{campo("nome", &Peca::Nome), campo("peso", &Peca::Peso)};
};

// The plain shapes most answers and files are made of.
struct Simples {
  std::string Texto;
  int64_t Inteiro = 0;
  bool Flag = false;
  Peca Registro;
  std::optional<std::string> Opcional;
  Anulavel<int64_t> AnulavelInteiro;
  OmitidoSeVazio<std::string> Omitido;
  std::vector<Peca> Itens;
  std::optional<std::vector<std::string>> Nomes;

  static constexpr auto campos = std::tuple{
      campo("texto", &Simples::Texto),       campo("inteiro", &Simples::Inteiro),
      campo("flag", &Simples::Flag),         campo("registro", &Simples::Registro),
      campo("opcional", &Simples::Opcional), campo("anulavel", &Simples::AnulavelInteiro),
      campo("omitido", &Simples::Omitido),   campo("itens", &Simples::Itens),
      campo("nomes", &Simples::Nomes),
  };
};

// What decoding gives, written back compact, or its error.
template <class T>
std::string comoFicou(std::string_view doc) {
  auto r = decodificarJSON<T>(doc);
  if (!r) return "ERRO: " + r.error().mensagem();
  return paraJSON(*r, {.indentar = false, .escaparHTML = false}).value();
}

TEST(DecodificacaoSimples, ValoresTextosEErros) {
  struct CasoSimples {
    std::string_view doc;
    std::string_view ficou;
  };
  const CasoSimples casos[] = {
      {R"({})", R"({"texto":"","inteiro":0,"flag":false,)"
                R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      {R"( {"texto":"a","inteiro":-42,"flag":true,"registro":{"nome":"r","peso":1}} )",
       R"({"texto":"a","inteiro":-42,"flag":true,)"
       R"("registro":{"nome":"r","peso":1},"anulavel":null,"itens":[]})"},
      {R"({"opcional":"o","anulavel":7,"omitido":"x","itens":[{"nome":"i"},{}],"nomes":[]})",
       R"({"texto":"","inteiro":0,"flag":false,)"
       R"("registro":{"nome":"","peso":0},"opcional":"o","anulavel":7,"omitido":"x",)"
       R"("itens":[{"nome":"i","peso":0},{"nome":"","peso":0}],"nomes":[]})"},
      {R"({"opcional":null,"anulavel":null,"omitido":null,"registro":null,"itens":null})",
       R"({"texto":"","inteiro":0,"flag":false,)"
       R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      // Unknown keys, however nested; a repeated key keeps the last value, whole.
      {R"({"x":{"y":[1.5,{"z":null}],"w":"\ud83d"},"texto":"s"})",
       R"({"texto":"s","inteiro":0,"flag":false,)"
       R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      {R"({"registro":{"nome":"a","peso":2},"registro":{"peso":3},"itens":[{}],"itens":[]})",
       R"({"texto":"","inteiro":0,"flag":false,)"
       R"("registro":{"nome":"","peso":3},"anulavel":null,"itens":[]})"},
      // Texts: raw UTF-8, escapes undone, surrogate pairs joined, a lone surrogate refused.
      {R"({"texto":"Acme Comércio 😀"})",
       R"({"texto":"Acme Comércio 😀","inteiro":0,"flag":false,)"
       R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      {R"({"texto":"a\"b\\c\/d\b\f\n\r\t"})",
       R"({"texto":"a\"b\\c/d\u0008\u000c\n\r\t","inteiro":0,"flag":false,)"
       R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      {R"({"texto":"\u0041\u00e9\u0800\uffff\u0000"})",
       "{\"texto\":\"A\xC3\xA9\xE0\xA0\x80\xEF\xBF\xBF\\u0000\",\"inteiro\":0,\"flag\":false,"
       "\"registro\":{\"nome\":\"\",\"peso\":0},\"anulavel\":null,\"itens\":[]}"},
      {R"({"texto":"\ud83d\ude00"})",
       R"({"texto":"😀","inteiro":0,"flag":false,)"
       R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      {R"({"texto":"\udc00"})", R"(ERRO: texto: texto inválido)"},
      {R"({"te\u0078to":"chave com escape"})",
       R"({"texto":"chave com escape","inteiro":0,"flag":false,)"
       R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      // Integers on each side of 64 bits, and numbers that are not integers.
      {R"({"inteiro":9223372036854775807})",
       R"({"texto":"","inteiro":9223372036854775807,"flag":false,)"
       R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      {R"({"inteiro":-9223372036854775808})",
       R"({"texto":"","inteiro":-9223372036854775808,"flag":false,)"
       R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      {R"({"inteiro":-0})", R"({"texto":"","inteiro":0,"flag":false,)"
                            R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      {R"({"inteiro":9223372036854775808})",
       R"(ERRO: inteiro: inteiro fora do intervalo de 64 bits: 9223372036854775808)"},
      {R"({"inteiro":-9223372036854775809})",
       R"(ERRO: inteiro: inteiro fora do intervalo de 64 bits: -9223372036854775809)"},
      {R"({"inteiro":1.0})", R"(ERRO: inteiro: esperava um inteiro, veio o número 1.0)"},
      {R"({"inteiro":1e2})", R"(ERRO: inteiro: esperava um inteiro, veio o número 1e2)"},
      // Wrong types, and what is not JSON.
      {R"({"texto":1})", R"(ERRO: texto: esperava um texto, veio um número)"},
      {R"({"inteiro":"1"})", R"(ERRO: inteiro: esperava um inteiro, veio um texto)"},
      {R"({"flag":"true"})", R"(ERRO: flag: esperava um booleano, veio um texto)"},
      {R"({"flag":nul})", R"(ERRO: literal inválido (posição 9))"},
      {R"({"itens":{}})", R"(ERRO: itens: esperava uma lista, veio um objeto)"},
      {R"({"registro":[]})", R"(ERRO: registro: esperava um objeto, veio uma lista)"},
      {R"([])", R"(ERRO: esperava um objeto, veio uma lista)"},
      {R"(null)", R"({"texto":"","inteiro":0,"flag":false,)"
                  R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})"},
      {R"({"texto":"a",})", R"(ERRO: esperava uma chave entre aspas, veio '}' (posição 14))"},
      {R"({"itens":[{},]})", R"(ERRO: esperava um valor, veio ']' (posição 14))"},
      {R"({"texto":"a"} x)", R"(ERRO: 'x' depois do valor JSON (posição 15))"},
      {R"({"texto":"a"}{})", R"(ERRO: '{' depois do valor JSON (posição 14))"},
      {R"({"inteiro":01})", R"(ERRO: número malformado (posição 12))"},
      {"{\"texto\":\"a\tb\"}", R"(ERRO: caractere de controle dentro de um texto (posição 12))"},
      {R"({"texto":"a")", R"(ERRO: fim inesperado do JSON)"},
      {"", R"(ERRO: fim inesperado do JSON)"},
      // Not UTF-8, in a member read and in one skipped.
      {"{\"texto\":\"\xED\xA0\x80\"}", R"(ERRO: UTF-8 inválido)"},
      {"{\"x\":\"\xC3\"}", R"(ERRO: UTF-8 inválido)"},
  };
  for (const auto& c : casos) EXPECT_EQ(comoFicou<Simples>(c.doc), c.ficou) << c.doc;
  EXPECT_EQ(comoFicou<std::vector<Peca>>(R"([{"nome":"a","peso":1},{"nome":"b"}])"),
            R"([{"nome":"a","peso":1},{"nome":"b","peso":0}])");
  EXPECT_EQ(comoFicou<std::vector<Peca>>(R"({"nome":"a"})"),
            R"(ERRO: esperava uma lista, veio um objeto)");
}

// Nesting is counted from the top of the document, through values no field reads.
TEST(DecodificacaoSimples, Profundidade) {
  const auto comListas = [](std::size_t fundo) {
    return R"({"x":)" + std::string(fundo, '[') + std::string(fundo, ']') + R"(,"texto":"a"})";
  };
  EXPECT_EQ(comoFicou<Simples>(comListas(json::ProfundidadeMaxima - 1)),
            R"({"texto":"a","inteiro":0,"flag":false,)"
            R"("registro":{"nome":"","peso":0},"anulavel":null,"itens":[]})");
  EXPECT_EQ(comoFicou<Simples>(comListas(json::ProfundidadeMaxima)),
            R"(ERRO: aninhamento profundo demais (posição 1029))");
}

// The edges of each length, of the surrogates and of the last code point.
TEST(Utf8Valido, Limites) {
  struct CasoUtf8 {
    std::string_view bytes;
    bool valido;
  };
  const CasoUtf8 casos[] = {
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
    // Alone, and after a run of ASCII long enough for a vectorized check to take it in blocks.
    for (const std::string& s : {std::string(c.bytes), std::string(70, 'a') + std::string(c.bytes)})
      EXPECT_EQ(json::utf8Valido(s), c.valido) << testing::PrintToString(s);
  }
}

// What a followed event shows: the top-level "message" as decoding gives it.
TEST(DecodificacaoSimples, MensagemDoEvento) {
  struct CasoDeEvento {
    std::string_view nome;
    std::string_view json;
    std::string_view ficou;
  };
  const CasoDeEvento casos[] = {
      {"comum", R"({"at":"2026","level":"info","message":"linha 1","n":[1,{"message":2}]})",
       R"({"message":"linha 1"})"},
      {"espaços e UTF-8", " {\"message\" : \"pé 😀\" } \n", R"({"message":"pé 😀"})"},
      {"aninhada não conta", R"({"x":{"message":"a"}})", R"({"message":""})"},
      {"repetida", R"({"message":1,"message":"b"})",
       R"(ERRO: message: esperava um texto, veio um número)"},
      {"chave com escape", R"({"m\u0065ssage":"a","message":"b"})", R"({"message":"b"})"},
      {"texto com escape", R"({"message":"a\nb"})", R"({"message":"a\nb"})"},
      {"número", R"({"message":1})", R"(ERRO: message: esperava um texto, veio um número)"},
      {"null", R"({"message":null})", R"({"message":""})"},
      {"lista no topo", R"([{"message":"a"}])", R"(ERRO: esperava um objeto, veio uma lista)"},
      {"JSON inválido adiante", R"({"message":"a","x":[1,}})",
       R"(ERRO: esperava um valor, veio '}' (posição 23))"},
      {"UTF-8 inválido em outro campo", "{\"message\":\"a\",\"x\":\"\xC3\"}",
       R"(ERRO: UTF-8 inválido)"},
  };
  for (const auto& c : casos) EXPECT_EQ(comoFicou<SoMensagem>(c.json), c.ficou) << c.nome;
}

}  // namespace
}  // namespace tarv
