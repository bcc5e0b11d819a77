// The platform speaks JSON through the client's own writer and reader, so that what it sends
// is exactly what our records write and what it accepts is what they read.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "registros.h"
#include "tarv/json/leitura.h"
#include "tarv/registros/registro.h"

namespace plataforma {

// Compact JSON, as a server sends it.
template <class T>
std::string emJSON(const T& v) {
  auto r = tarv::paraJSON(v, {.indentar = false, .escaparHTML = false});
  // Only a NaN or a broken verbatim value fails, and the platform makes neither.
  return r ? std::move(*r) : std::string("null");
}

template <class T>
std::expected<T, std::string> deJSON(std::string_view texto) {
  auto r = tarv::decodificarJSON<T>(texto);
  if (!r) return std::unexpected(r.error().mensagem());
  return std::move(*r);
}

}  // namespace plataforma
