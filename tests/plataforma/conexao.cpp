#include "conexao.h"

#include <netdb.h>
#include <sys/socket.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace plataforma {

namespace {

// Whether `a` is the numeric address and port that the HTTP library wrote for one end.
bool mesmaPonta(const sockaddr_storage& a, socklen_t tamanho, const std::string& endereco,
                int porta) {
  char host[NI_MAXHOST];
  char servico[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), tamanho, host, sizeof host, servico,
                  sizeof servico, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return false;
  return endereco == host && std::to_string(porta) == servico;
}

// The descriptor whose local and remote ends are the request's: while the request is being
// answered its connection is open, so no other socket can have both.
int socketDe(const httplib::Request& req) {
  std::error_code erro;
  for (const auto& entrada : std::filesystem::directory_iterator("/proc/self/fd", erro)) {
    const std::string nome = entrada.path().filename().string();
    int fd = -1;
    auto [fim, e] = std::from_chars(nome.data(), nome.data() + nome.size(), fd);
    if (e != std::errc() || fim != nome.data() + nome.size()) continue;
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) continue;
    if (!mesmaPonta(a, n, req.remote_addr, req.remote_port)) continue;
    n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) continue;
    if (!mesmaPonta(a, n, req.local_addr, req.local_port)) continue;
    return fd;
  }
  std::cerr << "plataforma: a conexão de " << req.method << " " << req.target
            << " não foi achada\n";
  return -1;
}

}  // namespace

void resetarConexao(const httplib::Request& req) {
  const int fd = socketDe(req);
  if (fd < 0) return;
  // Connecting a TCP socket to AF_UNSPEC disconnects it, and from an open connection Linux
  // sends a reset. The descriptor stays the library's, to close when its write fails.
  sockaddr nenhum{};
  nenhum.sa_family = AF_UNSPEC;
  connect(fd, &nenhum, sizeof nenhum);
}

void fecharConexao(const httplib::Request& req) {
  const int fd = socketDe(req);
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

}  // namespace plataforma
