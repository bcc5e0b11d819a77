/*
 * Converts between RFC 3339 text and seconds plus nanoseconds since 1970, and does small
 * arithmetic on such instants. Reading checks digits at fixed positions, turns the date into days
 * and subtracts the written offset to reach UTC; writing adds the offset back and runs the inverse
 * day conversion. Division that rounds down keeps moments before 1970 on the right day, with the
 * nanoseconds counted forward from the second.
 */
#include "tarv/instante.h"

#include <time.h>

#include <limits>

namespace tarv {

namespace {

// Exactly `n` digits from `pos`, with no sign or space taken. Text that ends too soon gives
// nothing, so a success also proves that `s` reaches `pos + n`.
std::optional<int> digitos(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool bissexto(int64_t a) {
  return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
}

int diasNoMes(int64_t ano, int mes) {
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mes == 2 && bissexto(ano) ? 29 : kDias[mes - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t diasDesdeEpoca(int64_t a, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day comes last. For 1970-01-01: year 1969, era 4, year 369 of the era, day 306 of the year,
  // day 135080 of the era; 4 * 146097 + 135080 - 719468 is 0.
  a -= m <= 2;
  const int64_t era = (a >= 0 ? a : a - 399) / 400;
  const int64_t anoDaEra = a - era * 400;
  const int64_t diaDoAno = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t diaDaEra = anoDaEra * 365 + anoDaEra / 4 - anoDaEra / 100 + diaDoAno;
  return era * 146097 + diaDaEra - 719468;
}

struct Civil {
  int64_t ano;
  int mes, dia;
};

// The inverse of `diasDesdeEpoca`.
Civil civilDe(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t diaDaEra = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096, the plain
  // division would give year 400; corrected it is 145999 / 365, which is 399.
  const int64_t anoDaEra =
      (diaDaEra - diaDaEra / 1460 + diaDaEra / 36524 - diaDaEra / 146096) / 365;
  const int64_t diaDoAno = diaDaEra - (365 * anoDaEra + anoDaEra / 4 - anoDaEra / 100);
  const int64_t mp = (5 * diaDoAno + 2) / 153;
  const int dia = static_cast<int>(diaDoAno - (153 * mp + 2) / 5 + 1);
  // `mp` is 0 for March, so 10 and 11 are January and February, which belong to the next calendar
  // year; hence the 1 added to the year below.
  const int mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {anoDaEra + era * 400 + (mes <= 2), mes, dia};
}

// Division rounded down, where C++ rounds toward zero: -1 second is day -1, not day 0.
int64_t piso(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void comZeros(std::string& s, int64_t v, int largura) {
  std::string n = std::to_string(v);
  if (static_cast<int>(n.size()) < largura) s.append(largura - n.size(), '0');
  s += n;
}

}  // namespace

Instante Instante::local(std::chrono::system_clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
  Instante i;
  // One nanosecond before 1970 becomes second -1 with 999999999 nanoseconds, so `nanos` stays from
  // 0 to 999999999.
  i.segundos = piso(ns.count(), 1'000'000'000);
  i.nanos = static_cast<int32_t>(ns.count() - i.segundos * 1'000'000'000);
  const time_t s = static_cast<time_t>(i.segundos);
  tm partes{};
  // When the conversion fails the offset stays 0 and the instant is written in UTC.
  if (localtime_r(&s, &partes)) i.deslocamento = static_cast<int32_t>(partes.tm_gmtoff);
  return i;
}

Instante Instante::mais(std::chrono::seconds s) const {
  Instante r = *this;
  r.segundos += s.count();
  // The written date may not be that of the moved instant, so it is dropped.
  r.data = {};
  return r;
}

std::chrono::nanoseconds Instante::desde(const Instante& outro) const {
  // About 292 years of nanoseconds fit in 64 bits; beyond that the answer saturates.
  constexpr int64_t kLimiteSeg = std::numeric_limits<int64_t>::max() / 1'000'000'000 - 1;
  const int64_t ds = segundos - outro.segundos;
  // The limit is one second under what fits, which leaves room for the nanosecond difference added
  // at the end.
  if (ds > kLimiteSeg) return std::chrono::nanoseconds::max();
  if (ds < -kLimiteSeg) return std::chrono::nanoseconds::min();
  return std::chrono::nanoseconds(ds * 1'000'000'000 + (nanos - outro.nanos));
}

std::optional<Instante> lerRFC3339(std::string_view s) {
  const auto ano = digitos(s, 0, 4), mes = digitos(s, 5, 2), dia = digitos(s, 8, 2);
  const auto hora = digitos(s, 11, 2), minuto = digitos(s, 14, 2), segundo = digitos(s, 17, 2);
  if (!ano || !mes || !dia || !hora || !minuto || !segundo) return std::nullopt;
  // These indexes are in range because the seconds, read above, end at character 19.
  if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  if (*mes < 1 || *mes > 12 || *dia < 1 || *dia > diasNoMes(*ano, *mes)) return std::nullopt;
  if (*hora > 23 || *minuto > 59 || *segundo > 59) return std::nullopt;
  std::size_t pos = 19;
  int64_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    std::size_t n = 0;
    ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits past the ninth are consumed but cut off, not rounded.
      if (n < 9) nanos = nanos * 10 + (s[pos] - '0');
      ++n, ++pos;
    }
    if (n == 0) return std::nullopt;
    // Scales a short fraction to nanoseconds: ".5" reads as 5 and grows to 500000000.
    for (std::size_t i = n; i < 9; ++i) nanos *= 10;
  }
  int32_t deslocamento = 0;
  if (pos < s.size() && s[pos] == 'Z') {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const auto h = digitos(s, pos + 1, 2), m = digitos(s, pos + 4, 2);
    if (!h || !m || pos + 3 >= s.size() || s[pos + 3] != ':' || *h > 23 || *m > 59)
      return std::nullopt;
    // "-03:00" gives -10800; subtracted below, it puts local midnight at 03:00 UTC.
    deslocamento = (*h * 3600 + *m * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  Instante i;
  i.segundos = diasDesdeEpoca(*ano, *mes, *dia) * 86400 + *hora * 3600 + *minuto * 60 + *segundo -
               deslocamento;
  i.nanos = static_cast<int32_t>(nanos);
  i.deslocamento = deslocamento;
  // A view into the caller's text, valid only while that text lives.
  i.data = s.substr(0, 10);
  return i;
}

std::string escreverRFC3339(const Instante& i) {
  const int64_t local = i.segundos + i.deslocamento;
  const int64_t dias = piso(local, 86400);
  const int64_t noDia = local - dias * 86400;
  const Civil c = civilDe(dias);
  std::string s;
  comZeros(s, c.ano, 4);
  s += '-';
  comZeros(s, c.mes, 2);
  s += '-';
  comZeros(s, c.dia, 2);
  s += 'T';
  comZeros(s, noDia / 3600, 2);
  s += ':';
  comZeros(s, noDia / 60 % 60, 2);
  s += ':';
  comZeros(s, noDia % 60, 2);
  // Padded to nine digits before the trailing zeros go, so 5000000 becomes ".005". The nonzero
  // test also guarantees a digit at which the trimming stops.
  if (i.nanos != 0) {
    std::string fracao;
    comZeros(fracao, i.nanos, 9);
    while (fracao.back() == '0') fracao.pop_back();
    s += '.';
    s += fracao;
  }
  if (i.deslocamento == 0) return s + 'Z';
  const int32_t d = i.deslocamento < 0 ? -i.deslocamento : i.deslocamento;
  s += i.deslocamento < 0 ? '-' : '+';
  comZeros(s, d / 3600, 2);
  s += ':';
  comZeros(s, d / 60 % 60, 2);
  return s;
}

}  // namespace tarv
