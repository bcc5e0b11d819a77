// A second way to decode a small document, on the scanner of tarv/json_sintaxe.h alone: the
// files a completion reads (configuration, cached names) are a few hundred bytes, and bringing
// in the JSON library for them cost more than the rest of the run. It reads only the plain
// shapes (texts, integers, booleans, lists, records) and gives up on anything else (another
// type, a \u escape of a surrogate, any doubt); the caller then decodes with the library, which
// also words every error. Whatever it does decode is exactly what the library's decoding gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarv/json_sintaxe.h"
#include "tarv/registro.h"

namespace tarv::json::direto {

// Larger documents go to the library, which reads big ones faster.
inline constexpr std::size_t TamanhoMaximo = 64 * 1024;

// Whether `texto` is valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool utf8Valido(std::string_view texto);

struct Cursor {
  std::string_view t;
  std::size_t p = 0;

  char atual() {
    p = detalhe::pularEspacos(t, p);
    return p < t.size() ? t[p] : '\0';
  }
};

// Each reads the value at the cursor (white space skipped) and steps past it; false gives up.
bool lerTexto(Cursor& c, std::string& d);
bool lerInteiro(Cursor& c, int64_t& d);
bool lerBooleano(Cursor& c, bool& d);
bool lerNulo(Cursor& c);
bool pularValor(Cursor& c);
// The key at the cursor, without its quotes, and the ':' after it.
bool lerChave(Cursor& c, std::string_view& chave);

template <class T>
constexpr bool lido();

template <class T, std::size_t... I>
constexpr bool camposLidos(std::index_sequence<I...>) {
  return (
      lido<std::remove_cvref_t<decltype(std::declval<T&>().*(std::get<I>(T::campos).membro))>>() &&
      ...);
}

// The types this reader decodes; a record with a member of any other goes to the library.
template <class T>
constexpr bool lido() {
  using namespace tarv::detalhe;
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, int64_t> ||
                std::is_same_v<T, bool>) {
    return true;
  } else if constexpr (ComCodecDeTexto<T>) {
    return false;
  } else if constexpr (Registro<T>) {
    return camposLidos<T>(
        std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(T::campos)>>>{});
  } else if constexpr (ehOptional<T>::value || ehAnulavel<T>::value) {
    return lido<typename T::value_type>();
  } else if constexpr (ehOmitido<T>::value) {
    return lido<typename T::Conteudo>();
  } else if constexpr (ehVetor<T>::value) {
    return lido<typename T::value_type>();
  } else {
    return false;
  }
}

template <class T>
bool lerValor(Cursor& c, T& d);

template <class T, std::size_t I>
bool lerCampo(Cursor& c, T& r) {
  auto& membro = r.*(std::get<I>(T::campos).membro);
  // A repeated key replaces the whole nested record, not just the keys it repeats.
  if constexpr (Registro<std::remove_cvref_t<decltype(membro)>>) membro = {};
  return lerValor(c, membro);
}

template <class T, std::size_t... I>
bool lerCampoPelaChave(Cursor& c, T& r, std::string_view chave, std::index_sequence<I...>) {
  bool achou = false, ok = true;
  ((!achou && std::get<I>(T::campos).chave == chave ? (achou = true, ok = lerCampo<T, I>(c, r))
                                                    : false),
   ...);
  return achou ? ok : pularValor(c);
}

template <class T>
bool lerRegistro(Cursor& c, T& r) {
  if (c.atual() != '{') return false;
  ++c.p;
  if (c.atual() == '}') {
    ++c.p;
    return true;
  }
  constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(T::campos)>>;
  for (;;) {
    std::string_view chave;
    if (!lerChave(c, chave) || !lerCampoPelaChave(c, r, chave, std::make_index_sequence<n>{}))
      return false;
    const char s = c.atual();
    ++c.p;
    if (s == '}') return true;
    if (s != ',') return false;
  }
}

template <class V>
bool lerLista(Cursor& c, std::vector<V>& lista) {
  if (c.atual() != '[') return false;
  ++c.p;
  lista.clear();
  if (c.atual() == ']') {
    ++c.p;
    return true;
  }
  for (;;) {
    if (!lerValor(c, lista.emplace_back())) return false;
    const char s = c.atual();
    ++c.p;
    if (s == ']') return true;
    if (s != ',') return false;
  }
}

template <class T>
bool lerPresente(Cursor& c, T& d) {
  using namespace tarv::detalhe;
  if constexpr (std::is_same_v<T, std::string>) {
    return lerTexto(c, d);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return lerInteiro(c, d);
  } else if constexpr (std::is_same_v<T, bool>) {
    return lerBooleano(c, d);
  } else if constexpr (Registro<T>) {
    return lerRegistro(c, d);
  } else if constexpr (ehOptional<T>::value || ehAnulavel<T>::value) {
    return lerPresente(c, d.emplace());
  } else if constexpr (ehOmitido<T>::value) {
    return lerPresente(c, static_cast<typename T::Conteudo&>(d));
  } else {
    return lerLista(c, d);
  }
}

// A null leaves the member empty, as the library's decoding does.
template <class T>
bool lerValor(Cursor& c, T& d) {
  if (c.atual() == 'n') {
    if (!lerNulo(c)) return false;
    d = T{};
    return true;
  }
  return lerPresente(c, d);
}

// The document decoded, or nothing when this reader gives up on it (too large, not valid UTF-8,
// not of the plain shape, not JSON, or not of T's shape: the library then decides and explains).
template <class T>
requires(lido<T>() &&
         (Registro<T> ||
          tarv::detalhe::ehVetor<T>::value)) std::optional<T> decodificar(std::string_view texto) {
  if (texto.size() > TamanhoMaximo || !utf8Valido(texto)) return std::nullopt;
  // The whole document first, as the library's decoding ends with (its depth counted from the
  // top, where skipping a value would count it from that value).
  ErroDeSintaxe erro;
  if (!validarDocumento(texto, erro)) return std::nullopt;
  Cursor c{texto};
  T resultado{};
  if (!lerPresente(c, resultado) || c.atual() != '\0' || c.p != texto.size()) return std::nullopt;
  return resultado;
}

}  // namespace tarv::json::direto
