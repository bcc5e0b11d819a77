/*
 * Turns a raw request target into decoded path segments, matches them against route patterns, and
 * decodes forms and queries. segmentosDoAlvo drops the query, splits at "/" and only then decodes
 * each piece. Molde cuts its pattern at the same character, so casar can compare the two lists
 * position by position. Path decoding is strict and fails on a broken escape, while form decoding
 * is lenient and keeps it as text.
 */
#include "roteador.h"

namespace plataforma {

namespace {

int valorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view caminhoDoAlvo(std::string_view alvo) {
  // Without a "?" find gives npos, and substr then returns the whole target.
  return alvo.substr(0, alvo.find('?'));
}

std::optional<std::string> decodificarSegmento(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      r += s[i];
      continue;
    }
    // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 rejects the segment, while "%41"
    // passes and gives 4 * 16 + 1 = 65, "A".
    if (i + 2 >= s.size()) return std::nullopt;
    int alto = valorHex(s[i + 1]), baixo = valorHex(s[i + 2]);
    if (alto < 0 || baixo < 0) return std::nullopt;
    r += static_cast<char>(alto * 16 + baixo);
    i += 2;
  }
  return r;
}

std::string decodificarFormulario(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      r += ' ';
    } else if (c == '%' && i + 2 < s.size() && valorHex(s[i + 1]) >= 0 && valorHex(s[i + 2]) >= 0) {
      r += static_cast<char>(valorHex(s[i + 1]) * 16 + valorHex(s[i + 2]));
      i += 2;
    } else {
      // A "%" without two hex digits after it lands here and is kept as it came, so "50%" stays
      // "50%".
      r += c;
    }
  }
  return r;
}

std::vector<std::pair<std::string, std::string>> lerFormulario(std::string_view corpo) {
  std::vector<std::pair<std::string, std::string>> pares;
  while (!corpo.empty()) {
    auto fim = corpo.find('&');
    auto par = corpo.substr(0, fim);
    corpo = fim == std::string_view::npos ? std::string_view{} : corpo.substr(fim + 1);
    if (par.empty()) continue;
    // Pairs are cut before decoding, so an escaped "&" or "=" stays inside its name or value. A
    // name without "=" gets an empty value.
    auto igual = par.find('=');
    auto nome = par.substr(0, igual);
    auto valor = igual == std::string_view::npos ? std::string_view{} : par.substr(igual + 1);
    pares.emplace_back(decodificarFormulario(nome), decodificarFormulario(valor));
  }
  return pares;
}

std::optional<std::vector<std::string>> segmentosDoAlvo(std::string_view alvo) {
  auto caminho = caminhoDoAlvo(alvo);
  if (caminho.empty() || caminho[0] != '/') return std::nullopt;
  std::vector<std::string> segmentos;
  caminho.remove_prefix(1);
  for (;;) {
    auto fim = caminho.find('/');
    auto bruto = caminho.substr(0, fim);
    auto decodificado = decodificarSegmento(bruto);
    if (!decodificado) return std::nullopt;
    segmentos.push_back(std::move(*decodificado));
    if (fim == std::string_view::npos) break;
    caminho.remove_prefix(fim + 1);
  }
  return segmentos;
}

Molde::Molde(std::string_view padrao) {
  // The leading "/" is optional, and partes_ gets at least one entry: "" and "/" both give one
  // empty part.
  if (!padrao.empty() && padrao[0] == '/') padrao.remove_prefix(1);
  for (;;) {
    auto fim = padrao.find('/');
    partes_.emplace_back(padrao.substr(0, fim));
    if (fim == std::string_view::npos) break;
    padrao.remove_prefix(fim + 1);
  }
}

std::optional<std::vector<std::string>> Molde::casar(
    const std::vector<std::string>& segmentos) const {
  if (segmentos.size() != partes_.size()) return std::nullopt;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < partes_.size(); ++i) {
    if (partes_[i] == "{}") {
      // An identifier is never empty: "/projects/" is not the project "".
      if (segmentos[i].empty()) return std::nullopt;
      ids.push_back(segmentos[i]);
    } else if (partes_[i] != segmentos[i]) {
      return std::nullopt;
    }
  }
  return ids;
}

}  // namespace plataforma
