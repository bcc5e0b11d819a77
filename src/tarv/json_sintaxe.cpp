#include "tarv/json_sintaxe.h"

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

std::size_t fimDoTexto(std::string_view t, std::size_t pos, ErroDeSintaxe& erro) {
  std::size_t p = pos + 1;
  while (p < t.size()) {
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
