#include "falhas.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <thread>

namespace plataforma {

bool dormirSalvoParada(const std::atomic<bool>& parando, std::chrono::milliseconds d) {
  const auto fim = std::chrono::steady_clock::now() + d;
  while (!parando) {
    auto resta = fim - std::chrono::steady_clock::now();
    if (resta <= std::chrono::steady_clock::duration::zero()) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(resta, std::chrono::milliseconds(20)));
  }
  return false;
}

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

struct NomeDoTipo {
  TipoDeFalha tipo;
  const char* nome;
};

constexpr NomeDoTipo Tipos[] = {
    {TipoDeFalha::Lenta, "lenta"},
    {TipoDeFalha::Status, "status"},
    {TipoDeFalha::Malformada, "malformada"},
    {TipoDeFalha::Truncada, "truncada"},
    {TipoDeFalha::Queda, "queda"},
    {TipoDeFalha::Travada, "travada"},
    {TipoDeFalha::Encerrada, "encerrada"},
    {TipoDeFalha::Reset, "reset"},
    {TipoDeFalha::ResetDepois, "reset-depois"},
    {TipoDeFalha::Fechada, "fechada"},
};

std::optional<TipoDeFalha> tipoDe(std::string_view nome) {
  for (const auto& t : Tipos)
    if (nome == t.nome) return t.tipo;
  return std::nullopt;
}

const char* nomeDoTipo(TipoDeFalha tipo) {
  for (const auto& t : Tipos)
    if (t.tipo == tipo) return t.nome;
  return "";
}

// splitmix64: every bit of the input moves every bit of the output, so consecutive request
// numbers draw unrelated values.
uint64_t misturar(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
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
    } else if (nome == "retry-after") {
      f.retryAfter = valor;
      ok = !valor.empty();
    } else if (nome == "depois") {
      ok = valor == "0" || valor == "1";
      f.depois = valor == "1";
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
    erro =
        "diga o tipo: lenta, status, malformada, truncada, queda, travada, encerrada, reset, "
        "reset-depois ou fechada";
    return std::nullopt;
  }
  return f;
}

std::string emCabecalho(const Falha& f) {
  std::string s = std::string("tipo=") + nomeDoTipo(f.tipo);
  s += "; ms=" + std::to_string(f.ms) + "; status=" + std::to_string(f.status);
  s += "; eventos=" + std::to_string(f.eventos);
  if (!f.retryAfter.empty()) s += "; retry-after=" + f.retryAfter;
  if (f.depois) s += "; depois=1";
  return s;
}

std::string retryAfterDe(const Falha& f) {
  if (f.tipo != TipoDeFalha::Status) return "";
  if (!f.retryAfter.empty()) return f.retryAfter;
  return f.status == 429 ? RetryAfterPadrao : "";
}

std::string paginaDoBalanceador(int status) {
  const char* titulo = "Serviço indisponível";
  const char* texto = "O balanceador não achou quem atendesse.";
  if (status == 502) {
    titulo = "Gateway inválido";
    texto = "O balanceador recebeu uma resposta inválida de quem atende.";
  } else if (status == 504) {
    titulo = "Tempo esgotado no gateway";
    texto = "O balanceador cansou de esperar por quem atende.";
  } else if (status == 429) {
    titulo = "Requisições demais";
    texto = "Espere um pouco antes de tentar de novo.";
  }
  return std::string("<html><head><title>") + titulo + "</title></head><body><h1>" + titulo +
         "</h1><p>" + texto + "</p></body></html>";
}

std::optional<Falha> falhaDoNome(std::string_view nome, const PlanoDeFalhas& plano) {
  Falha f;
  std::string_view status = nome;
  if (status.ends_with("-depois")) {
    status.remove_suffix(std::string_view("-depois").size());
    f.depois = true;
  }
  if (inteiro(status, f.status)) {
    if (f.status < 100 || f.status > 599) return std::nullopt;
    f.tipo = TipoDeFalha::Status;
    if (f.status == 429) f.retryAfter = plano.retryAfter;
    return f;
  }
  auto tipo = tipoDe(nome);
  if (!tipo || *tipo == TipoDeFalha::Status) return std::nullopt;
  f.depois = false;
  f.tipo = *tipo;
  if (f.tipo == TipoDeFalha::Lenta || f.tipo == TipoDeFalha::Travada) f.ms = plano.pausaMs;
  return f;
}

std::string nomeDaFalha(const Falha& f) {
  if (f.tipo != TipoDeFalha::Status) return nomeDoTipo(f.tipo);
  return std::to_string(f.status) + (f.depois ? "-depois" : "");
}

bool lerRoteiro(std::string_view texto, std::map<int, std::string>& roteiro, std::string& erro) {
  const PlanoDeFalhas qualquer;
  while (!texto.empty()) {
    auto fim = texto.find(',');
    auto item = aparar(texto.substr(0, fim));
    texto = fim == std::string_view::npos ? std::string_view{} : texto.substr(fim + 1);
    auto doisPontos = item.find(':');
    int numero = 0;
    if (doisPontos == std::string_view::npos || !inteiro(item.substr(0, doisPontos), numero) ||
        numero < 1) {
      erro = "no roteiro, cada item é NÚMERO:FALHA (de 1 em diante): \"" + std::string(item) + "\"";
      return false;
    }
    auto nome = item.substr(doisPontos + 1);
    if (!falhaDoNome(nome, qualquer)) {
      erro = "falha desconhecida no roteiro: \"" + std::string(nome) + "\"";
      return false;
    }
    roteiro[numero] = std::string(nome);
  }
  return true;
}

bool lerTaxa(std::string_view texto, double& taxa) {
  double v = 0;
  auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
  if (erro != std::errc() || fim != texto.data() + texto.size() || !(v >= 0 && v <= 1))
    return false;
  taxa = v;
  return true;
}

bool lerSemente(std::string_view texto, uint64_t& semente) {
  auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), semente);
  return erro == std::errc() && fim == texto.data() + texto.size();
}

std::optional<Falha> falhaDoNumero(const PlanoDeFalhas& plano, int numero) {
  if (auto it = plano.roteiro.find(numero); it != plano.roteiro.end())
    return falhaDoNome(it->second, plano);
  if (plano.taxa <= 0) return std::nullopt;
  const uint64_t sorteio = misturar(plano.semente ^ misturar(static_cast<uint64_t>(numero)));
  // The top 53 bits as a fraction in [0, 1).
  const double fracao = static_cast<double>(sorteio >> 11) * 0x1.0p-53;
  if (fracao >= plano.taxa) return std::nullopt;
  const auto qual = misturar(sorteio) % std::size(FalhasSorteaveis);
  return falhaDoNome(FalhasSorteaveis[qual], plano);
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

void Falhas::planejar(PlanoDeFalhas plano) {
  std::lock_guard trava(mtx_);
  plano_ = std::move(plano);
  contadas_ = 0;
  aplicadas_.clear();
}

Falhas::Numerada Falhas::numerar(std::string_view metodo, std::string_view alvo) {
  std::lock_guard trava(mtx_);
  const int numero = ++contadas_;
  auto f = falhaDoNumero(plano_, numero);
  if (f) aplicadas_.push_back({numero, std::string(metodo), std::string(alvo), nomeDaFalha(*f)});
  return {numero, std::move(f)};
}

int Falhas::contadas() const {
  std::lock_guard trava(mtx_);
  return contadas_;
}

std::vector<FalhaAplicada> Falhas::aplicadas() const {
  std::lock_guard trava(mtx_);
  return aplicadas_;
}

}  // namespace plataforma
