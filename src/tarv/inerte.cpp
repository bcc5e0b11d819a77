#include "tarv/inerte.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tarv/texto_ascii.h"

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

Codificacao codificacaoDoCodeset(std::string_view codeset) {
  // Without the hyphen and in either case: "UTF-8", "utf8", "Utf-8".
  std::string nome;
  for (const char c : codeset)
    if (c != '-') nome += minusculaASCII(c);
  return nome == "utf8" ? Codificacao::UTF8 : Codificacao::Outra;
}

Codificacao codificacaoDoNomeDoLocal(std::string_view nome) {
  // The C and POSIX locales (what an unset locale is) name no character set at all: they are
  // what CI runners, containers and a bare SSH session have, whose terminals speak UTF-8, and
  // where tarv's own Portuguese is written in UTF-8 anyway.
  if (nome.empty() || nome == "C" || nome == "POSIX") return Codificacao::UTF8;
  const std::size_t ponto = nome.find('.');
  if (ponto == std::string_view::npos) return Codificacao::Outra;
  std::string_view codeset = nome.substr(ponto + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return codificacaoDoCodeset(codeset);
}

namespace {

// The locale name that setlocale(LC_CTYPE, "") would take: the first of these that is set.
std::string_view nomeDoLocal() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "C";
}

Codificacao lerCodificacaoDoLocal() {
  // A name that says UTF-8 is what loading that locale would answer, and loading it costs a
  // dozen system calls: more than a completion's whole answer.
  const std::string_view nome = nomeDoLocal();
  if (codificacaoDoNomeDoLocal(nome) == Codificacao::UTF8) return Codificacao::UTF8;
  // A locale object of our own: the process's global locale stays "C".
  const locale_t local = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (!local) return codificacaoDoNomeDoLocal(nome);
  const Codificacao c = codificacaoDoCodeset(nl_langinfo_l(CODESET, local));
  freelocale(local);
  return c;
}

// Bytes that plain ASCII printing passes as they are.
bool passaDireto(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
}

bool ehControle(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// Bidirectional embeddings, overrides and isolates, and the invisible format characters:
// nothing to see, yet they change what the text around them reads as.
bool disfarca(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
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

// "<U+202E>": at least four upper-case hex digits.
void acrescentarCodigo(std::string& out, char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "<U+%04X>", static_cast<unsigned>(c));
  out += buf;
}

}  // namespace

Codificacao codificacaoDoLocal() {
  static const Codificacao codificacao = lerCodificacaoDoLocal();
  return codificacao;
}

std::string inerte(std::string_view s) {
  std::string out;
  acrescentarInerte(out, s);
  return out;
}

std::string inerte(std::string_view s, Codificacao codificacao) {
  std::string out;
  acrescentarInerte(out, s, codificacao);
  return out;
}

void acrescentarInerte(std::string& out, std::string_view s) {
  // Plain ASCII passes as it is in every character set: the locale is not read for it.
  if (std::ranges::all_of(s, [](char c) { return passaDireto(static_cast<unsigned char>(c)); })) {
    out.append(s);
    return;
  }
  acrescentarInerte(out, s, codificacaoDoLocal());
}

void acrescentarInerte(std::string& out, std::string_view s, Codificacao codificacao) {
  std::size_t i = 0;
  while (i < s.size() && passaDireto(static_cast<unsigned char>(s[i]))) ++i;
  out.append(s.substr(0, i));
  if (i == s.size()) return;
  out.reserve(out.size() + (s.size() - i) + 8);
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (passaDireto(b)) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const Runa r = decodificar(s, i);
    if (ehControle(r.valor))
      acrescentarCircunflexo(out, r.valor);
    else if (disfarca(r.valor) || codificacao == Codificacao::Outra)
      acrescentarCodigo(out, r.valor);
    else if (r.valor == 0xFFFD && r.tamanho == 1)
      out += "\xEF\xBF\xBD";  // U+FFFD
    else
      out.append(s.substr(i, r.tamanho));
    i += r.tamanho;
  }
}

}  // namespace tarv
