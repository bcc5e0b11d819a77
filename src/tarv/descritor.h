// The one owner of a file descriptor (a pipe's end, a terminal, a directory, a socket): closed
// when it leaves scope, moved and never copied, so no way out of a function leaks or closes it
// twice.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace tarv {

class Descritor {
 public:
  Descritor() = default;
  // Takes `fd` over; a negative one (a failed open) holds nothing.
  explicit Descritor(int fd) noexcept : fd_(fd) {}
  Descritor(Descritor&& outro) noexcept : fd_(outro.soltar()) {}
  Descritor& operator=(Descritor&& outro) noexcept {
    if (this != &outro) {
      fechar();
      fd_ = outro.soltar();
    }
    return *this;
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  ~Descritor() { fechar(); }

  int fd() const noexcept { return fd_; }
  bool aberto() const noexcept { return fd_ >= 0; }

  // Closes it now: 0, or the errno of a close that failed (a write the disk refused may show
  // only here). Either way it holds nothing after.
  int fechar() noexcept {
    if (fd_ < 0) return 0;
    const int codigo = close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return codigo;
  }

  // Gives the descriptor up to the caller, who closes it from now on.
  int soltar() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace tarv
