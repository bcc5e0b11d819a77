#include "cli/tempo.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "cli/saida.h"

namespace tarv::cli {

namespace {

struct Instante {
  int64_t segundosDesdeEpoca;
  int64_t nanos;
  std::string_view data;  // YYYY-MM-DD as written, in the text's own offset
};

std::optional<int> digitos(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool bissexto(int a) {
  return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
}

int diasNoMes(int ano, int mes) {
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mes == 2 && bissexto(ano) ? 29 : kDias[mes - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t diasDesdeEpoca(int64_t a, int m, int d) {
  a -= m <= 2;
  const int64_t era = (a >= 0 ? a : a - 399) / 400;
  const int64_t anoDaEra = a - era * 400;
  const int64_t diaDoAno = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t diaDaEra = anoDaEra * 365 + anoDaEra / 4 - anoDaEra / 100 + diaDoAno;
  return era * 146097 + diaDaEra - 719468;
}

// date "T" time with seconds, optional fraction, then "Z" or ±hh:mm.
std::optional<Instante> lerRFC3339(std::string_view s) {
  const auto ano = digitos(s, 0, 4), mes = digitos(s, 5, 2), dia = digitos(s, 8, 2);
  const auto hora = digitos(s, 11, 2), minuto = digitos(s, 14, 2), segundo = digitos(s, 17, 2);
  if (!ano || !mes || !dia || !hora || !minuto || !segundo) return std::nullopt;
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
      if (n < 9) nanos = nanos * 10 + (s[pos] - '0');
      ++n, ++pos;
    }
    if (n == 0) return std::nullopt;
    for (std::size_t i = n; i < 9; ++i) nanos *= 10;
  }
  int64_t deslocamento = 0;
  if (pos < s.size() && s[pos] == 'Z') {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const auto h = digitos(s, pos + 1, 2), m = digitos(s, pos + 4, 2);
    if (!h || !m || pos + 3 >= s.size() || s[pos + 3] != ':' || *h > 23 || *m > 59)
      return std::nullopt;
    deslocamento = (*h * 3600 + *m * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  const int64_t segundos = diasDesdeEpoca(*ano, *mes, *dia) * 86400 + *hora * 3600 + *minuto * 60 +
                           *segundo - deslocamento;
  return Instante{segundos, nanos, s.substr(0, 10)};
}

}  // namespace

std::string quando(std::string_view carimbo) {
  return quandoEm(carimbo, std::chrono::system_clock::now());
}

std::string quandoEm(std::string_view carimbo, std::chrono::system_clock::time_point agora) {
  if (carimbo.empty()) return std::string(kTraco);
  const auto instante = lerRFC3339(carimbo);
  if (!instante) return std::string(carimbo);
  // Whole seconds elapsed, kept apart from the fraction so far-off years cannot overflow.
  const int64_t agoraNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(agora.time_since_epoch()).count();
  constexpr int64_t kNs = 1'000'000'000;
  int64_t agoraSeg = agoraNs / kNs, agoraFracao = agoraNs % kNs;
  if (agoraFracao < 0) agoraFracao += kNs, --agoraSeg;
  int64_t d = agoraSeg - instante->segundosDesdeEpoca;
  if (agoraFracao < instante->nanos) --d;
  if (d < 0) return "agora";
  if (d < 60) return std::to_string(d) + "s atrás";
  if (d < 3600) return std::to_string(d / 60) + "min atrás";
  if (d < 24 * 3600) return std::to_string(d / 3600) + "h atrás";
  if (d < 30 * 24 * 3600) return std::to_string(d / 3600 / 24) + "d atrás";
  return std::string(instante->data);
}

std::string segundosDecorridos(std::chrono::steady_clock::duration d) {
  char texto[32], coluna[40];
  std::snprintf(texto, sizeof texto, "%.0fs", std::chrono::duration<double>(d).count());
  std::snprintf(coluna, sizeof coluna, "%6s", texto);
  return coluna;
}

}  // namespace tarv::cli
