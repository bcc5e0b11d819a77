/*
 * Turns fault requests into Falha values and hands them out to the requests they fit. A header
 * value is split by paresDoCabecalho, and lerFalha checks the pairs and fills in a fault. Falhas
 * keeps programmed faults in order of arrival, and tomar takes the first that fits. Its methods
 * lock one mutex, so they can be called from several threads.
 */
#include "falhas.h"

#include <charconv>

namespace plataforma {

namespace {

std::string_view aparar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole text must be a number from 0 up to the int limit: "", "12x" and "-1" fail. destino can
// be overwritten even on failure, as with "-1", so callers must discard it when this returns
// false.
bool inteiro(std::string_view s, int& destino) {
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), destino);
  return erro == std::errc() && fim == s.data() + s.size() && destino >= 0;
}

std::optional<TipoDeFalha> tipoDe(std::string_view nome) {
  if (nome == "lenta") return TipoDeFalha::Lenta;
  if (nome == "status") return TipoDeFalha::Status;
  if (nome == "malformada") return TipoDeFalha::Malformada;
  if (nome == "truncada") return TipoDeFalha::Truncada;
  if (nome == "queda") return TipoDeFalha::Queda;
  if (nome == "travada") return TipoDeFalha::Travada;
  if (nome == "encerrada") return TipoDeFalha::Encerrada;
  return std::nullopt;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> paresDoCabecalho(std::string_view valor) {
  std::vector<std::pair<std::string, std::string>> pares;
  while (!valor.empty()) {
    auto fim = valor.find(';');
    auto par = aparar(valor.substr(0, fim));
    // Without a ';' the rest is the last pair and the loop ends. "tipo=status;;status=500; x"
    // gives three pairs, the last being x with an empty value; the empty piece is skipped.
    valor = fim == std::string_view::npos ? std::string_view{} : valor.substr(fim + 1);
    if (par.empty()) continue;
    auto igual = par.find('=');
    if (igual == std::string_view::npos)
      pares.emplace_back(std::string(par), "");
    else
      pares.emplace_back(std::string(aparar(par.substr(0, igual))),
                         std::string(aparar(par.substr(igual + 1))));
  }
  return pares;
}

// Stops at the first bad pair and puts the reason in erro, which is left alone on success. A
// repeated name overwrites the earlier value.
std::optional<Falha> lerFalha(const std::vector<std::pair<std::string, std::string>>& pares,
                              std::string& erro) {
  Falha f;
  bool temTipo = false;
  for (const auto& [nome, valor] : pares) {
    bool ok = true;
    if (nome == "tipo") {
      auto t = tipoDe(valor);
      ok = t.has_value();
      if (ok) f.tipo = *t;
      temTipo = ok;
    } else if (nome == "ms") {
      ok = inteiro(valor, f.ms);
    } else if (nome == "status") {
      ok = inteiro(valor, f.status) && f.status >= 100 && f.status <= 599;
    } else if (nome == "corpo") {
      f.corpo = valor;
    } else if (nome == "eventos") {
      ok = inteiro(valor, f.eventos);
    } else if (nome == "caminho") {
      f.caminho = valor;
    } else if (nome == "metodo") {
      f.metodo = valor;
    } else if (nome == "vezes") {
      ok = inteiro(valor, f.vezes);
    } else {
      erro = "parâmetro desconhecido: " + nome;
      return std::nullopt;
    }
    if (!ok) {
      erro = "valor inválido para " + nome + ": " + valor;
      return std::nullopt;
    }
  }
  if (!temTipo) {
    erro = "diga o tipo: lenta, status, malformada, truncada, queda, travada ou encerrada";
    return std::nullopt;
  }
  return f;
}

void Falhas::programar(Falha f) {
  std::lock_guard trava(mtx_);
  fila_.push_back(std::move(f));
}

void Falhas::limpar() {
  std::lock_guard trava(mtx_);
  fila_.clear();
}

std::optional<Falha> Falhas::tomar(std::string_view metodo, std::string_view alvo) {
  std::lock_guard trava(mtx_);
  for (auto it = fila_.begin(); it != fila_.end(); ++it) {
    if (!it->metodo.empty() && it->metodo != metodo) continue;
    if (!alvo.starts_with(it->caminho)) continue;
    // Copied before the count drops, because erase destroys the element. With vezes at 2, the
    // first match leaves 1 and the second removes the fault.
    Falha f = *it;
    if (it->vezes > 0 && --it->vezes == 0) fila_.erase(it);
    return f;
  }
  return std::nullopt;
}

}  // namespace plataforma
