#include "tarv/json_direto.h"

#include <charconv>
#include <cstring>

#include "tarv/inerte.h"
#include "tarv/texto_ascii.h"

namespace tarv::json::direto {

namespace {

// Whether 8 bytes from `p` are all ASCII.
bool oitoAscii(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return (x & 0x8080808080808080ull) == 0;
}

// Undoes the escapes of `dentro`, which the scanner has checked, into `d`. A \u of a surrogate
// (half of a pair, or alone) is left to the library.
bool desfazerEscapes(std::string_view dentro, std::string& d) {
  d.clear();
  std::size_t i = 0;
  while (i < dentro.size()) {
    const std::size_t barra = dentro.find('\\', i);
    d.append(dentro.substr(i, barra - i));
    if (barra == std::string_view::npos) return true;
    const char e = dentro[barra + 1];
    i = barra + 2;
    switch (e) {
      case 'b':
        d += '\b';
        continue;
      case 'f':
        d += '\f';
        continue;
      case 'n':
        d += '\n';
        continue;
      case 'r':
        d += '\r';
        continue;
      case 't':
        d += '\t';
        continue;
      case 'u':
        break;
      default:
        d += e;
        continue;  // '"', '\\' or '/'
    }
    uint32_t ponto = 0;
    for (std::size_t k = 0; k < 4; ++k) ponto = ponto << 4 | valorHex(dentro[i + k]);
    i += 4;
    if (ponto >= 0xD800 && ponto <= 0xDFFF) return false;
    if (ponto < 0x80) {
      d += static_cast<char>(ponto);
    } else if (ponto < 0x800) {
      d += static_cast<char>(0xC0 | ponto >> 6);
      d += static_cast<char>(0x80 | (ponto & 0x3F));
    } else {
      d += static_cast<char>(0xE0 | ponto >> 12);
      d += static_cast<char>(0x80 | (ponto >> 6 & 0x3F));
      d += static_cast<char>(0x80 | (ponto & 0x3F));
    }
  }
  return true;
}

// The string token at the cursor, without its quotes; the cursor steps past it.
bool textoEntreAspas(Cursor& c, std::string_view& dentro) {
  if (c.atual() != '"') return false;
  ErroDeSintaxe erro;
  const std::size_t fim = detalhe::fimDoTexto(c.t, c.p, erro);
  if (fim == std::string_view::npos) return false;
  dentro = c.t.substr(c.p + 1, fim - c.p - 2);
  c.p = fim;
  return true;
}

// The literal at the cursor (true, false or null), which must start with `primeiro`.
bool literal(Cursor& c, char primeiro) {
  if (c.atual() != primeiro) return false;
  ErroDeSintaxe erro;
  const std::size_t fim = detalhe::fimDoLiteral(c.t, c.p, erro);
  if (fim == std::string_view::npos) return false;
  c.p = fim;
  return true;
}

}  // namespace

bool utf8Valido(std::string_view texto) {
  std::size_t i = 0;
  while (i < texto.size()) {
    if (i + 8 <= texto.size() && oitoAscii(texto.data() + i)) {
      i += 8;
      continue;
    }
    // A byte past ASCII that starts no valid sequence decodes alone, as U+FFFD.
    const Runa r = tarv::decodificar(texto, i);
    if (r.tamanho == 1 && static_cast<unsigned char>(texto[i]) >= 0x80) return false;
    i += r.tamanho;
  }
  return true;
}

bool lerTexto(Cursor& c, std::string& d) {
  std::string_view dentro;
  if (!textoEntreAspas(c, dentro)) return false;
  if (dentro.find('\\') == std::string_view::npos) {
    d.assign(dentro);
    return true;
  }
  return desfazerEscapes(dentro, d);
}

bool lerInteiro(Cursor& c, int64_t& d) {
  const char primeiro = c.atual();
  if (primeiro != '-' && !ehDigitoASCII(primeiro)) return false;
  ErroDeSintaxe erro;
  const std::size_t fim = detalhe::fimDoNumero(c.t, c.p, erro);
  if (fim == std::string_view::npos) return false;
  // A fraction or an exponent is not an integer; beyond 64 bits is not one either.
  const char* inicio = c.t.data() + c.p;
  const char* final = c.t.data() + fim;
  auto [onde, ec] = std::from_chars(inicio, final, d);
  if (ec != std::errc{} || onde != final) return false;
  c.p = fim;
  return true;
}

bool lerBooleano(Cursor& c, bool& d) {
  if (literal(c, 't')) {
    d = true;
    return true;
  }
  d = false;
  return literal(c, 'f');
}

bool lerNulo(Cursor& c) {
  return literal(c, 'n');
}

bool pularValor(Cursor& c) {
  ErroDeSintaxe erro;
  return validarValor(c.t, c.p, erro);
}

bool lerChave(Cursor& c, std::string_view& chave) {
  if (!textoEntreAspas(c, chave) || chave.find('\\') != std::string_view::npos) return false;
  if (c.atual() != ':') return false;
  ++c.p;
  return true;
}

}  // namespace tarv::json::direto
