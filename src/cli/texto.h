// Text primitives of the command layer: Unicode white space, code-point counts, Go-style
// quoting and the small printf-like formatter that messages use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tarv/inerte.h"

namespace tarv::cli {

// The UTF-8 step and the sanitizer live in the library, which shows outside text too.
using tarv::decodificar;
using tarv::inerte;
using tarv::Runa;

// Our own words around outside values already passed through `inerte`: they stay as written
// in any locale, and a control that slipped in is still shown, not obeyed.
std::string semControles(std::string_view s);

bool ehEspacoUnicode(char32_t c);
// `s` without leading and trailing Unicode white space.
std::string_view apararEspacosUnicode(std::string_view s);
// Whether `s` is empty or only Unicode white space.
bool vazioOuEspacos(std::string_view s);
// Length in code points; a stray byte counts as one.
std::size_t contarCaracteres(std::string_view s);

// `s` in double quotes with escapes, as the %q verb prints it.
std::string citar(std::string_view s);

// An argument of `formatar`: text or an integer.
class Valor {
 public:
  Valor(std::string_view s) : texto_(s), ehNumero_(false) {}
  Valor(const std::string& s) : texto_(s), ehNumero_(false) {}
  Valor(const char* s) : texto_(s), ehNumero_(false) {}
  Valor(int n) : numero_(n), ehNumero_(true) {}
  Valor(long n) : numero_(n), ehNumero_(true) {}
  Valor(long long n) : numero_(n), ehNumero_(true) {}
  Valor(unsigned n) : numero_(n), ehNumero_(true) {}
  Valor(unsigned long n) : numero_(static_cast<int64_t>(n)), ehNumero_(true) {}

  std::string comoTexto() const;

 private:
  std::string_view texto_;
  int64_t numero_ = 0;
  bool ehNumero_;
};

// Fills %s, %d, %v, %q and %% from `valores`, in order.
std::string formatar(std::string_view formato, std::initializer_list<Valor> valores);

}  // namespace tarv::cli
