// ASCII letters and digits, and white space around ASCII text under the two rules the library
// meets it by: text that people type and files or other programs hold is trimmed of the C
// locale's white space; the lines of an HTTP answer's header only of HTTP's optional white
// space and their line end. (The command layer trims Unicode white space: cli/texto.h.)
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tarv {

constexpr bool ehLetraASCII(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool ehDigitoASCII(char c) {
  return c >= '0' && c <= '9';
}

// The hex digit for the low four bits of `v`; upper case where percent-encoding wants it.
constexpr char digitoHex(unsigned v) {
  return "0123456789abcdef"[v & 0xF];
}

constexpr char digitoHexMaiusculo(unsigned v) {
  return "0123456789ABCDEF"[v & 0xF];
}

// The value of a hex digit of either case; -1 for any other character.
constexpr int valorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `b` as two lower-case hex digits.
inline std::string byteEmHex(unsigned char b) {
  return {digitoHex(b >> 4), digitoHex(b)};
}

// Only A to Z change: other bytes, those of UTF-8 included, stay as they are.
constexpr char minusculaASCII(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char maiusculaASCII(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string minusculasASCII(std::string_view s) {
  std::string saida(s);
  for (char& c : saida) c = minusculaASCII(c);
  return saida;
}

// Equal but for the case of ASCII letters, as header names and media types compare.
constexpr bool iguaisSemCaixaASCII(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b,
                            [](char x, char y) { return minusculaASCII(x) == minusculaASCII(y); });
}

// Space, tab, line feed, vertical tab, form feed or carriage return.
constexpr bool ehEspacoASCII(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `s` without the ASCII white space before and after it.
constexpr std::string_view apararEspacosASCII(std::string_view s) {
  while (!s.empty() && ehEspacoASCII(s.front())) s.remove_prefix(1);
  while (!s.empty() && ehEspacoASCII(s.back())) s.remove_suffix(1);
  return s;
}

// Whether `s` is empty or only ASCII white space.
constexpr bool soEspacosASCII(std::string_view s) {
  return std::ranges::all_of(s, ehEspacoASCII);
}

// A character of an HTTP token, such as a header's name: letters, digits and
// "!#$%&'*+-.^_`|~".
constexpr bool ehCaractereDeToken(char c) {
  return ehLetraASCII(c) || ehDigitoASCII(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Whether `s` is an HTTP token: not empty, and only its characters.
constexpr bool ehTokenHTTP(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, ehCaractereDeToken);
}

// A header line or a field value without the optional white space (space, tab) around it and
// without the line end (CR, LF) after it.
constexpr std::string_view apararLinhaHTTP(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace tarv
