#include "cli/emitir_json.h"

#include <algorithm>

#include "cli/texto.h"
#include "tarv/json/escrita.h"
#include "tarv/json/leitura.h"
#include "tarv/json/sintaxe.h"

namespace tarv::cli {

std::string eventoEmUmaLinha(std::string_view dados) {
  json::ErroDeSintaxe erro;
  if (json::utf8Valido(dados) && json::validarDocumento(dados, erro)) {
    std::string linha(dados);
    // Inside a document that passed, a line break can only be white space between tokens.
    std::ranges::replace(linha, '\n', ' ');
    std::ranges::replace(linha, '\r', ' ');
    linha += '\n';
    return linha;
  }
  EscritorJSON escritor({.indentar = false, .escaparHTML = false, .novaLinhaFinal = true});
  escritor.texto(dados);
  auto texto = std::move(escritor).concluir();
  // A string always has a JSON form; the fallback only keeps the line a JSON value.
  return texto ? std::move(*texto) : std::string("\"\"\n");
}

}  // namespace tarv::cli
