// Routing on the request target exactly as the client sent it: the path is cut into segments
// first and each segment is decoded afterwards, so an identifier holding an escaped "/" stays
// one segment (the HTTP library's own routing decodes first and would split it).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

// The path of a raw target (before "?"), cut at "/" and decoded segment by segment. Empty
// segments are kept, so "/a//b" never matches a route of two segments. nullopt for a path that
// does not begin with "/" or holds a broken escape.
std::optional<std::vector<std::string>> segmentosDoAlvo(std::string_view alvo);

// The path part of a raw target, without the query.
std::string_view caminhoDoAlvo(std::string_view alvo);

// Decodes %XX escapes (and nothing else: "+" stays "+"); nullopt on a broken escape.
std::optional<std::string> decodificarSegmento(std::string_view s);

// Form and query decoding: "+" is a space, then %XX escapes.
std::string decodificarFormulario(std::string_view s);

// The pairs of an application/x-www-form-urlencoded body or query, in order.
std::vector<std::pair<std::string, std::string>> lerFormulario(std::string_view corpo);

// A route pattern: literal segments, and "{}" for an identifier.
class Molde {
 public:
  explicit Molde(std::string_view padrao);
  // The identifiers, in order, when `segmentos` fits the pattern.
  std::optional<std::vector<std::string>> casar(const std::vector<std::string>& segmentos) const;

 private:
  std::vector<std::string> partes_;
};

}  // namespace plataforma
