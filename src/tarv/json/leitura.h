// Decoding JSON into records (see tarv/registros/registro.h for how a record declares its fields).
//
//   TRY(projeto, decodificarJSON<Project>(corpo));
//   TRY(lista, decodificarJSON<std::vector<Organization>>(corpo));
//
// The whole document must be JSON: values under keys the record does not list are validated
// too, and only white space may follow the value. Keys the record does not list are otherwise
// ignored; a repeated key keeps its last value; a value of the wrong type (a string for an
// integer, 1.5 or 1e2 for an integer, an integer beyond 64 bits) fails. A failure carries a
// short reason ("items[2].revision: esperava um inteiro, veio texto") that callers wrap.
//
// The definitions live in tarv/json/leitura_impl.h, which pulls in the JSON parser. The records
// of the platform API are instantiated once in their own .cpp files, so their users need only
// this header; to decode a type of your own, include tarv/json/leitura_impl.h in the .cpp that
// calls `decodificarJSON` (or instantiate it there with TARV_JSON_REGISTRO).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "tarv/erro.h"

namespace tarv {

// Bytes that the parser may read past the end of its input.
inline constexpr std::size_t PreenchimentoJSON = 64;

// Keeps the parser's buffers from one document to the next; decoding many documents through
// one `LeitorJSON` avoids allocating them every time.
class LeitorJSON {
 public:
  LeitorJSON();
  ~LeitorJSON();
  LeitorJSON(LeitorJSON&&) noexcept;
  LeitorJSON& operator=(LeitorJSON&&) noexcept;

  // Decodes from a copy of `texto`.
  template <class T>
  Resultado<T> decodificar(std::string_view texto);

  // Decodes `texto` in place: at least PreenchimentoJSON readable bytes must follow its end in
  // memory (a std::string with that much spare capacity, for example).
  template <class T>
  Resultado<T> decodificarPreenchido(std::string_view texto);

  struct Estado;

 private:
  std::unique_ptr<Estado> estado_;
};

// Decodes one document into a T with a parser of its own.
template <class T>
Resultado<T> decodificarJSON(std::string_view texto);

namespace json {

// Whether `texto` is valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool utf8Valido(std::string_view texto);

}  // namespace json

}  // namespace tarv
