// Definitions of the decoders declared in tarv/json/leitura.h, on simdjson's on-demand API
// (error codes only). Include this only in .cpp files that instantiate decoders.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarv/json/leitura.h"
#include "tarv/json/sintaxe.h"
#include "tarv/registros/registro.h"

namespace tarv {

static_assert(PreenchimentoJSON >= simdjson::SIMDJSON_PADDING);

struct LeitorJSON::Estado {
  simdjson::ondemand::parser parser;
  // A padded copy of the input, reused between documents.
  std::unique_ptr<char[]> copia;
  std::size_t capacidade = 0;
};

namespace json::detalhe {

namespace od = simdjson::ondemand;

// The state of one decoding: the input and the first failure, with where it happened.
struct Leitura {
  std::string_view documento;
  std::string motivo;
  // Where, innermost first: keys, and item positions as "[n]".
  std::vector<std::string> caminho;
  // The failure came from the parser (bad JSON), not from a value of the wrong type.
  bool sintaxe = false;

  bool falhaDeTipo(std::string m) {
    motivo = std::move(m);
    return false;
  }
  bool falhaDoParser(simdjson::error_code e);
  void dentroDaChave(std::string_view k) { caminho.emplace_back(k); }
  void dentroDoItem(std::size_t i) {
    std::string s(1, '[');
    s += std::to_string(i);
    s += ']';
    caminho.push_back(std::move(s));
  }
};

const char* nomeDoTipo(od::json_type t);
bool esperava(Leitura& l, const char* esperado, od::json_type veio);
// Explains why an integer token did not fit.
bool inteiroRecusado(Leitura& l, std::string_view token, simdjson::error_code e);
// Validates the value that starts at `inicio` and gives its text, or fails.
bool capturarValor(Leitura& l, const char* inicio, std::string_view& texto);
// The whole decoding failure as an error.
Erro erroDeDecodificacao(const Leitura& l);

template <class T>
bool lerValor(od::value& v, T& destino, Leitura& l);

// Whether `n` bytes at `p` hold a backslash, eight at a time.
inline bool temBarra(const char* p, std::size_t n) {
  constexpr uint64_t uns = 0x0101010101010101ull, altos = 0x8080808080808080ull;
  constexpr uint64_t barras = uns * static_cast<unsigned char>('\\');
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    x ^= barras;
    if ((x - uns) & ~x & altos) return true;
  }
  for (; i < n; ++i)
    if (p[i] == '\\') return true;
  return false;
}

// Most strings carry no escape: when this one is a string without escapes, copies its bytes
// straight from the input (already checked for UTF-8 and control characters) and says so.
[[gnu::always_inline]] inline bool textoSemEscapes(od::value& v, std::string& d) {
  std::string_view bruto = v.raw_json_token();
  if (bruto.empty() || bruto.front() != '"') return false;
  std::size_t fim = bruto.find_last_of('"');
  if (fim == std::string_view::npos || fim == 0 || temBarra(bruto.data() + 1, fim - 1))
    return false;
  d.assign(bruto.data() + 1, fim - 1);
  return true;
}

// Text first, without asking for the type: it is most of what records hold.
template <class T>
[[gnu::always_inline]] inline bool textoRapido(od::value& v, T& d) {
  if constexpr (std::is_same_v<T, std::string>) {
    return textoSemEscapes(v, d);
  } else if constexpr (tarv::detalhe::ehOptional<T>::value || tarv::detalhe::ehAnulavel<T>::value) {
    if constexpr (std::is_same_v<typename T::value_type, std::string>) {
      if (textoSemEscapes(v, d.emplace())) return true;
      d.reset();
    }
  }
  return false;
}

template <class T>
inline constexpr std::size_t numeroDeCampos =
    std::tuple_size_v<std::remove_cvref_t<decltype(T::campos)>>;

template <class T, std::size_t... I>
constexpr auto chavesDe(std::index_sequence<I...>) {
  return std::array<std::string_view, sizeof...(I)>{std::get<I>(T::campos).chave...};
}
template <class T>
inline constexpr auto chaves = chavesDe<T>(std::make_index_sequence<numeroDeCampos<T>>{});

template <class T, std::size_t I>
bool lerCampo(T& r, od::value& v, Leitura& l) {
  auto& membro = r.*(std::get<I>(T::campos).membro);
  // A repeated key replaces the whole nested record, not just the keys it repeats.
  if constexpr (Registro<std::remove_cvref_t<decltype(membro)>>) membro = {};
  if (textoRapido(v, membro)) return true;
  return lerValor(v, membro, l);
}
template <class T, std::size_t... I>
constexpr auto leitoresDe(std::index_sequence<I...>) {
  using Leitor = bool (*)(T&, od::value&, Leitura&);
  return std::array<Leitor, sizeof...(I)>{&lerCampo<T, I>...};
}
template <class T>
inline constexpr auto leitores = leitoresDe<T>(std::make_index_sequence<numeroDeCampos<T>>{});

// The declared field whose key is `chave`, trying from `dica` on (the API sends keys in the
// declared order, so the next one usually matches at once); N when none.
template <class T>
std::size_t indiceDaChave(std::string_view chave, std::size_t dica) {
  constexpr std::size_t n = numeroDeCampos<T>;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = dica + k < n ? dica + k : dica + k - n;
    if (chaves<T>[i] == chave) return i;
  }
  return n;
}

// Same, on a key as it stands in the input (after its opening quote, before any unescaping).
// The input is padded, so comparing a few bytes past a short key stays inside the buffer.
template <class T>
std::size_t indiceDaChaveBruta(const char* bruta, std::size_t dica) {
  constexpr std::size_t n = numeroDeCampos<T>;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = dica + k < n ? dica + k : dica + k - n;
    std::string_view c = chaves<T>[i];
    if (bruta[c.size()] == '"' && std::memcmp(bruta, c.data(), c.size()) == 0) return i;
  }
  return n;
}

// Fills `r`, which comes fresh (or reset by the caller).
template <class T>
bool lerRegistro(od::value& v, T& r, Leitura& l) {
  od::object o;
  if (auto e = v.get_object().get(o)) return l.falhaDoParser(e);
  constexpr std::size_t n = numeroDeCampos<T>;
  std::size_t dica = 0;
  for (auto res : o) {
    od::field f;
    if (auto e = std::move(res).get(f)) return l.falhaDoParser(e);
    std::size_t i = indiceDaChaveBruta<T>(f.key().raw(), dica);
    if (i == n) {
      // Perhaps the key is written with escapes.
      std::string_view chave;
      if (auto e = f.unescaped_key().get(chave)) return l.falhaDoParser(e);
      i = indiceDaChave<T>(chave, dica);
    }
    // A value no field reads is stepped over by the parser; the scanner checks it with the
    // whole document at the end.
    if (i == n) continue;
    if (!leitores<T>[i](r, f.value(), l)) {
      l.dentroDaChave(chaves<T>[i]);
      return false;
    }
    dica = i + 1 < n ? i + 1 : 0;
  }
  return true;
}

template <class V>
bool lerLista(od::value& v, std::vector<V>& lista, Leitura& l) {
  od::array a;
  if (auto e = v.get_array().get(a)) return l.falhaDoParser(e);
  lista.clear();
  // Counting first (a quick pass over the structure) spares moving big records as the list
  // grows.
  std::size_t n = 0;
  if (auto e = a.count_elements().get(n)) return l.falhaDoParser(e);
  lista.reserve(n);
  for (auto res : a) {
    od::value item;
    if (auto e = std::move(res).get(item)) return l.falhaDoParser(e);
    if (!lerValor(item, lista.emplace_back(), l)) {
      l.dentroDoItem(lista.size() - 1);
      return false;
    }
  }
  return true;
}

template <class V>
bool lerMapa(od::value& v, std::map<std::string, V>& mapa, Leitura& l) {
  od::object o;
  if (auto e = v.get_object().get(o)) return l.falhaDoParser(e);
  mapa.clear();
  for (auto res : o) {
    od::field f;
    if (auto e = std::move(res).get(f)) return l.falhaDoParser(e);
    std::string_view chave;
    if (auto e = f.unescaped_key().get(chave)) return l.falhaDoParser(e);
    V& item = mapa[std::string(chave)];
    item = V{};
    if (!lerValor(f.value(), item, l)) {
      l.dentroDaChave(chave);
      return false;
    }
  }
  return true;
}

// A value known not to be null, of JSON type `t`.
template <class T>
bool lerPresente(od::value& v, od::json_type t, T& d, Leitura& l) {
  using namespace tarv::detalhe;
  if constexpr (Registro<T>) {
    if (t != od::json_type::object) return esperava(l, "um objeto", t);
    return lerRegistro(v, d, l);
  } else if constexpr (ComCodecDeTexto<T>) {
    std::string texto;
    if (!lerPresente(v, t, texto, l)) return false;
    if (!CodecDeTexto<T>::ler(texto, d)) return l.falhaDeTipo("valor inválido: " + texto);
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (t != od::json_type::boolean) return esperava(l, "um booleano", t);
    if (auto e = v.get_bool().get(d)) return l.falhaDoParser(e);
    return true;
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (t != od::json_type::number) return esperava(l, "um inteiro", t);
    if (auto e = v.get_int64().get(d)) return inteiroRecusado(l, v.raw_json_token(), e);
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (t != od::json_type::number) return esperava(l, "um número", t);
    if (auto e = v.get_double().get(d)) return l.falhaDoParser(e);
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (t != od::json_type::string) return esperava(l, "um texto", t);
    if (textoSemEscapes(v, d)) return true;
    std::string_view s;
    if (auto e = v.get_string().get(s)) return l.falhaDoParser(e);
    d.assign(s);
    return true;
  } else if constexpr (std::is_same_v<T, JSONBruto>) {
    std::string_view texto;
    if (!capturarValor(l, v.raw_json_token().data(), texto)) return false;
    d = JSONBruto(std::string(texto));
    return true;
  } else if constexpr (ehAnulavel<T>::value || ehOptional<T>::value) {
    return lerPresente(v, t, d.emplace(), l);
  } else if constexpr (ehOmitido<T>::value) {
    return lerPresente(v, t, static_cast<typename T::Conteudo&>(d), l);
  } else if constexpr (ehListaOuNulo<T>::value || ehVetor<T>::value) {
    if (t != od::json_type::array) return esperava(l, "uma lista", t);
    if constexpr (ehListaOuNulo<T>::value) {
      d.presente = true;
      return lerLista(v, static_cast<std::vector<typename T::value_type>&>(d), l);
    } else {
      return lerLista(v, d, l);
    }
  } else if constexpr (ehMapa<T>::value) {
    if (t != od::json_type::object) return esperava(l, "um objeto", t);
    return lerMapa(v, d, l);
  } else {
    static_assert(sizeof(T) == 0, "tipo sem leitura JSON");
  }
}

template <class T>
bool lerValor(od::value& v, T& d, Leitura& l) {
  if (textoRapido(v, d)) return true;
  od::json_type t;
  if (auto e = v.type().get(t)) return l.falhaDoParser(e);
  // A null leaves the member empty (absent, for the optional rules); a verbatim value keeps it.
  if constexpr (!std::is_same_v<T, JSONBruto>) {
    if (t == od::json_type::null) {
      bool nulo = false;
      if (auto e = v.is_null().get(nulo)) return l.falhaDoParser(e);
      if (!nulo) return l.falhaDoParser(simdjson::N_ATOM_ERROR);
      d = T{};
      return true;
    }
  }
  return lerPresente(v, t, d, l);
}

// Decodes the document in `texto`, whose buffer has SIMDJSON_PADDING bytes past its end.
template <class T>
Resultado<T> decodificarPreenchido(od::parser& parser, std::string_view texto) {
  Leitura l;
  l.documento = texto;
  T resultado{};
  auto concluir = [&](bool ok) -> Resultado<T> {
    if (!ok) return falha(erroDeDecodificacao(l));
    return std::move(resultado);
  };
  if constexpr (std::is_same_v<T, JSONBruto>) {
    // The scanner alone reads a verbatim document.
    (void)parser;
    std::size_t inicio = json::detalhe::pularEspacos(texto, 0);
    if (!capturarValor(l, texto.data() + inicio, texto)) return concluir(false);
    std::size_t fim = json::detalhe::pularEspacos(l.documento, inicio + texto.size());
    if (fim < l.documento.size()) return concluir(l.falhaDoParser(simdjson::TRAILING_CONTENT));
    resultado = JSONBruto(std::string(texto));
    return concluir(true);
  } else {
    od::document doc;
    if (auto e =
            parser.iterate(texto.data(), texto.size(), texto.size() + simdjson::SIMDJSON_PADDING)
                .get(doc))
      return concluir(l.falhaDoParser(e));
    od::json_type t;
    if (auto e = doc.type().get(t)) return concluir(l.falhaDoParser(e));
    if (t == od::json_type::null) {
      // A null document leaves the value empty; the parser does not step past a scalar root,
      // so the scanner checks it and what follows.
      json::ErroDeSintaxe erro;
      return concluir(json::validarDocumento(texto, erro) ||
                      l.falhaDoParser(simdjson::N_ATOM_ERROR));
    }
    if (t != od::json_type::object && t != od::json_type::array) {
      return concluir(esperava(l, Registro<T> ? "um objeto" : "uma lista ou um objeto", t));
    } else {
      od::value raiz;
      if (auto e = doc.get_value().get(raiz)) return concluir(l.falhaDoParser(e));
      if (!lerValor(raiz, resultado, l)) return concluir(false);
    }
    // Only white space may follow the value.
    const char* resto = nullptr;
    if (doc.current_location().get(resto) != simdjson::OUT_OF_BOUNDS)
      return concluir(l.falhaDoParser(simdjson::TRAILING_CONTENT));
    // The parser steps over what it is not asked for by nesting depth alone, so ["a":"b"}]
    // would pass; the scanner checks the whole document (about a tenth of the decoding time).
    json::ErroDeSintaxe erro;
    return concluir(json::validarDocumento(texto, erro));
  }
}

}  // namespace json::detalhe

template <class T>
Resultado<T> LeitorJSON::decodificarPreenchido(std::string_view texto) {
  return json::detalhe::decodificarPreenchido<T>(estado_->parser, texto);
}

template <class T>
Resultado<T> LeitorJSON::decodificar(std::string_view texto) {
  Estado& e = *estado_;
  std::size_t precisa = texto.size() + PreenchimentoJSON;
  if (e.capacidade < precisa) {
    e.copia = std::make_unique_for_overwrite<char[]>(precisa);
    e.capacidade = precisa;
  }
  std::memcpy(e.copia.get(), texto.data(), texto.size());
  std::memset(e.copia.get() + texto.size(), 0, PreenchimentoJSON);
  return decodificarPreenchido<T>(std::string_view(e.copia.get(), texto.size()));
}

template <class T>
Resultado<T> decodificarJSON(std::string_view texto) {
  LeitorJSON leitor;
  return leitor.decodificar<T>(texto);
}

}  // namespace tarv

// Instantiates the decoders of one type in the including .cpp.
#define TARV_JSON_DECODIFICAVEL(...)                                                            \
  template ::tarv::Resultado<__VA_ARGS__> tarv::decodificarJSON<__VA_ARGS__>(std::string_view); \
  template ::tarv::Resultado<__VA_ARGS__> tarv::LeitorJSON::decodificar<__VA_ARGS__>(           \
      std::string_view);                                                                        \
  template ::tarv::Resultado<__VA_ARGS__> tarv::LeitorJSON::decodificarPreenchido<__VA_ARGS__>( \
      std::string_view)

// Instantiates the decoders of a record, of a list of it and of a list-or-null of it.
#define TARV_JSON_REGISTRO(T)              \
  TARV_JSON_DECODIFICAVEL(T);              \
  TARV_JSON_DECODIFICAVEL(std::vector<T>); \
  TARV_JSON_DECODIFICAVEL(::tarv::ListaOuNulo<T>)
