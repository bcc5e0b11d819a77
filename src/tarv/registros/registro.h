// Records as declarations. A record lists its fields once, in key order:
//
//   struct Release {
//     std::string ID;
//     Anulavel<std::string> RollbackIneligibleReason;
//     static constexpr auto campos = std::tuple{
//         campo("id", &Release::ID),
//         campo("rollback_ineligible_reason", &Release::RollbackIneligibleReason)};
//   };
//
// and the member's type carries its presence rule:
//
//   T (text, int64_t, double, bool, record)  always written; missing or null leaves it empty
//   std::optional<T>                          missing or null: absent; absent is left out
//   Anulavel<T>                               missing or null: absent; absent is written as null
//   OmitidoSeVazio<C>                         a list, map or text left out when empty
//   ListaOuNulo<T>                            a list always written: null when it was missing,
//                                             null or never set, [] when it came empty
//   MapaDeTextos, MapaDeValores               objects of text / any JSON values, keys sorted
//   JSONBruto                                 any JSON value kept as its tokens (a null
//                                             included); left out only when the key was missing
//   a type with a CodecDeTexto                always written, as text
//
// `escreverJSON` (here) and `decodificarJSON` (tarv/json/leitura.h) walk that declaration.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tarv/json/escrita.h"

namespace tarv {

// Nullable: like std::optional on input, but written as null when absent.
template <class T>
struct Anulavel : std::optional<T> {
  using std::optional<T>::optional;
  using std::optional<T>::operator=;
};

// A container (list, map, text) that is left out when it is empty.
template <class C>
struct OmitidoSeVazio : C {
  using Conteudo = C;
  using C::C;
  OmitidoSeVazio() = default;
  OmitidoSeVazio(C c) : C(std::move(c)) {}
};

// A list that is always written, and written as null when it was missing or null on input or
// was never set (`presente` false while empty). A list that came empty is written as [].
template <class T>
struct ListaOuNulo : std::vector<T> {
  using std::vector<T>::vector;
  ListaOuNulo() = default;
  ListaOuNulo(std::vector<T> v) : std::vector<T>(std::move(v)), presente(true) {}
  bool presente = false;
};

// Any JSON value, kept as it came: its tokens exactly as received (escapes and number spellings
// untouched), with the white space between them dropped on writing. Empty means no value.
class JSONBruto {
 public:
  JSONBruto() = default;
  explicit JSONBruto(std::string texto) : texto_(std::move(texto)) {}
  const std::string& texto() const { return texto_; }
  bool vazio() const { return texto_.empty(); }
  bool ehNulo() const { return texto_ == "null"; }
  bool operator==(const JSONBruto&) const = default;

 private:
  std::string texto_;
};

using MapaDeTextos = std::map<std::string, std::string>;
using MapaDeValores = std::map<std::string, JSONBruto>;

// One declared field: its JSON key and the member it fills.
template <class R, class M>
struct Campo {
  std::string_view chave;
  M R::*membro;
};

template <class R, class M>
constexpr Campo<R, M> campo(std::string_view chave, M R::*membro) {
  return {chave, membro};
}

// A value of our own written as JSON text (an instant, say). Specialize for T with
//   static std::string escrever(const T&);
//   static bool ler(std::string_view texto, T& destino);  // false: not a valid T
// and T can be a member like any text.
template <class T>
struct CodecDeTexto;

template <class T>
concept ComCodecDeTexto = requires(const T& v, T& d, std::string_view s) {
  { CodecDeTexto<T>::escrever(v) } -> std::convertible_to<std::string>;
  { CodecDeTexto<T>::ler(s, d) } -> std::same_as<bool>;
};

// A record: a type that declares its fields.
template <class T>
concept Registro = requires {
  std::tuple_size<std::remove_cvref_t<decltype(T::campos)>>::value;
};

// A small object built on the spot, keys in the order given (the shapes of `orgs current` and
// `version` output, say).
using ValorSimples = std::variant<std::nullptr_t, bool, int64_t, double, std::string, JSONBruto>;
//   emitirJSON(out, ObjetoJSON{{"revisao", run.Revisao}, {"versao", run.Versao}});
struct ObjetoJSON {
  ObjetoJSON() = default;
  ObjetoJSON(std::initializer_list<std::pair<std::string, ValorSimples>> m) : membros(m) {}
  std::vector<std::pair<std::string, ValorSimples>> membros;
};

namespace detalhe {

template <class T>
struct ehOptional : std::false_type {};
template <class T>
struct ehOptional<std::optional<T>> : std::true_type {};
template <class T>
struct ehAnulavel : std::false_type {};
template <class T>
struct ehAnulavel<Anulavel<T>> : std::true_type {};
template <class T>
struct ehOmitido : std::false_type {};
template <class C>
struct ehOmitido<OmitidoSeVazio<C>> : std::true_type {};
template <class T>
struct ehListaOuNulo : std::false_type {};
template <class T>
struct ehListaOuNulo<ListaOuNulo<T>> : std::true_type {};
template <class T>
struct ehVetor : std::false_type {};
template <class T>
struct ehVetor<std::vector<T>> : std::true_type {};
template <class T>
struct ehMapa : std::false_type {};
template <class V>
struct ehMapa<std::map<std::string, V>> : std::true_type {};

// Whether a member's value is written at all.
template <class M>
bool escrito(const M& m) {
  if constexpr (ehAnulavel<M>::value)
    return true;
  else if constexpr (ehOptional<M>::value)
    return m.has_value();
  else if constexpr (ehOmitido<M>::value)
    return !m.empty();
  else if constexpr (std::is_same_v<M, JSONBruto>)
    return !m.vazio();
  else
    return true;
}

}  // namespace detalhe

// Writes `v` as JSON: records by their declaration, lists, maps (sorted keys), optionals (null
// when absent), text, numbers, booleans and verbatim values.
template <class T>
void escreverJSON(EscritorJSON& w, const T& v);

namespace detalhe {

template <class R, class C>
void escreverCampo(EscritorJSON& w, const R& r, const C& c) {
  const auto& m = r.*(c.membro);
  if (!escrito(m)) return;
  w.chave(c.chave);
  escreverJSON(w, m);
}

}  // namespace detalhe

template <class T>
void escreverJSON(EscritorJSON& w, const T& v) {
  using namespace detalhe;
  if constexpr (Registro<T>) {
    w.abrirObjeto();
    std::apply([&](const auto&... c) { (escreverCampo(w, v, c), ...); }, T::campos);
    w.fecharObjeto();
  } else if constexpr (ComCodecDeTexto<T>) {
    w.texto(CodecDeTexto<T>::escrever(v));
  } else if constexpr (std::is_same_v<T, bool>) {
    w.booleano(v);
  } else if constexpr (std::is_integral_v<T>) {
    w.inteiro(static_cast<int64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    w.numero(static_cast<double>(v));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    w.texto(std::string_view(v));
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    w.nulo();
  } else if constexpr (std::is_same_v<T, JSONBruto>) {
    if (v.vazio())
      w.nulo();
    else
      w.bruto(v.texto());
  } else if constexpr (ehAnulavel<T>::value || ehOptional<T>::value) {
    if (v)
      escreverJSON(w, *v);
    else
      w.nulo();
  } else if constexpr (ehOmitido<T>::value) {
    escreverJSON(w, static_cast<const typename T::Conteudo&>(v));
  } else if constexpr (ehListaOuNulo<T>::value) {
    if (!v.presente && v.empty()) {
      w.nulo();
      return;
    }
    w.abrirLista();
    for (const auto& e : v) escreverJSON(w, e);
    w.fecharLista();
  } else if constexpr (ehVetor<T>::value) {
    w.abrirLista();
    for (const auto& e : v) escreverJSON(w, e);
    w.fecharLista();
  } else if constexpr (ehMapa<T>::value) {
    w.abrirObjeto();
    for (const auto& [k, e] : v) {
      w.chave(k);
      escreverJSON(w, e);
    }
    w.fecharObjeto();
  } else if constexpr (std::is_same_v<T, ObjetoJSON>) {
    w.abrirObjeto();
    for (const auto& [k, e] : v.membros) {
      w.chave(k);
      std::visit([&](const auto& x) { escreverJSON(w, x); }, e);
    }
    w.fecharObjeto();
  } else {
    static_assert(sizeof(T) == 0, "tipo sem forma JSON");
  }
}

// `v` as JSON text, or the writer's failure (a NaN, an invalid verbatim value).
template <class T>
Resultado<std::string> paraJSON(const T& v, OpcoesDeEscrita opcoes = {}) {
  EscritorJSON w(opcoes);
  escreverJSON(w, v);
  return std::move(w).concluir();
}

}  // namespace tarv
