#include "tarv/json/escrita.h"

#include <array>
#include <charconv>
#include <cmath>

#include "tarv/json/sintaxe.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

// 0: copied as is; 1: needs a look (escape, control, non-ASCII); 2: escaped only for HTML.
constexpr std::array<uint8_t, 256> classes = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 1;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 1;
  t['"'] = 1;
  t['\\'] = 1;
  t['<'] = 2;
  t['>'] = 2;
  t['&'] = 2;
  return t;
}();

bool continuacao(unsigned char c) {
  return (c & 0xc0) == 0x80;
}

// Length of the valid UTF-8 sequence at `p`, or 0 when the byte there starts none.
std::size_t sequenciaUTF8(const unsigned char* p, std::size_t resta) {
  unsigned char c = p[0];
  auto tem = [&](std::size_t n, unsigned char min2, unsigned char max2) -> std::size_t {
    if (resta < n || p[1] < min2 || p[1] > max2) return 0;
    for (std::size_t i = 2; i < n; ++i)
      if (!continuacao(p[i])) return 0;
    return n;
  };
  if (c >= 0xc2 && c <= 0xdf) return tem(2, 0x80, 0xbf);
  if (c == 0xe0) return tem(3, 0xa0, 0xbf);
  if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) return tem(3, 0x80, 0xbf);
  if (c == 0xed) return tem(3, 0x80, 0x9f);  // no surrogates
  if (c == 0xf0) return tem(4, 0x90, 0xbf);
  if (c >= 0xf1 && c <= 0xf3) return tem(4, 0x80, 0xbf);
  if (c == 0xf4) return tem(4, 0x80, 0x8f);
  return 0;
}

constexpr std::string_view espacos =
    "                                                                ";

}  // namespace

void EscritorJSON::falhar(std::string motivo) {
  if (!erro_) erro_ = Erro::novo("json: " + std::move(motivo));
}

void EscritorJSON::quebrarLinha(std::size_t nivel) {
  saida_ += '\n';
  std::size_t n = nivel * 2;
  while (n > espacos.size()) {
    saida_ += espacos;
    n -= espacos.size();
  }
  saida_.append(espacos.data(), n);
}

void EscritorJSON::antesDeValor() {
  if (aposChave_) {
    aposChave_ = false;
    return;
  }
  if (temElemento_.empty()) return;
  if (temElemento_.back()) saida_ += ',';
  temElemento_.back() = true;
  if (opcoes_.indentar) quebrarLinha(temElemento_.size());
}

void EscritorJSON::abrir(char c) {
  antesDeValor();
  saida_ += c;
  temElemento_.push_back(false);
}

void EscritorJSON::fechar(char c) {
  if (temElemento_.empty()) {
    falhar("fechamento sem abertura");
    return;
  }
  bool tinha = temElemento_.back();
  temElemento_.pop_back();
  if (tinha && opcoes_.indentar) quebrarLinha(temElemento_.size());
  saida_ += c;
}

void EscritorJSON::chave(std::string_view k) {
  antesDeValor();
  escaparTexto(k);
  saida_ += opcoes_.indentar ? ": " : ":";
  aposChave_ = true;
}

void EscritorJSON::chaveLiteral(std::string_view token) {
  antesDeValor();
  saida_ += token;
  saida_ += opcoes_.indentar ? ": " : ":";
  aposChave_ = true;
}

void EscritorJSON::escalarLiteral(std::string_view token) {
  antesDeValor();
  saida_ += token;
}

void EscritorJSON::texto(std::string_view s) {
  antesDeValor();
  escaparTexto(s);
}

void EscritorJSON::escaparTexto(std::string_view s) {
  saida_ += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t inicio = 0;  // start of the pending run of plain bytes
  std::size_t i = 0;
  auto despejar = [&] { saida_.append(s.data() + inicio, i - inicio); };
  while (i < n) {
    uint8_t k = classes[p[i]];
    if (k == 0 || (k == 2 && !opcoes_.escaparHTML)) {
      ++i;
      continue;
    }
    unsigned char c = p[i];
    if (c >= 0x80) {
      std::size_t len = sequenciaUTF8(p + i, n - i);
      if (len == 3 && c == 0xe2 && p[i + 1] == 0x80 && (p[i + 2] == 0xa8 || p[i + 2] == 0xa9)) {
        despejar();
        saida_ += p[i + 2] == 0xa8 ? "\\u2028" : "\\u2029";
        i += 3;
        inicio = i;
        continue;
      }
      if (len > 0) {
        i += len;
        continue;
      }
      despejar();
      saida_ += "\\ufffd";
      ++i;
      inicio = i;
      continue;
    }
    despejar();
    switch (c) {
      case '"':
        saida_ += "\\\"";
        break;
      case '\\':
        saida_ += "\\\\";
        break;
      case '\n':
        saida_ += "\\n";
        break;
      case '\r':
        saida_ += "\\r";
        break;
      case '\t':
        saida_ += "\\t";
        break;
      default:
        saida_ += "\\u00";
        saida_ += byteEmHex(c);
    }
    ++i;
    inicio = i;
  }
  despejar();
  saida_ += '"';
}

void EscritorJSON::inteiro(int64_t v) {
  antesDeValor();
  char buf[24];
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, v);
  saida_.append(buf, fim);
}

void EscritorJSON::numero(double d) {
  antesDeValor();
  if (!std::isfinite(d)) {
    falhar("número sem forma JSON");
    saida_ += "null";
    return;
  }
  char buf[40];
  double a = std::fabs(d);
  // Plain digits from 1e-6 up to below 1e21, a compact exponent outside that range.
  bool expoente = a != 0 && (a < 1e-6 || a >= 1e21);
  auto [fim, ec] =
      std::to_chars(buf, buf + sizeof buf, d,
                    expoente ? std::chars_format::scientific : std::chars_format::fixed);
  std::size_t len = static_cast<std::size_t>(fim - buf);
  // "e-07" becomes "e-7".
  if (expoente && len >= 4 && buf[len - 4] == 'e' && buf[len - 3] == '-' && buf[len - 2] == '0') {
    buf[len - 2] = buf[len - 1];
    --len;
  }
  saida_.append(buf, len);
}

void EscritorJSON::booleano(bool b) {
  antesDeValor();
  saida_ += b ? "true" : "false";
}

void EscritorJSON::nulo() {
  antesDeValor();
  saida_ += "null";
}

namespace {

struct Reindentador {
  EscritorJSON& w;
  void abrir(char c) { w.abrir(c); }
  void fechar(char c) { w.fechar(c); }
  void chave(std::string_view t) { w.chaveLiteral(t); }
  void escalar(std::string_view t) { w.escalarLiteral(t); }
};

}  // namespace

void EscritorJSON::bruto(std::string_view json) {
  // Validate first, so that a bad value leaves no half-written tokens behind.
  json::ErroDeSintaxe erro;
  if (!json::validarDocumento(json, erro)) {
    falhar("valor bruto inválido: " + erro.motivo);
    antesDeValor();
    saida_ += "null";
    return;
  }
  Reindentador r{*this};
  std::size_t pos = 0;
  json::percorrerValor(json, pos, r, erro);
}

Resultado<std::string> EscritorJSON::concluir() && {
  if (erro_) return falha(*erro_);
  if (!temElemento_.empty()) return falha("json: valor incompleto");
  if (opcoes_.novaLinhaFinal) saida_ += '\n';
  return std::move(saida_);
}

}  // namespace tarv
