// --json output: any record, list of records or small ad-hoc object, indented by two spaces,
// "<", ">" and "&" left as they are, and a final newline.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "cli/saida_em_descritor.h"
#include "tarv/erro.h"
#include "tarv/registros/registro.h"

namespace tarv::cli {

inline constexpr OpcoesDeEscrita OpcoesDeEmissao{
    .indentar = true, .escaparHTML = false, .novaLinhaFinal = true};

// Writes `valor` to `saida` in the given form. Fails when the value has no JSON form (a NaN, a
// malformed verbatim value) or the stream refuses the bytes; nothing is written in the first
// case.
template <class T>
Resultado<void> escreverEmJSON(std::ostream& saida, const T& valor, OpcoesDeEscrita opcoes) {
  TRY(texto, paraJSON(valor, opcoes));
  saida.write(texto.data(), static_cast<std::streamsize>(texto.size()));
  if (const int f = falhaDaSaida(saida)) return falha(erroDeSaida(f));
  return {};
}

// Writes `valor` to `saida` in the --json form.
template <class T>
Resultado<void> emitirJSON(std::ostream& saida, const T& valor) {
  return escreverEmJSON(saida, valor, OpcoesDeEmissao);
}

// The data of one streamed event as one line of --json output, newline included: the data as
// sent when it is a JSON document (line breaks between its tokens become spaces), otherwise the
// data as a JSON string. Every line is then one JSON value.
std::string eventoEmUmaLinha(std::string_view dados);

}  // namespace tarv::cli
