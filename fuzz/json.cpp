// The strict JSON scanner, the verbatim-value path and the decoder. On any bytes the scanner
// ends with a position inside the text; what it accepts, the parser reads as one verbatim value
// (when the text is valid UTF-8, which the parser checks and the scanner leaves to it), and the
// writer re-lays out with exactly the same tokens, indented or compact, and that output is JSON
// again. The decoder takes a record only from what the scanner accepts and is UTF-8, words a
// malformed text as the scanner does, and what it decodes is written and decodes the same.
#include <algorithm>
#include <cstdlib>

#include <simdjson.h>

#include "tarv/json/escrita.h"
#include "tarv/json/leitura_impl.h"
#include "tarv/json/sintaxe.h"
#include "tarv/registros/registro.h"

namespace {

// Every token, tagged with its kind.
struct Fichas {
  std::vector<std::string> lista;
  void abrir(char c) { lista.emplace_back(1, c); }
  void fechar(char c) { lista.emplace_back(1, c); }
  void chave(std::string_view k) { lista.push_back("k" + std::string(k)); }
  void escalar(std::string_view s) { lista.push_back("v" + std::string(s)); }
};

std::optional<std::vector<std::string>> fichas(std::string_view texto) {
  Fichas f;
  tarv::json::ErroDeSintaxe erro;
  std::size_t pos = 0;
  if (!tarv::json::percorrerValor(texto, pos, f, erro)) return std::nullopt;
  if (tarv::json::detalhe::pularEspacos(texto, pos) != texto.size()) return std::nullopt;
  return f.lista;
}

// How deep the containers of a valid text go.
struct Profundidade {
  std::size_t atual = 0, maxima = 0;
  void abrir(char) { maxima = std::max(maxima, ++atual); }
  void fechar(char) { --atual; }
  void chave(std::string_view) {}
  void escalar(std::string_view) {}
};

std::size_t profundidade(std::string_view texto) {
  Profundidade p;
  tarv::json::ErroDeSintaxe erro;
  std::size_t pos = 0;
  tarv::json::percorrerValor(texto, pos, p, erro);
  return p.maxima;
}

// The plain shapes most records are made of, under short keys a fuzzer finds.
struct Item {
  std::string A;
  int64_t B = 0;
  static constexpr auto campos = std::tuple{tarv::campo("a", &Item::A), tarv::campo("b", &Item::B)};
};
struct Simples {
  std::string A;
  int64_t B = 0;
  bool C = false;
  Item D;
  std::optional<std::string> E;
  tarv::OmitidoSeVazio<std::string> F;
  std::vector<Item> G;
  std::optional<std::vector<int64_t>> H;
  static constexpr auto campos = std::tuple{
      tarv::campo("a", &Simples::A), tarv::campo("b", &Simples::B), tarv::campo("c", &Simples::C),
      tarv::campo("d", &Simples::D), tarv::campo("e", &Simples::E), tarv::campo("f", &Simples::F),
      tarv::campo("g", &Simples::G), tarv::campo("h", &Simples::H)};
};

std::string_view aparado(std::string_view t) {
  while (!t.empty() && tarv::json::ehEspacoJSON(t.front())) t.remove_prefix(1);
  while (!t.empty() && tarv::json::ehEspacoJSON(t.back())) t.remove_suffix(1);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t tamanho) {
  const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);

  tarv::json::ErroDeSintaxe erro;
  const bool valido = tarv::json::validarDocumento(texto, erro);
  if (!valido && erro.posicao > texto.size()) std::abort();
  if (valido != fichas(texto).has_value()) std::abort();

  const bool utf8 = simdjson::validate_utf8(texto.data(), texto.size());
  tarv::LeitorJSON leitor;
  if (auto lido = leitor.decodificar<Simples>(texto)) {
    if (!valido || !utf8) std::abort();
    const std::string escrito = tarv::paraJSON(*lido).value();
    auto relido = leitor.decodificar<Simples>(escrito);
    if (!relido || tarv::paraJSON(*relido).value() != escrito) std::abort();
  } else if (!valido) {
    // A syntax error is the scanner's, with its position when it is inside the text.
    std::string esperada = erro.motivo;
    if (erro.posicao < texto.size())
      esperada += " (posição " + std::to_string(erro.posicao + 1) + ")";
    if (lido.error().mensagem() != esperada) std::abort();
  }

  // The verbatim path reads through the scanner alone.
  auto bruto = tarv::decodificarJSON<tarv::JSONBruto>(texto);
  if (valido != bruto.has_value()) std::abort();

  // Inside a list the parser walks the structure and hands the value over verbatim. The list
  // is one level more: a value already at the deepest nesting allowed makes a list too deep,
  // which is refused as such.
  if (utf8) {
    auto lista =
        tarv::decodificarJSON<std::vector<tarv::JSONBruto>>("[" + std::string(texto) + "]");
    if (valido && profundidade(texto) == tarv::json::ProfundidadeMaxima) {
      if (lista ||
          lista.error().mensagem().find("aninhamento profundo demais") == std::string::npos)
        std::abort();
    } else if (valido) {
      if (!lista || lista->size() != 1 || (*lista)[0].texto() != aparado(texto)) std::abort();
    } else if (lista && lista->size() == 1) {
      std::abort();
    }
  }
  if (!valido) return 0;

  const auto originais = fichas(texto);
  for (const tarv::OpcoesDeEscrita opcoes :
       {tarv::OpcoesDeEscrita{}, tarv::OpcoesDeEscrita{.indentar = false, .escaparHTML = false}}) {
    tarv::EscritorJSON w(opcoes);
    w.bruto(texto);
    auto saida = std::move(w).concluir();
    if (!saida || fichas(*saida) != originais) std::abort();
  }
  return 0;
}
