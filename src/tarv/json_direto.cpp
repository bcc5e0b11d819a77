#include "tarv/json_direto.h"

#include <charconv>
#include <cstring>

namespace tarv::json::direto {

namespace {

// Whether 8 bytes from `p` are all ASCII.
bool oitoAscii(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return (x & 0x8080808080808080ull) == 0;
}

bool continuacao(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

int valorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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

}  // namespace

bool utf8Valido(std::string_view texto) {
  const auto* s = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && oitoAscii(texto.data() + i)) {
      i += 8;
      continue;
    }
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t tamanho;
    uint32_t ponto;
    if (c >= 0xC2 && c <= 0xDF) {
      tamanho = 2;
      ponto = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      tamanho = 3;
      ponto = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      tamanho = 4;
      ponto = c & 0x07;
    } else {
      return false;  // a continuation byte first, an overlong lead (C0, C1) or past F4
    }
    if (i + tamanho > n) return false;
    for (std::size_t k = 1; k < tamanho; ++k) {
      if (!continuacao(s[i + k])) return false;
      ponto = (ponto << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((tamanho == 3 && ponto < 0x800) || (tamanho == 4 && ponto < 0x10000) ||
        (ponto >= 0xD800 && ponto <= 0xDFFF) || ponto > 0x10FFFF)
      return false;
    i += tamanho;
  }
  return true;
}

bool lerTexto(Cursor& c, std::string& d) {
  if (c.atual() != '"') return false;
  ErroDeSintaxe erro;
  const std::size_t fim = detalhe::fimDoTexto(c.t, c.p, erro);
  if (fim == std::string_view::npos) return false;
  const std::string_view dentro = c.t.substr(c.p + 1, fim - c.p - 2);
  if (dentro.find('\\') == std::string_view::npos) {
    d.assign(dentro);
  } else if (!desfazerEscapes(dentro, d)) {
    return false;
  }
  c.p = fim;
  return true;
}

bool lerInteiro(Cursor& c, int64_t& d) {
  const char primeiro = c.atual();
  if (primeiro != '-' && (primeiro < '0' || primeiro > '9')) return false;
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
  const char primeiro = c.atual();
  if (primeiro != 't' && primeiro != 'f') return false;
  ErroDeSintaxe erro;
  const std::size_t fim = detalhe::fimDoLiteral(c.t, c.p, erro);
  if (fim == std::string_view::npos) return false;
  d = primeiro == 't';
  c.p = fim;
  return true;
}

bool lerNulo(Cursor& c) {
  if (c.atual() != 'n') return false;
  ErroDeSintaxe erro;
  const std::size_t fim = detalhe::fimDoLiteral(c.t, c.p, erro);
  if (fim == std::string_view::npos) return false;
  c.p = fim;
  return true;
}

bool pularValor(Cursor& c) {
  ErroDeSintaxe erro;
  return validarValor(c.t, c.p, erro);
}

bool lerChave(Cursor& c, std::string_view& chave) {
  if (c.atual() != '"') return false;
  ErroDeSintaxe erro;
  const std::size_t fim = detalhe::fimDoTexto(c.t, c.p, erro);
  if (fim == std::string_view::npos) return false;
  chave = c.t.substr(c.p + 1, fim - c.p - 2);
  if (chave.find('\\') != std::string_view::npos) return false;
  c.p = fim;
  if (c.atual() != ':') return false;
  ++c.p;
  return true;
}

}  // namespace tarv::json::direto
