#include "tarv/json/leitura_impl.h"

namespace tarv {

LeitorJSON::LeitorJSON() : estado_(std::make_unique<Estado>()) {}
LeitorJSON::~LeitorJSON() = default;
LeitorJSON::LeitorJSON(LeitorJSON&&) noexcept = default;
LeitorJSON& LeitorJSON::operator=(LeitorJSON&&) noexcept = default;

namespace json::detalhe {

namespace {

const char* motivoDoParser(simdjson::error_code e) {
  switch (e) {
    case simdjson::EMPTY:
      return "fim inesperado do JSON";
    case simdjson::NUMBER_ERROR:
      return "número inválido";
    case simdjson::NUMBER_OUT_OF_RANGE:
      return "número fora do intervalo";
    case simdjson::STRING_ERROR:
      return "texto inválido";
    case simdjson::UTF8_ERROR:
      return "UTF-8 inválido";
    case simdjson::UNESCAPED_CHARS:
      return "caractere de controle dentro de um texto";
    case simdjson::DEPTH_ERROR:
      return "aninhamento profundo demais";
    case simdjson::CAPACITY:
      return "documento grande demais";
    case simdjson::MEMALLOC:
      return "memória insuficiente";
    case simdjson::TRAILING_CONTENT:
      return "conteúdo depois do valor JSON";
    default:
      return "JSON malformado";
  }
}

}  // namespace

bool Leitura::falhaDoParser(simdjson::error_code e) {
  sintaxe = true;
  motivo = motivoDoParser(e);
  return false;
}

const char* nomeDoTipo(od::json_type t) {
  switch (t) {
    case od::json_type::array:
      return "uma lista";
    case od::json_type::object:
      return "um objeto";
    case od::json_type::number:
      return "um número";
    case od::json_type::string:
      return "um texto";
    case od::json_type::boolean:
      return "um booleano";
    case od::json_type::null:
      return "null";
  }
  return "um valor";
}

bool esperava(Leitura& l, const char* esperado, od::json_type veio) {
  return l.falhaDeTipo(std::string("esperava ") + esperado + ", veio " + nomeDoTipo(veio));
}

bool inteiroRecusado(Leitura& l, std::string_view token, simdjson::error_code e) {
  while (!token.empty() && ehEspacoJSON(token.back())) token.remove_suffix(1);
  json::ErroDeSintaxe erro;
  if (json::detalhe::fimDoNumero(token, 0, erro) != token.size()) return l.falhaDoParser(e);
  if (token.find_first_of(".eE") != std::string_view::npos)
    return l.falhaDeTipo("esperava um inteiro, veio o número " + std::string(token));
  return l.falhaDeTipo("inteiro fora do intervalo de 64 bits: " + std::string(token));
}

bool capturarValor(Leitura& l, const char* inicio, std::string_view& texto) {
  std::size_t pos = static_cast<std::size_t>(inicio - l.documento.data());
  std::size_t comeco = pos;
  json::ErroDeSintaxe erro;
  if (!json::validarValor(l.documento, pos, erro)) {
    l.sintaxe = true;
    l.motivo = erro.motivo;
    return false;
  }
  texto = l.documento.substr(comeco, pos - comeco);
  return true;
}

Erro erroDeDecodificacao(const Leitura& l) {
  // A syntax error anywhere in the document outranks a type error: report the first one, with
  // its position, as the scanner sees it.
  json::ErroDeSintaxe erro;
  if (!json::validarDocumento(l.documento, erro)) {
    if (erro.posicao >= l.documento.size()) return Erro::novo(erro.motivo);
    return Erro::novo(erro.motivo + " (posição " + std::to_string(erro.posicao + 1) + ")");
  }
  if (l.caminho.empty()) return Erro::novo(l.motivo);
  std::string onde;
  for (auto it = l.caminho.rbegin(); it != l.caminho.rend(); ++it) {
    if (!onde.empty() && it->front() != '[') onde += '.';
    onde += *it;
  }
  return Erro::novo(onde + ": " + l.motivo);
}

}  // namespace json::detalhe

namespace json {

bool utf8Valido(std::string_view texto) {
  return simdjson::validate_utf8(texto.data(), texto.size());
}

}  // namespace json

}  // namespace tarv
