// proxy_de_falhas: a TCP relay in front of the local platform that spoils requests the way
// networks and front ends do, at a rate from a seed or by a script of request numbers.
//
//   proxy_de_falhas --alvo HOST:PORTA [--endereco 127.0.0.1] [--porta 0] [--taxa T]
//                   [--semente N] [--roteiro N:FALHA,...] [--pausa MS] [--retry-after S]
//
// The first line on standard output is the port it listens on; each fault it applies is one
// line on standard error. It speaks plain HTTP/1.1. SIGINT or SIGTERM stop it.
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "falhas.h"
#include "retransmissao.h"

namespace {

const char* const Uso =
    "uso: proxy_de_falhas --alvo HOST:PORTA [--endereco IP] [--porta N] [--taxa T]\n"
    "                     [--semente N] [--roteiro N:FALHA,...] [--pausa MS]\n"
    "                     [--retry-after S]\n";

struct Opcoes {
  std::string endereco = "127.0.0.1";
  std::string porta = "0";
  proxy::Destino destino;
  plataforma::PlanoDeFalhas plano;
};

template <class T>
bool numero(std::string_view texto, T& destino) {
  auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), destino);
  return erro == std::errc() && fim == texto.data() + texto.size();
}

bool lerDestino(std::string_view valor, proxy::Destino& d) {
  auto doisPontos = valor.rfind(':');
  if (doisPontos == std::string_view::npos || doisPontos == 0) return false;
  d.host = std::string(valor.substr(0, doisPontos));
  d.porta = std::string(valor.substr(doisPontos + 1));
  int porta = 0;
  return numero(d.porta, porta) && porta > 0 && porta <= 65535;
}

// The faults that only a stream of the platform itself can show.
bool aplicavel(const std::map<int, std::string>& roteiro, std::string& erro) {
  for (const auto& [n, nome] : roteiro) {
    auto f = plataforma::falhaDoNome(nome, {});
    if (f && f->tipo == plataforma::TipoDeFalha::Encerrada) {
      erro = "o proxy não aplica \"" + nome + "\"";
      return false;
    }
  }
  return true;
}

bool lerOpcoes(int argc, char** argv, Opcoes& o, std::string& erro) {
  bool temDestino = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    if (i + 1 >= argc) {
      erro = std::string(flag) + " precisa de um valor";
      return false;
    }
    std::string_view valor = argv[++i];
    bool ok = true;
    int porta = 0;
    if (flag == "--alvo") {
      ok = temDestino = lerDestino(valor, o.destino);
    } else if (flag == "--endereco") {
      o.endereco = valor;
    } else if (flag == "--porta") {
      ok = numero(valor, porta) && porta >= 0 && porta <= 65535;
      o.porta = valor;
    } else if (flag == "--taxa") {
      ok = plataforma::lerTaxa(valor, o.plano.taxa);
    } else if (flag == "--semente") {
      ok = plataforma::lerSemente(valor, o.plano.semente);
    } else if (flag == "--roteiro") {
      if (!plataforma::lerRoteiro(valor, o.plano.roteiro, erro) ||
          !aplicavel(o.plano.roteiro, erro))
        return false;
    } else if (flag == "--pausa") {
      ok = numero(valor, o.plano.pausaMs) && o.plano.pausaMs >= 0;
    } else if (flag == "--retry-after") {
      o.plano.retryAfter = valor;
      ok = !valor.empty();
    } else {
      erro = "opção desconhecida: " + std::string(flag);
      return false;
    }
    if (!ok) {
      erro = "valor inválido para " + std::string(flag) + ": " + std::string(valor);
      return false;
    }
  }
  if (!temDestino) erro = "diga o --alvo HOST:PORTA";
  return temDestino;
}

// A listening socket, and the port it got; -1 when it cannot listen.
int escutar(const Opcoes& o, int& porta) {
  addrinfo dica{};
  dica.ai_family = AF_UNSPEC;
  dica.ai_socktype = SOCK_STREAM;
  dica.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo* lista = nullptr;
  if (::getaddrinfo(o.endereco.c_str(), o.porta.c_str(), &dica, &lista) != 0) return -1;
  int fd = ::socket(lista->ai_family, lista->ai_socktype | SOCK_CLOEXEC, lista->ai_protocol);
  int um = 1;
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  if (fd >= 0 && (::bind(fd, lista->ai_addr, lista->ai_addrlen) != 0 || ::listen(fd, 128) != 0)) {
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(lista);
  if (fd < 0) return -1;
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  porta = ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  return fd;
}

// One thread per client connection; finished ones are joined as new ones arrive.
struct Atendimento {
  std::thread fio;
  std::shared_ptr<std::atomic<bool>> terminou = std::make_shared<std::atomic<bool>>(false);
};

void colher(std::vector<Atendimento>& atendimentos) {
  std::erase_if(atendimentos, [](Atendimento& a) {
    if (!*a.terminou) return false;
    a.fio.join();
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  Opcoes opcoes;
  std::string erro;
  if (!lerOpcoes(argc, argv, opcoes, erro)) {
    std::cerr << "proxy_de_falhas: " << erro << "\n" << Uso;
    return 2;
  }

  // The stop signals arrive as a descriptor that the accept loop watches; every thread has
  // them blocked.
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const int sinal = ::signalfd(-1, &sinais, SFD_CLOEXEC);

  int porta = 0;
  const int escuta = escutar(opcoes, porta);
  if (escuta < 0 || sinal < 0) {
    std::cerr << "proxy_de_falhas: não foi possível escutar em " << opcoes.endereco << ":"
              << opcoes.porta << "\n";
    return 1;
  }
  std::cout << porta << std::endl;

  proxy::Retransmissao retransmissao(opcoes.destino, opcoes.plano);
  std::vector<Atendimento> atendimentos;
  for (;;) {
    pollfd fds[2] = {{escuta, POLLIN, 0}, {sinal, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) break;
    colher(atendimentos);
    const int cliente = ::accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
    if (cliente < 0) continue;
    Atendimento a;
    a.fio = std::thread([&retransmissao, cliente, terminou = a.terminou] {
      retransmissao.atender(cliente);
      *terminou = true;
    });
    atendimentos.push_back(std::move(a));
  }
  ::close(escuta);
  retransmissao.pararTudo();
  for (auto& a : atendimentos) a.fio.join();
  ::close(sinal);
  return 0;
}
