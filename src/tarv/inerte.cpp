#include "tarv/inerte.h"

namespace tarv {

Runa decodificar(std::string_view s, std::size_t pos) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c0 = b(pos);
  if (c0 < 0x80) return {c0, 1};
  const Runa invalida{0xFFFD, 1};
  std::size_t n;
  char32_t v;
  char32_t minimo;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    n = 2, v = c0 & 0x1F, minimo = 0x80;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    n = 3, v = c0 & 0x0F, minimo = 0x800;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    n = 4, v = c0 & 0x07, minimo = 0x10000;
  } else {
    return invalida;
  }
  if (pos + n > s.size()) return invalida;
  for (std::size_t i = 1; i < n; ++i) {
    const unsigned char c = b(pos + i);
    if ((c & 0xC0) != 0x80) return invalida;
    v = (v << 6) | (c & 0x3F);
  }
  if (v < minimo || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return invalida;
  return {v, n};
}

namespace {
// Bytes that plain ASCII printing passes as they are.
bool passaDireto(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
}

// ESC as ^[, DEL as ^?; a C1 code point as its 7-bit form, ESC and the character 0x40 below it.
void acrescentarCircunflexo(std::string& out, char32_t c) {
  out += '^';
  if (c >= 0x80) {
    out += '[';
    out += static_cast<char>(c - 0x40);
    return;
  }
  out += static_cast<char>(c ^ 0x40);
}
}  // namespace

std::string inerte(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && passaDireto(static_cast<unsigned char>(s[i]))) ++i;
  if (i == s.size()) return std::string(s);
  std::string out(s.substr(0, i));
  out.reserve(s.size() + 8);
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (passaDireto(b)) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const Runa r = decodificar(s, i);
    if (r.valor < 0x20 || r.valor == 0x7F || (r.valor >= 0x80 && r.valor <= 0x9F))
      acrescentarCircunflexo(out, r.valor);
    else if (r.valor == 0xFFFD && r.tamanho == 1)
      out += "\xEF\xBF\xBD";  // U+FFFD
    else
      out.append(s.substr(i, r.tamanho));
    i += r.tamanho;
  }
  return out;
}

}  // namespace tarv
