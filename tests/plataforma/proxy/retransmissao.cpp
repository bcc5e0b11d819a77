#include "retransmissao.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "http_em_socket.h"

namespace proxy {

using plataforma::Falha;
using plataforma::TipoDeFalha;

namespace {

const char* razao(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 429:
      return "Too Many Requests";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Erro";
  }
}

// What the front end answers by itself, in place of the platform.
std::string respostaPropria(const Falha& f) {
  int status = f.status;
  std::string tipo = "text/html";
  std::string corpo;
  if (f.tipo == TipoDeFalha::Malformada) {
    status = 200;
    tipo = "application/json";
    corpo = "{\"items\": [{\"id\": ";
  } else {
    corpo = plataforma::paginaDoBalanceador(status);
  }
  std::string s = "HTTP/1.1 " + std::to_string(status) + " " + razao(status) + "\r\n";
  s += "Content-Type: " + tipo + "\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\n";
  if (auto retry = plataforma::retryAfterDe(f); !retry.empty())
    s += "Retry-After: " + retry + "\r\n";
  return s + "\r\n" + corpo;
}

// "POST /api/v1/projects HTTP/1.1" → method and target.
std::pair<std::string, std::string> metodoEAlvo(const std::string& linha) {
  auto a = linha.find(' ');
  if (a == std::string::npos) return {linha, ""};
  auto b = linha.find(' ', a + 1);
  return {linha.substr(0, a), linha.substr(a + 1, b == std::string::npos ? b : b - a - 1)};
}

bool pedeFechar(const Cabeca& c) {
  auto v = c.valor("Connection");
  return v && mesmoNome(*v, "close");
}

// The trailer fields after the last chunk, through the blank line.
bool lerRemate(Leitor& de, std::string& destino) {
  for (;;) {
    std::string linha;
    if (!de.linha(linha)) return false;
    destino += linha;
    if (linha == "\r\n") return true;
  }
}

// The size that begins a chunk, its extensions ignored; nullopt when it is not hexadecimal.
std::optional<std::size_t> tamanhoDoBloco(const std::string& linha) {
  std::size_t n = 0;
  auto [fim, erro] = std::from_chars(linha.data(), linha.data() + linha.size(), n, 16);
  if (erro != std::errc() || fim == linha.data()) return std::nullopt;
  return n;
}

// A chunked body read whole, chunks as they came.
bool lerBlocos(Leitor& de, std::string& destino) {
  for (;;) {
    std::string linha;
    if (!de.linha(linha)) return false;
    destino += linha;
    auto n = tamanhoDoBloco(linha);
    if (!n) return false;
    if (*n == 0) return lerRemate(de, destino);
    if (!de.exato(*n + 2, destino)) return false;
  }
}

bool lerCorpo(Leitor& de, const Corpo& corpo, std::string& destino) {
  switch (corpo.modo) {
    case Enquadramento::Nenhum:
      return true;
    case Enquadramento::Tamanho:
      return de.exato(corpo.tamanho, destino);
    case Enquadramento::Blocos:
      return lerBlocos(de, destino);
    case Enquadramento::AteFechar:
      return false;
  }
  return false;
}

}  // namespace

struct Retransmissao::Sessao {
  Retransmissao& r;
  int cliente;
  Leitor doCliente;
  int alvo = -1;
  std::optional<Leitor> doAlvo;
  std::chrono::steady_clock::time_point ultimoUso;

  Sessao(Retransmissao& dono, int fd) : r(dono), cliente(fd), doCliente(fd) {}
  ~Sessao() {
    fecharAlvo();
    r.esquecer(cliente);
    ::close(cliente);
  }
  void fecharAlvo() {
    if (alvo < 0) return;
    r.esquecer(alvo);
    ::close(alvo);
    alvo = -1;
    doAlvo.reset();
  }
};

void Retransmissao::registrar(int fd) {
  std::lock_guard trava(mtx_);
  abertos_.insert(fd);
  if (parando_) ::shutdown(fd, SHUT_RDWR);
}

void Retransmissao::esquecer(int fd) {
  std::lock_guard trava(mtx_);
  abertos_.erase(fd);
}

void Retransmissao::pararTudo() {
  std::lock_guard trava(mtx_);
  parando_ = true;
  for (int fd : abertos_) ::shutdown(fd, SHUT_RDWR);
}

bool Retransmissao::esperar(int ms) const {
  return plataforma::dormirSalvoParada(parando_, std::chrono::milliseconds(ms));
}

bool Retransmissao::aguardarAlvo(int alvo, int cliente) const {
  while (!parando_) {
    pollfd fds[2] = {{alvo, POLLIN, 0}, {cliente, POLLRDHUP, 0}};
    if (::poll(fds, 2, 200) < 0) continue;
    if (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) return false;
    if (fds[0].revents) return true;
  }
  return false;
}

int Retransmissao::conectar() {
  addrinfo dica{};
  dica.ai_family = AF_UNSPEC;
  dica.ai_socktype = SOCK_STREAM;
  addrinfo* lista = nullptr;
  if (::getaddrinfo(destino_.host.c_str(), destino_.porta.c_str(), &dica, &lista) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = lista; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(lista);
  if (fd < 0) return -1;
  int um = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
  registrar(fd);
  return fd;
}

void Retransmissao::atender(int cliente) {
  registrar(cliente);
  int um = 1;
  ::setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
  Sessao s(*this, cliente);
  while (!parando_ && relayar(s)) {
  }
}

// One request and its answer; false when the connection ends.
bool Retransmissao::relayar(Sessao& s) {
  std::string texto;
  if (!s.doCliente.cabeca(texto)) return false;
  auto pedido = lerCabeca(texto);
  if (!pedido) return false;
  const auto [metodo, alvo] = metodoEAlvo(pedido->primeiraLinha);

  std::optional<Falha> f;
  // Admin endpoints pass untouched and uncounted.
  if (!alvo.starts_with("/_plataforma/")) {
    auto n = falhas_.numerar(metodo, alvo);
    f = n.falha;
    if (f)
      std::cerr << "proxy_de_falhas: pedido " << n.numero << " (" << metodo << " " << alvo
                << "): " << plataforma::nomeDaFalha(*f) << "\n";
  }
  auto tipo = [&](TipoDeFalha t) { return f && f->tipo == t; };
  if (tipo(TipoDeFalha::Fechada)) {
    encerrar(s.cliente);
    return false;
  }

  // The body comes whole before anything goes on, so a client that waits for 100 Continue is
  // told to send it.
  if (auto espera = pedido->valor("Expect"); espera && mesmoNome(*espera, "100-continue")) {
    if (!escrever(s.cliente, "HTTP/1.1 100 Continue\r\n\r\n")) return false;
    pedido->remover("Expect");
  }
  std::string corpo;
  if (!lerCorpo(s.doCliente, corpoDoPedido(*pedido), corpo)) return false;

  if (tipo(TipoDeFalha::Reset)) {
    resetar(s.cliente);
    return false;
  }
  if (tipo(TipoDeFalha::Malformada) || (tipo(TipoDeFalha::Status) && !f->depois))
    return escrever(s.cliente, respostaPropria(*f)) && !pedeFechar(*pedido);
  if (tipo(TipoDeFalha::Lenta) && !esperar(f->ms)) return false;

  // The platform closes connections idle for 30 s: one idle for long is not used again, and a
  // write that finds one gone goes again over a new one (nothing reached the platform).
  if (s.alvo >= 0 && std::chrono::steady_clock::now() - s.ultimoUso > std::chrono::seconds(20))
    s.fecharAlvo();
  const std::string aEnviar = pedido->emTexto() + corpo;
  bool enviado = false;
  for (int tentativa = 0; tentativa < 2 && !enviado; ++tentativa) {
    if (s.alvo < 0) {
      s.alvo = conectar();
      if (s.alvo < 0) break;
      s.doAlvo.emplace(s.alvo);
    }
    enviado = escrever(s.alvo, aEnviar);
    if (!enviado) s.fecharAlvo();
  }
  s.ultimoUso = std::chrono::steady_clock::now();
  if (!enviado) {
    Falha semAlvo;
    semAlvo.status = 502;
    return escrever(s.cliente, respostaPropria(semAlvo)) && !pedeFechar(*pedido);
  }

  std::optional<Cabeca> resposta;
  do {
    const bool chegou = s.doAlvo->temGuardado() || aguardarAlvo(s.alvo, s.cliente);
    if (!chegou || !s.doAlvo->cabeca(texto)) return false;
    resposta = lerCabeca(texto);
    if (!resposta) return false;
  } while (statusDe(*resposta) >= 100 && statusDe(*resposta) < 200);

  if (tipo(TipoDeFalha::ResetDepois)) {
    resetar(s.cliente);
    return false;
  }
  if (tipo(TipoDeFalha::Status)) {
    // The platform's answer is dropped with its connection.
    s.fecharAlvo();
    return escrever(s.cliente, respostaPropria(*f)) && !pedeFechar(*pedido);
  }
  if (!escrever(s.cliente, resposta->emTexto())) return false;
  if (tipo(TipoDeFalha::Queda)) return false;
  if (tipo(TipoDeFalha::Travada) && !esperar(f->ms)) return false;

  const Corpo doCorpo = corpoDaResposta(*resposta, metodo);
  const bool cortar = tipo(TipoDeFalha::Truncada);
  Leitor& de = *s.doAlvo;
  auto passar = [&](std::string pedaco) { return escrever(s.cliente, pedaco); };
  auto chegou = [&] { return de.temGuardado() || aguardarAlvo(s.alvo, s.cliente); };
  switch (doCorpo.modo) {
    case Enquadramento::Nenhum:
      break;
    case Enquadramento::Tamanho: {
      std::size_t resta = cortar ? doCorpo.tamanho / 2 : doCorpo.tamanho;
      while (resta > 0) {
        std::string pedaco;
        if (!chegou() || !de.algum(resta, pedaco) || !passar(pedaco)) return false;
        resta -= pedaco.size();
      }
      if (cortar) return false;
      break;
    }
    case Enquadramento::Blocos:
      // Chunk by chunk, as they come: event streams pass live.
      for (;;) {
        std::string bloco;
        if (!chegou() || !de.linha(bloco)) return false;
        auto n = tamanhoDoBloco(bloco);
        if (!n) return false;
        if (*n == 0) {
          if (!lerRemate(de, bloco) || !passar(bloco)) return false;
          break;
        }
        if (!de.exato(*n + 2, bloco) || !passar(bloco) || cortar) return false;
      }
      break;
    case Enquadramento::AteFechar:
      for (;;) {
        std::string pedaco;
        if (!chegou() || !de.algum(64 * 1024, pedaco)) return false;
        if (!passar(pedaco) || cortar) return false;
      }
  }
  s.ultimoUso = std::chrono::steady_clock::now();
  return !pedeFechar(*pedido) && !pedeFechar(*resposta);
}

}  // namespace proxy
