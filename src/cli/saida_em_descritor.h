// Standard output written straight to its descriptor, keeping the system's reason for a write
// that failed: output lost to a full disk is then reported, never taken for success.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>

#include "tarv/erro.h"

namespace tarv::cli {

// Buffered like stdio: by line on a terminal, by block otherwise. After the first failed
// write it keeps that write's errno and drops everything else.
class BufferDeDescritor final : public std::streambuf {
 public:
  explicit BufferDeDescritor(int fd);
  int falha() const { return falha_; }
  bool terminal() const { return porLinha_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool despejar();
  bool escrever(const char* s, std::size_t n);

  int fd_;
  bool porLinha_;
  int falha_ = 0;
  std::array<char, 8192> buffer_{};
};

class SaidaEmDescritor final : public std::ostream {
 public:
  explicit SaidaEmDescritor(int fd);
  ~SaidaEmDescritor() override;
  SaidaEmDescritor(const SaidaEmDescritor&) = delete;
  SaidaEmDescritor& operator=(const SaidaEmDescritor&) = delete;

 private:
  BufferDeDescritor buffer_;
};

// Flushes `saida` and tells why writing it failed: 0 when it did not, the errno kept by a
// `SaidaEmDescritor`, EIO for a stream that failed without saying why.
int falhaDaSaida(std::ostream& saida);

// Whether `saida` writes to a terminal (only a `SaidaEmDescritor` can).
bool saidaEmTerminal(const std::ostream& saida);

// In the chain of a command's error when its output could not be written. The run reports
// that once, at its end, whatever the command made of it.
inline const tarv::Erro ErrSaidaPerdida = tarv::Erro::fixo("a saída não foi escrita");

// "não foi possível escrever a saída: " and the system's reason for `falha` (an errno).
tarv::Erro erroDeSaida(int falha);

}  // namespace tarv::cli
