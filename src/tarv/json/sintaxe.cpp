#include "tarv/json/sintaxe.h"

#include <bit>
#include <cstring>

#include "tarv/texto_ascii.h"

namespace tarv::json {
namespace detalhe {

bool falhar(ErroDeSintaxe& erro, std::size_t pos, std::string motivo) {
  erro.posicao = pos;
  erro.motivo = std::move(motivo);
  return false;
}

std::string descreverCaractere(std::string_view t, std::size_t pos) {
  if (pos >= t.size()) return "o fim do texto";
  unsigned char c = static_cast<unsigned char>(t[pos]);
  if (c >= 0x20 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
  return "o byte 0x" + byteEmHex(c);
}

namespace {

// Skips, eight bytes at a time, the plain bytes of a string from `pos`: gives the position of
// the first quote, backslash or control character, or one fewer than eight bytes before the
// end (those are left to the caller).
[[gnu::always_inline]] inline std::size_t pularTextoComum(std::string_view t, std::size_t pos) {
  if constexpr (std::endian::native != std::endian::little) return pos;
  constexpr uint64_t uns = 0x0101010101010101ull, altos = 0x8080808080808080ull;
  constexpr uint64_t aspas = uns * '"', barras = uns * '\\', espaco = uns * 0x20;
  for (; pos + 8 <= t.size(); pos += 8) {
    uint64_t x;
    std::memcpy(&x, t.data() + pos, 8);
    // Each term sets a byte's high bit when that byte is a quote, a backslash or below the
    // space; a borrow may set more bits above, never below, so the lowest one is exact.
    const uint64_t q = x ^ aspas, b = x ^ barras;
    const uint64_t achados = (((q - uns) & ~q) | ((b - uns) & ~b) | ((x - espaco) & ~x)) & altos;
    if (achados) return pos + static_cast<std::size_t>(std::countr_zero(achados)) / 8;
  }
  return pos;
}

}  // namespace

std::size_t fimDoTexto(std::string_view t, std::size_t pos, ErroDeSintaxe& erro) {
  std::size_t p = pos + 1;
  while (p < t.size()) {
    p = pularTextoComum(t, p);
    if (p >= t.size()) break;
    unsigned char c = static_cast<unsigned char>(t[p]);
    if (c == '"') return p + 1;
    if (c < 0x20) {
      falhar(erro, p, "caractere de controle dentro de um texto");
      return std::string_view::npos;
    }
    if (c != '\\') {
      ++p;
      continue;
    }
    if (p + 1 >= t.size()) break;
    char e = t[p + 1];
    if (e == 'u') {
      for (std::size_t i = 2; i < 6; ++i) {
        if (p + i >= t.size()) {
          falhar(erro, t.size(), "fim inesperado do JSON");
          return std::string_view::npos;
        }
        if (valorHex(t[p + i]) < 0) {
          falhar(erro, p, "escape \\u sem quatro dígitos hexadecimais");
          return std::string_view::npos;
        }
      }
      p += 6;
      continue;
    }
    if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
        e != 't') {
      falhar(erro, p, "escape inválido dentro de um texto");
      return std::string_view::npos;
    }
    p += 2;
  }
  falhar(erro, t.size(), "fim inesperado do JSON");
  return std::string_view::npos;
}

std::size_t fimDoNumero(std::string_view t, std::size_t pos, ErroDeSintaxe& erro) {
  std::size_t p = pos;
  auto ruim = [&] {
    falhar(erro, pos, "número malformado");
    return std::string_view::npos;
  };
  if (t[p] == '-') ++p;
  if (p >= t.size() || !ehDigitoASCII(t[p])) return ruim();
  if (t[p] == '0') {
    ++p;
  } else {
    while (p < t.size() && ehDigitoASCII(t[p])) ++p;
  }
  if (p < t.size() && t[p] == '.') {
    ++p;
    if (p >= t.size() || !ehDigitoASCII(t[p])) return ruim();
    while (p < t.size() && ehDigitoASCII(t[p])) ++p;
  }
  if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
    ++p;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
    if (p >= t.size() || !ehDigitoASCII(t[p])) return ruim();
    while (p < t.size() && ehDigitoASCII(t[p])) ++p;
  }
  // A number runs into the next delimiter; anything glued to it ("1.2.3", "01") is malformed.
  if (p < t.size()) {
    char c = t[p];
    if (!ehEspacoJSON(c) && c != ',' && c != ']' && c != '}') return ruim();
  }
  return p;
}

std::size_t fimDoLiteral(std::string_view t, std::size_t pos, ErroDeSintaxe& erro) {
  for (std::string_view lit : {"true", "false", "null"}) {
    if (t.substr(pos, lit.size()) != lit) continue;
    std::size_t p = pos + lit.size();
    if (p < t.size()) {
      char c = t[p];
      if (!ehEspacoJSON(c) && c != ',' && c != ']' && c != '}') break;
    }
    return p;
  }
  falhar(erro, pos, "literal inválido");
  return std::string_view::npos;
}

}  // namespace detalhe

bool validarValor(std::string_view texto, std::size_t& pos, ErroDeSintaxe& erro) {
  VisitanteNulo v;
  return percorrerValor(texto, pos, v, erro);
}

bool validarDocumento(std::string_view texto, ErroDeSintaxe& erro) {
  std::size_t pos = 0;
  if (!validarValor(texto, pos, erro)) return false;
  pos = detalhe::pularEspacos(texto, pos);
  if (pos < texto.size())
    return detalhe::falhar(erro, pos,
                           detalhe::descreverCaractere(texto, pos) + " depois do valor JSON");
  return true;
}

}  // namespace tarv::json
