// A strict JSON scanner of our own. It validates one value token by token and tells a visitor
// about each token, untouched. The reader uses it to validate the whole document (the parser
// steps over what no field reads by nesting depth alone), to keep verbatim values and to
// explain syntax errors; the writer uses it to re-indent verbatim values without touching their
// tokens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarv::json {

// Where and why a text stopped being JSON.
struct ErroDeSintaxe {
  std::size_t posicao = 0;
  std::string motivo;
};

// Deeper nesting than this is refused rather than followed.
inline constexpr std::size_t ProfundidadeMaxima = 1024;

inline bool ehEspacoJSON(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Visitor events: abrir('{' or '['), fechar('}' or ']'), chave(the key's token, quotes
// included), escalar(a string, number or literal token as written).
struct VisitanteNulo {
  void abrir(char) {}
  void fechar(char) {}
  void chave(std::string_view) {}
  void escalar(std::string_view) {}
};

namespace detalhe {

bool falhar(ErroDeSintaxe& erro, std::size_t pos, std::string motivo);
std::string descreverCaractere(std::string_view texto, std::size_t pos);
// The end of the string token that starts at `pos` (on its opening quote), or npos.
std::size_t fimDoTexto(std::string_view t, std::size_t pos, ErroDeSintaxe& erro);
// The end of the number token that starts at `pos`, or npos.
std::size_t fimDoNumero(std::string_view t, std::size_t pos, ErroDeSintaxe& erro);
// The end of the literal (true, false, null) that starts at `pos`, or npos.
std::size_t fimDoLiteral(std::string_view t, std::size_t pos, ErroDeSintaxe& erro);

inline std::size_t pularEspacos(std::string_view t, std::size_t pos) {
  while (pos < t.size() && ehEspacoJSON(t[pos])) ++pos;
  return pos;
}

}  // namespace detalhe

// Scans one value from `pos` (leading white space skipped). On success `pos` is just past the
// value and the visitor has seen all its tokens; on failure `erro` says where and why.
template <class Visitante>
bool percorrerValor(std::string_view t, std::size_t& pos, Visitante& v, ErroDeSintaxe& erro) {
  using namespace detalhe;
  // One entry per open container, true for an object: the depth is bounded, so no allocation.
  // Left uninitialized (clearing it would cost more than a small document's whole scan): each
  // entry is written when its container opens, before it is read.
  std::array<bool, ProfundidadeMaxima> objetos;
  std::size_t altura = 0;
  enum class Espera { Valor, ChaveOuFim, Chave, ValorOuFim, SeparadorOuFim } espera = Espera::Valor;
  std::size_t p = pos;
  for (;;) {
    p = pularEspacos(t, p);
    if (p >= t.size()) return falhar(erro, p, "fim inesperado do JSON");
    char c = t[p];
    switch (espera) {
      case Espera::ChaveOuFim:
      case Espera::Chave: {
        if (c == '}' && espera == Espera::ChaveOuFim) break;
        if (c != '"')
          return falhar(erro, p,
                        "esperava uma chave entre aspas, veio " + descreverCaractere(t, p));
        std::size_t fim = fimDoTexto(t, p, erro);
        if (fim == std::string_view::npos) return false;
        v.chave(t.substr(p, fim - p));
        p = pularEspacos(t, fim);
        if (p >= t.size()) return falhar(erro, p, "fim inesperado do JSON");
        if (t[p] != ':')
          return falhar(erro, p, "esperava ':' depois da chave, veio " + descreverCaractere(t, p));
        ++p;
        espera = Espera::Valor;
        continue;
      }
      case Espera::SeparadorOuFim: {
        bool objeto = objetos[altura - 1];
        if (c == ',') {
          ++p;
          espera = objeto ? Espera::Chave : Espera::Valor;
          continue;
        }
        if (c != (objeto ? '}' : ']'))
          return falhar(erro, p,
                        std::string("esperava ',' ou '") + (objeto ? '}' : ']') + "', veio " +
                            descreverCaractere(t, p));
        break;
      }
      case Espera::ValorOuFim:
        if (c == ']') break;
        [[fallthrough]];
      case Espera::Valor: {
        if (c == '{' || c == '[') {
          if (altura >= ProfundidadeMaxima) return falhar(erro, p, "aninhamento profundo demais");
          objetos[altura++] = c == '{';
          v.abrir(c);
          ++p;
          espera = c == '{' ? Espera::ChaveOuFim : Espera::ValorOuFim;
          continue;
        }
        std::size_t fim;
        if (c == '"')
          fim = fimDoTexto(t, p, erro);
        else if (c == '-' || (c >= '0' && c <= '9'))
          fim = fimDoNumero(t, p, erro);
        else if (c == 't' || c == 'f' || c == 'n')
          fim = fimDoLiteral(t, p, erro);
        else
          return falhar(erro, p, "esperava um valor, veio " + descreverCaractere(t, p));
        if (fim == std::string_view::npos) return false;
        v.escalar(t.substr(p, fim - p));
        p = fim;
        if (altura == 0) {
          pos = p;
          return true;
        }
        espera = Espera::SeparadorOuFim;
        continue;
      }
    }
    // Closing the innermost container.
    v.fechar(c);
    --altura;
    ++p;
    if (altura == 0) {
      pos = p;
      return true;
    }
    espera = Espera::SeparadorOuFim;
  }
}

// Validates one value from `pos`; on success `pos` is just past it.
bool validarValor(std::string_view texto, std::size_t& pos, ErroDeSintaxe& erro);

// Validates a whole document: one value with only white space around it.
bool validarDocumento(std::string_view texto, ErroDeSintaxe& erro);

}  // namespace tarv::json
