#include "tarv/http/rastro.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "tarv/arquivos.h"
#include "tarv/duracao.h"
#include "tarv/http/endereco.h"
#include "tarv/inerte.h"
#include "tarv/json/sintaxe.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

constexpr std::string_view kOculto = "***";

// Reads a JSON text once, copying it to `saida` and putting "***" in place of the value of
// every member whose name is a credential. Tolerant: text cut short or no JSON at all is
// copied as far as it goes.
class Ocultador {
 public:
  explicit Ocultador(std::string_view s) : s_(s) { saida_.reserve(s.size()); }

  std::string executar() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '"') {
        const std::size_t inicio = i_;
        std::string texto = lerCadeia();
        saida_.append(s_.substr(inicio, i_ - inicio));
        if (esperaChave()) {
          chave_ = std::move(texto);
          chaveLida_ = true;
        }
        continue;
      }
      saida_ += c;
      ++i_;
      if (c == '{') {
        pilha_.push_back('{');
        chaveLida_ = false;
      } else if (c == '[') {
        pilha_.push_back('[');
      } else if ((c == '}' || c == ']') && !pilha_.empty()) {
        pilha_.pop_back();
      } else if (c == ',') {
        chaveLida_ = false;
      } else if (c == ':' && chaveLida_ && !pilha_.empty() && pilha_.back() == '{') {
        chaveLida_ = false;
        if (ehCredencial(chave_)) ocultarValor();
      }
    }
    return std::move(saida_);
  }

 private:
  // A string starts right here where a member's name goes.
  bool esperaChave() const { return !pilha_.empty() && pilha_.back() == '{' && !chaveLida_; }

  // The string at `i_` (its opening quote), decoded as far as its escapes go; `i_` ends past
  // its closing quote, or at the end of a text that was cut inside it.
  std::string lerCadeia() {
    std::string texto;
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') {
      if (s_[i_] != '\\') {
        texto += s_[i_++];
        continue;
      }
      if (i_ + 1 >= s_.size()) {
        i_ = s_.size();
        break;
      }
      const char e = s_[i_ + 1];
      i_ += 2;
      if (e == 'u' && i_ + 4 <= s_.size()) {
        int v = 0;
        for (int k = 0; k < 4 && v >= 0; ++k) {
          const int h = valorHex(s_[i_ + k]);
          v = h < 0 ? -1 : v * 16 + h;
        }
        // Only ASCII matters for a member's name; nothing else can spell a credential.
        texto += v >= 0 && v < 0x80 ? static_cast<char>(v) : '?';
        i_ += 4;
      } else {
        texto += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      }
    }
    if (i_ < s_.size()) ++i_;
    return texto;
  }

  // Skips the value after a credential's ':' (blank space kept), whatever its kind, and
  // writes "***" in its place.
  void ocultarValor() {
    while (i_ < s_.size() && json::ehEspacoJSON(s_[i_])) saida_ += s_[i_++];
    if (i_ >= s_.size()) {
      saida_ += kOculto;
      return;
    }
    const char c = s_[i_];
    if (c == '"') {
      (void)lerCadeia();
    } else if (c == '{' || c == '[') {
      int profundidade = 0;
      while (i_ < s_.size()) {
        const char d = s_[i_];
        if (d == '"') {
          (void)lerCadeia();
          continue;
        }
        ++i_;
        if (d == '{' || d == '[') ++profundidade;
        if ((d == '}' || d == ']') && --profundidade == 0) break;
      }
    } else {
      while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '}' && s_[i_] != ']' &&
             !json::ehEspacoJSON(s_[i_]))
        ++i_;
    }
    saida_ += '"';
    saida_ += kOculto;
    saida_ += '"';
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::string saida_;
  std::vector<char> pilha_;
  std::string chave_;
  bool chaveLida_ = false;
};

std::string decodificarDoFormulario(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      r += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && valorHex(s[i + 1]) >= 0 &&
               valorHex(s[i + 2]) >= 0) {
      r += static_cast<char>(valorHex(s[i + 1]) * 16 + valorHex(s[i + 2]));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

bool pareceJSON(std::string_view corpo) {
  const auto inicio = corpo.find_first_not_of(" \t\r\n");
  return inicio != std::string_view::npos && (corpo[inicio] == '{' || corpo[inicio] == '[');
}

}  // namespace

bool rastroPedido() {
  const char* v = std::getenv("TARV_DEBUG");
  return v && std::string_view(v) == "api";
}

bool ehCredencial(std::string_view nome) {
  static constexpr std::array<std::string_view, 10> kNomes = {
      "access_token",  "refresh_token", "id_token", "token",       "credential",
      "client_secret", "password",      "secret",   "device_code", "authorization",
  };
  return std::ranges::any_of(kNomes,
                             [&](std::string_view n) { return iguaisSemCaixaASCII(n, nome); });
}

std::string ocultarNoJSON(std::string_view json) {
  return Ocultador(json).executar();
}

std::string ocultarNoFormulario(std::string_view formulario) {
  std::string r;
  r.reserve(formulario.size());
  while (true) {
    const auto e = formulario.find('&');
    const std::string_view par = formulario.substr(0, e);
    const auto igual = par.find('=');
    if (igual != std::string_view::npos &&
        ehCredencial(decodificarDoFormulario(par.substr(0, igual)))) {
      r.append(par.substr(0, igual + 1));
      r += kOculto;
    } else {
      r.append(par);
    }
    if (e == std::string_view::npos) break;
    r += '&';
    formulario.remove_prefix(e + 1);
  }
  return r;
}

std::string ocultarNoCorpo(std::string_view tipo, std::string_view corpo) {
  const auto semParametros = tipo.substr(0, tipo.find(';'));
  if (iguaisSemCaixaASCII(semParametros, "application/x-www-form-urlencoded"))
    return ocultarNoFormulario(corpo);
  const bool json = semParametros.find("json") != std::string_view::npos ||
                    semParametros.find("JSON") != std::string_view::npos;
  if (json || pareceJSON(corpo)) return ocultarNoJSON(corpo);
  return std::string(corpo);
}

std::string ocultarNoEndereco(std::string_view url) {
  std::string r = mascararSenha(url);
  const auto consulta = r.find('?');
  if (consulta == std::string::npos) return r;
  const auto fragmento = r.find('#', consulta);
  const std::string fim = fragmento == std::string::npos ? "" : r.substr(fragmento);
  const std::string pares = r.substr(
      consulta + 1, fragmento == std::string::npos ? std::string::npos : fragmento - consulta - 1);
  return r.substr(0, consulta + 1) + ocultarNoFormulario(pares) + fim;
}

std::string ocultarNoCabecalho(std::string_view nome, std::string_view valor) {
  for (std::string_view secreto : {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"})
    if (iguaisSemCaixaASCII(nome, secreto)) return std::string(kOculto);
  return std::string(valor);
}

Rastro::Rastro(int fd) : fd_(fd), inicio_(std::chrono::steady_clock::now()) {}

Rastro::~Rastro() {
  fim();
}

void Rastro::linha(char sentido, std::string_view texto) const {
  escrever(sentido, inerte(texto));
}

void Rastro::linhaNossa(char sentido, std::string_view texto) const {
  escrever(sentido, inerte(texto, Codificacao::UTF8));
}

void Rastro::escrever(char sentido, std::string_view texto) const {
  std::string l(kPrefixoDoRastro);
  l += sentido;
  if (!texto.empty()) {
    l += ' ';
    l += texto;
  }
  l += '\n';
  // One write per line; a trace that cannot be written is let go.
  escreverTudo(fd_, l);
}

void Rastro::linhasDe(char sentido, std::string_view texto) const {
  while (!texto.empty()) {
    const auto quebra = texto.find('\n');
    std::string_view l = texto.substr(0, quebra);
    if (l.ends_with('\r')) l.remove_suffix(1);
    linha(sentido, l);
    if (quebra == std::string_view::npos) break;
    texto.remove_prefix(quebra + 1);
  }
}

std::string Rastro::decorrido() const {
  return textoDaDuracao(std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - inicio_));
}

void Rastro::pedido(const PedidoHTTP& pedido) {
  linha('>', pedido.metodo + " " + ocultarNoEndereco(pedido.url));
  std::string tipo;
  for (const Cabecalho& c : pedido.cabecalhos) {
    if (iguaisSemCaixaASCII(c.nome, "Content-Type")) tipo = c.valor;
    linha('>', c.nome + ": " + ocultarNoCabecalho(c.nome, c.valor));
  }
  if (!pedido.corpo || pedido.corpo->empty()) return;
  linha('>', "");
  const std::string_view corpo = *pedido.corpo;
  linhasDe('>', ocultarNoCorpo(tipo, corpo.substr(0, kCorpoNoRastro)));
  if (corpo.size() > kCorpoNoRastro)
    linhaNossa('>', "… corpo cortado: " + std::to_string(kCorpoNoRastro) + " de " +
                        std::to_string(corpo.size()) + " bytes");
}

void Rastro::resposta(int status, const Cabecalhos& cabecalhos, std::string_view endereco) {
  respondeu_ = true;
  linhaNossa('<', std::to_string(status) + " em " + decorrido());
  if (!endereco.empty())
    linhaNossa('<', "(redirecionado para " + inerte(ocultarNoEndereco(endereco)) + ")");
  for (const Cabecalho& c : cabecalhos) {
    if (iguaisSemCaixaASCII(c.nome, "Content-Type")) tipo_ = c.valor;
    linha('<', c.nome + ": " + ocultarNoCabecalho(c.nome, c.valor));
  }
  fluxo_ = std::string_view(tipo_).substr(0, tipo_.find(';')) == "text/event-stream";
  if (fluxo_) linha('<', "");
}

void Rastro::linhaDoFluxo(std::string_view texto) {
  if (texto.ends_with('\r')) texto.remove_suffix(1);
  if (texto.empty()) return;
  // An event's data is JSON here; a credential inside it is hidden like anywhere else.
  if (texto.starts_with("data:")) {
    linha('<', "data:" + ocultarNoCorpo("", texto.substr(5)));
    return;
  }
  linha('<', texto);
}

void Rastro::corpo(const char* dados, std::size_t n) {
  if (acabou_ || n == 0) return;
  const std::string_view chegou(dados, n);
  recebidos_ += n;
  if (!fluxo_) {
    if (retido_.size() < kCorpoNoRastro)
      retido_.append(chegou.substr(0, kCorpoNoRastro - retido_.size()));
    return;
  }
  // Each complete line at once; a line longer than the limit is shown cut.
  std::string_view resto = chegou;
  while (!resto.empty()) {
    const auto quebra = resto.find('\n');
    const std::string_view parte = resto.substr(0, quebra);
    const std::size_t cabe = kCorpoNoRastro - std::min(kCorpoNoRastro, retido_.size());
    if (!linhaCortada_ && parte.size() > cabe) {
      retido_.append(parte.substr(0, cabe));
      linhaDoFluxo(retido_);
      linhaNossa('<', "… linha cortada em " + std::to_string(kCorpoNoRastro) + " bytes");
      retido_.clear();
      linhaCortada_ = true;
    } else if (!linhaCortada_) {
      retido_.append(parte);
    }
    if (quebra == std::string_view::npos) break;
    if (!linhaCortada_) linhaDoFluxo(retido_);
    retido_.clear();
    linhaCortada_ = false;
    resto.remove_prefix(quebra + 1);
  }
}

void Rastro::fim() {
  if (acabou_ || !respondeu_) return;
  acabou_ = true;
  if (fluxo_) {
    if (!retido_.empty() && !linhaCortada_) linhaDoFluxo(retido_);
  } else if (!retido_.empty()) {
    linha('<', "");
    linhasDe('<', ocultarNoCorpo(tipo_, retido_));
    if (recebidos_ > retido_.size())
      linhaNossa('<', "… corpo cortado: " + std::to_string(retido_.size()) + " de " +
                          std::to_string(recebidos_) + " bytes");
  }
  retido_.clear();
  linhaNossa('<', "fim do corpo: " + std::to_string(recebidos_) + " bytes em " + decorrido());
}

void Rastro::falhou(const Erro& erro) {
  fim();
  acabou_ = true;
  linhaNossa('!', erro.mensagem() + " (após " + decorrido() + ")");
}

}  // namespace tarv
