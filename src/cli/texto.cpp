#include "cli/texto.h"

#include <cstdio>

namespace tarv::cli {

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

bool ehEspacoUnicode(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view apararEspacosUnicode(std::string_view s) {
  std::size_t ini = 0;
  while (ini < s.size()) {
    const Runa r = decodificar(s, ini);
    if (r.tamanho == 1 && r.valor == 0xFFFD) break;
    if (!ehEspacoUnicode(r.valor)) break;
    ini += r.tamanho;
  }
  std::size_t fim = s.size();
  while (fim > ini) {
    // Step back to the start of the last code point.
    std::size_t k = fim - 1;
    while (k > ini && fim - k < 4 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    const Runa r = decodificar(s, k);
    if (k + r.tamanho != fim || !ehEspacoUnicode(r.valor)) break;
    fim = k;
  }
  return s.substr(ini, fim - ini);
}

bool vazioOuEspacos(std::string_view s) {
  return apararEspacosUnicode(s).empty();
}

std::size_t contarCaracteres(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += decodificar(s, i).tamanho) ++n;
  return n;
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

namespace {
// Code points the %q verb prints as escapes although they decode fine.
bool imprimivel(char32_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  if (c >= 0x80 && c <= 0xA0) return false;
  if (c == 0xAD) return false;
  if (c >= 0x2000 && c <= 0x200F) return false;
  if (c >= 0x2028 && c <= 0x202F) return false;
  if (c >= 0x205F && c <= 0x206F) return false;
  if (c == 0x3000 || c == 0xFEFF || c == 0xFFFD) return c == 0xFFFD;
  if (c >= 0xE000 && c <= 0xF8FF) return false;
  return true;
}

void escaparRuna(std::string& out, char32_t c) {
  char buf[16];
  if (c < 0x10000)
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
  else
    std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(c));
  out += buf;
}
}  // namespace

std::string citar(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const Runa r = decodificar(s, i);
    if (r.valor == 0xFFFD && r.tamanho == 1 && static_cast<unsigned char>(s[i]) >= 0x80) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
      out += buf;
      i += 1;
      continue;
    }
    switch (r.valor) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (r.valor < 0x80 && imprimivel(r.valor)) {
          out += static_cast<char>(r.valor);
        } else if (r.valor < 0x80) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(r.valor));
          out += buf;
        } else if (imprimivel(r.valor)) {
          out.append(s.substr(i, r.tamanho));
        } else {
          escaparRuna(out, r.valor);
        }
    }
    i += r.tamanho;
  }
  out += '"';
  return out;
}

std::string Valor::comoTexto() const {
  return ehNumero_ ? std::to_string(numero_) : std::string(texto_);
}

std::string formatar(std::string_view formato, std::initializer_list<Valor> valores) {
  std::string out;
  auto proximo = valores.begin();
  for (std::size_t i = 0; i < formato.size(); ++i) {
    const char c = formato[i];
    if (c != '%' || i + 1 == formato.size()) {
      out += c;
      continue;
    }
    const char verbo = formato[++i];
    if (verbo == '%') {
      out += '%';
      continue;
    }
    if (proximo == valores.end()) {
      out += "%!";
      out += verbo;
      out += "(MISSING)";
      continue;
    }
    const std::string v = (proximo++)->comoTexto();
    out += verbo == 'q' ? citar(v) : v;
  }
  return out;
}

}  // namespace tarv::cli
