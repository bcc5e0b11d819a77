// Our JSON writer. It appends to a text in one pass, in the program's fixed form: two spaces
// per level, "key": value, [] and {} for empty containers, and escapes chosen per use (HTML
// escaping on for the configuration file and plain status output, off for --json).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/erro.h"

namespace tarv {

struct OpcoesDeEscrita {
  // Two spaces per level, one key or item per line. Off gives the compact form.
  bool indentar = true;
  // "<", ">" and "&" inside strings as \u003c, \u003e and \u0026.
  bool escaparHTML = true;
  // A "\n" after the value.
  bool novaLinhaFinal = false;
};

class EscritorJSON {
 public:
  explicit EscritorJSON(OpcoesDeEscrita opcoes = {}) : opcoes_(opcoes) {}

  void abrirObjeto() { abrir('{'); }
  void fecharObjeto() { fechar('}'); }
  void abrirLista() { abrir('['); }
  void fecharLista() { fechar(']'); }

  // The key of the object member whose value comes next.
  void chave(std::string_view k);

  void texto(std::string_view s);
  void inteiro(int64_t n);
  // NaN and the infinities have no JSON form: they make the writing fail.
  void numero(double d);
  void booleano(bool b);
  void nulo();

  // A JSON value already in text form, written with its tokens unchanged; only the white space
  // between tokens follows this writer's layout. Text that is not one JSON value makes the
  // writing fail.
  void bruto(std::string_view json);

  // The text written so far, with the final newline when asked for; or the first failure.
  Resultado<std::string> concluir() &&;

  // Token-level access for `bruto`: a key or a scalar exactly as written.
  void chaveLiteral(std::string_view token);
  void escalarLiteral(std::string_view token);
  void abrir(char c);
  void fechar(char c);

 private:
  void antesDeValor();
  void quebrarLinha(std::size_t nivel);
  void escaparTexto(std::string_view s);
  void falhar(std::string motivo);

  OpcoesDeEscrita opcoes_;
  std::string saida_;
  // One entry per open container: whether it has an element yet.
  std::vector<bool> temElemento_;
  bool aposChave_ = false;
  std::optional<Erro> erro_;
};

}  // namespace tarv
