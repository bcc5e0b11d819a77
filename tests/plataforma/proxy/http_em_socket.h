// Just enough HTTP/1.1 over a socket for a relay: heads read whole, bodies passed on as they
// arrive (by Content-Length, by chunks, or until the connection closes), and the two ways to
// end a connection that a fault needs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace proxy {

// A buffered reader of one socket.
class Leitor {
 public:
  explicit Leitor(int fd) : fd_(fd) {}

  // The head through the blank line that ends it; false at the end of the stream, on an error
  // or when it would pass 64 KiB, that line included.
  bool cabeca(std::string& destino);
  // One line through its "\r\n".
  bool linha(std::string& destino);
  // Exactly `n` bytes, appended.
  bool exato(std::size_t n, std::string& destino);
  // At most `maximo` bytes, appended: what is buffered, or else what one read brings; false at
  // the end of the stream.
  bool algum(std::size_t maximo, std::string& destino);
  bool temGuardado() const { return !guardado_.empty(); }
  int fd() const { return fd_; }

 private:
  bool encher();

  int fd_;
  std::string guardado_;
};

// A request or response head: its first line and its fields, in order, as sent.
struct Cabeca {
  std::string primeiraLinha;
  std::vector<std::pair<std::string, std::string>> campos;

  // The value of the first field of this name (any case), or nullopt.
  std::optional<std::string> valor(std::string_view nome) const;
  void remover(std::string_view nome);
  std::string emTexto() const;
};

std::optional<Cabeca> lerCabeca(const std::string& texto);

// How a body ends.
enum class Enquadramento { Nenhum, Tamanho, Blocos, AteFechar };

struct Corpo {
  Enquadramento modo = Enquadramento::Nenhum;
  std::size_t tamanho = 0;
};

// A request's body: chunks, a length, or none.
Corpo corpoDoPedido(const Cabeca& pedido);
// A response's body, which also depends on the request's method and on the status.
Corpo corpoDaResposta(const Cabeca& resposta, std::string_view metodo);
// Whether two field names are the same, in any case.
bool mesmoNome(std::string_view a, std::string_view b);
int statusDe(const Cabeca& resposta);

// Writes all of `dados`; false when the peer is gone.
bool escrever(int fd, std::string_view dados);

// The peer sees a reset: nothing more arrives, and what was in flight is lost.
void resetar(int fd);
// The peer sees the end of the stream.
void encerrar(int fd);

}  // namespace proxy
