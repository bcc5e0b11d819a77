/*
 * An output stream over a file descriptor that remembers the errno of its first failed write.
 * Characters gather in a fixed buffer, which a flush, a lack of room or a string with a newline on
 * a terminal empties through `escrever`, the one place that writes. Once a failure is kept,
 * `escrever` refuses further work and `falhaDaSaida` reads the reason back.
 */
#include "cli/saida_em_descritor.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tarv/arquivos.h"

namespace tarv::cli {

BufferDeDescritor::BufferDeDescritor(int fd) : fd_(fd), porLinha_(isatty(fd) == 1) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool BufferDeDescritor::escrever(const char* s, std::size_t n) {
  if (falha_ == 0) falha_ = tarv::escreverTudo(fd_, {s, n});
  return falha_ == 0;
}

bool BufferDeDescritor::despejar() {
  const auto n = static_cast<std::size_t>(pptr() - pbase());
  // Counted above, because this moves `pptr` back. Resetting before the write means that bytes of
  // a failed write are dropped, not sent again by a later flush.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return escrever(buffer_.data(), n);
}

BufferDeDescritor::int_type BufferDeDescritor::overflow(int_type c) {
  if (!despejar()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (porLinha_ && c == '\n' && !despejar()) return traits_type::eof();
  return c;
}

std::streamsize BufferDeDescritor::xsputn(const char* s, std::streamsize n) {
  if (falha_ != 0) return 0;
  const auto k = static_cast<std::size_t>(n);
  const auto livre = static_cast<std::size_t>(epptr() - pptr());
  // Text that does not fit goes straight to the descriptor, after the buffered bytes so that the
  // order holds.
  if (k <= livre) {
    std::memcpy(pptr(), s, k);
    pbump(static_cast<int>(k));
  } else if (!despejar() || !escrever(s, k)) {
    return 0;
  }
  if (porLinha_ && std::memchr(s, '\n', k) && !despejar()) return 0;
  return n;
}

int BufferDeDescritor::sync() {
  return despejar() ? 0 : -1;
}

SaidaEmDescritor::SaidaEmDescritor(int fd) : std::ostream(nullptr), buffer_(fd) {
  // The base is built before `buffer_`, so it starts with none; attaching it here also clears the
  // error state that the null buffer set.
  rdbuf(&buffer_);
}

SaidaEmDescritor::~SaidaEmDescritor() {
  flush();
}

tarv::Erro erroDeSaida(int falha) {
  return tarv::Erro::comCausa(
      std::string("não foi possível escrever a saída: ") + std::strerror(falha), ErrSaidaPerdida);
}

bool saidaEmTerminal(const std::ostream& saida) {
  const auto* b = dynamic_cast<const BufferDeDescritor*>(saida.rdbuf());
  return b && b->terminal();
}

int falhaDaSaida(std::ostream& saida) {
  saida.flush();
  if (const auto* b = dynamic_cast<const BufferDeDescritor*>(saida.rdbuf()); b && b->falha())
    return b->falha();
  return saida.fail() ? EIO : 0;
}

}  // namespace tarv::cli
