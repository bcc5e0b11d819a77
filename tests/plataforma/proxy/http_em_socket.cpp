#include "http_em_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>

namespace proxy {

namespace {

constexpr std::size_t LimiteDaCabeca = 64 * 1024;

std::string_view aparar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool contemPalavra(std::string_view lista, std::string_view palavra) {
  while (!lista.empty()) {
    auto fim = lista.find(',');
    if (mesmoNome(aparar(lista.substr(0, fim)), palavra)) return true;
    if (fim == std::string_view::npos) break;
    lista.remove_prefix(fim + 1);
  }
  return false;
}

std::optional<Corpo> porTamanho(const Cabeca& c) {
  if (auto te = c.valor("Transfer-Encoding"); te && contemPalavra(*te, "chunked"))
    return Corpo{Enquadramento::Blocos, 0};
  auto cl = c.valor("Content-Length");
  if (!cl) return std::nullopt;
  std::size_t n = 0;
  auto [fim, erro] = std::from_chars(cl->data(), cl->data() + cl->size(), n);
  if (erro != std::errc() || fim != cl->data() + cl->size()) return Corpo{Enquadramento::Nenhum};
  return Corpo{n > 0 ? Enquadramento::Tamanho : Enquadramento::Nenhum, n};
}

}  // namespace

bool mesmoNome(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool Leitor::encher() {
  char buf[16 * 1024];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      guardado_.append(buf, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

bool Leitor::cabeca(std::string& destino) {
  for (;;) {
    auto fim = guardado_.find("\r\n\r\n");
    if (fim != std::string::npos) {
      if (fim + 4 > LimiteDaCabeca) return false;
      destino = guardado_.substr(0, fim + 4);
      guardado_.erase(0, fim + 4);
      return true;
    }
    if (guardado_.size() >= LimiteDaCabeca || !encher()) return false;
  }
}

bool Leitor::linha(std::string& destino) {
  for (;;) {
    auto fim = guardado_.find("\r\n");
    if (fim != std::string::npos) {
      destino = guardado_.substr(0, fim + 2);
      guardado_.erase(0, fim + 2);
      return true;
    }
    if (guardado_.size() > LimiteDaCabeca || !encher()) return false;
  }
}

bool Leitor::exato(std::size_t n, std::string& destino) {
  while (guardado_.size() < n)
    if (!encher()) return false;
  destino.append(guardado_, 0, n);
  guardado_.erase(0, n);
  return true;
}

bool Leitor::algum(std::size_t maximo, std::string& destino) {
  if (guardado_.empty() && !encher()) return false;
  const std::size_t n = std::min(maximo, guardado_.size());
  destino.append(guardado_, 0, n);
  guardado_.erase(0, n);
  return true;
}

std::optional<std::string> Cabeca::valor(std::string_view nome) const {
  for (const auto& [n, v] : campos)
    if (mesmoNome(n, nome)) return v;
  return std::nullopt;
}

void Cabeca::remover(std::string_view nome) {
  std::erase_if(campos, [&](const auto& c) { return mesmoNome(c.first, nome); });
}

std::string Cabeca::emTexto() const {
  std::string s = primeiraLinha + "\r\n";
  for (const auto& [n, v] : campos) s += n + ": " + v + "\r\n";
  return s + "\r\n";
}

std::optional<Cabeca> lerCabeca(const std::string& texto) {
  Cabeca c;
  std::string_view resto = texto;
  auto fim = resto.find("\r\n");
  if (fim == std::string_view::npos || fim == 0) return std::nullopt;
  c.primeiraLinha = std::string(resto.substr(0, fim));
  resto.remove_prefix(fim + 2);
  while (!resto.empty()) {
    fim = resto.find("\r\n");
    auto linha = resto.substr(0, fim);
    resto = fim == std::string_view::npos ? std::string_view{} : resto.substr(fim + 2);
    if (linha.empty()) break;
    auto doisPontos = linha.find(':');
    if (doisPontos == std::string_view::npos) return std::nullopt;
    c.campos.emplace_back(std::string(linha.substr(0, doisPontos)),
                          std::string(aparar(linha.substr(doisPontos + 1))));
  }
  return c;
}

Corpo corpoDoPedido(const Cabeca& pedido) {
  return porTamanho(pedido).value_or(Corpo{});
}

int statusDe(const Cabeca& resposta) {
  // "HTTP/1.1 200 OK"
  auto espaco = resposta.primeiraLinha.find(' ');
  if (espaco == std::string::npos) return 0;
  int status = 0;
  const char* inicio = resposta.primeiraLinha.data() + espaco + 1;
  std::from_chars(inicio, resposta.primeiraLinha.data() + resposta.primeiraLinha.size(), status);
  return status;
}

Corpo corpoDaResposta(const Cabeca& resposta, std::string_view metodo) {
  const int status = statusDe(resposta);
  if (metodo == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304)
    return Corpo{};
  return porTamanho(resposta).value_or(Corpo{Enquadramento::AteFechar});
}

bool escrever(int fd, std::string_view dados) {
  while (!dados.empty()) {
    ssize_t n = ::send(fd, dados.data(), dados.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    dados.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void resetar(int fd) {
  // Connecting to AF_UNSPEC disconnects a TCP socket, and Linux sends a reset from an open
  // connection; the descriptor is still closed by its owner.
  sockaddr nenhum{};
  nenhum.sa_family = AF_UNSPEC;
  ::connect(fd, &nenhum, sizeof nenhum);
}

void encerrar(int fd) {
  ::shutdown(fd, SHUT_RDWR);
}

}  // namespace proxy
