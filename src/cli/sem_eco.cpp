#include "cli/sem_eco.h"

#include <unistd.h>

namespace tarv::cli {

EcoDesligado::EcoDesligado(const Execucao& run) {
  if (!run.Entrada) return;
  const int fd = run.Entrada->descritor();
  if (fd < 0 || !isatty(fd) || tcgetattr(fd, &antes_) != 0) return;
  termios sem = antes_;
  sem.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // TCSANOW keeps what was typed ahead; a flush would lose a token pasted early.
  if (tcsetattr(fd, TCSANOW, &sem) == 0) fd_ = fd;
}

EcoDesligado::~EcoDesligado() {
  if (fd_ >= 0) tcsetattr(fd_, TCSANOW, &antes_);
}

}  // namespace tarv::cli
