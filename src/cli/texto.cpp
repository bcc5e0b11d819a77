/*
 * Handles text by UTF-8 code points: trimming, counting, quoting and filling in format strings.
 * The walks step by `decodificar`, which gives a code point and its length in bytes; the value
 * 0xFFFD with length 1 marks a byte that did not decode. `formatar` renders its values through
 * `Valor::comoTexto` and passes those under `%q` to `citar`, which asks `imprimivel` what may
 * stand as it is.
 */
#include "cli/texto.h"

#include <cstdio>

namespace tarv::cli {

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
    // A byte that did not decode is content, not space, and ends the trimming.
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
    // The code point must end exactly at `fim`; otherwise the tail is broken UTF-8 and stays. In
    // "a" followed by the bytes C2 A0, `k` steps back from A0 to C2, two bytes decode as U+00A0,
    // and both are cut.
    if (k + r.tamanho != fim || !ehEspacoUnicode(r.valor)) break;
    fim = k;
  }
  return s.substr(ini, fim - ini);
}

bool vazioOuEspacos(std::string_view s) {
  return apararEspacosUnicode(s).empty();
}

std::string semControles(std::string_view s) {
  return inerte(s, tarv::Codificacao::UTF8);
}

std::size_t contarCaracteres(std::string_view s) {
  std::size_t n = 0;
  // Counts code points, not bytes or screen columns: "ção" is 3, though it takes 5 bytes.
  for (std::size_t i = 0; i < s.size(); i += decodificar(s, i).tamanho) ++n;
  return n;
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
  // Of these three, only U+FFFD is printable. It is a real character of the text by now, since
  // `citar` has already dealt with bytes that failed to decode.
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
    // A broken byte is written by its value, as `\xff`, so the original can be told from the
    // output. A U+FFFD really present takes three bytes and goes on to the switch.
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
          // The remaining ASCII controls, such as ESC, which comes out as `\x1b`.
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
    // A `%` that ends the format has no verb and is kept as plain text.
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
      // Too few values leave a visible mark instead of reading past the list: `%d` becomes
      // `%!d(MISSING)`.
      out += "%!";
      out += verbo;
      out += "(MISSING)";
      continue;
    }
    const std::string v = (proximo++)->comoTexto();
    // Only `q` changes the rendering; `%d`, `%s` and other letters insert the value as it is,
    // whatever its type. Values left over at the end are ignored.
    out += verbo == 'q' ? citar(v) : v;
  }
  return out;
}

}  // namespace tarv::cli
