// Typed secrets stay off the screen: the terminal's echo is off while one is read.
#pragma once

#include <termios.h>

#include "cli/execucao.h"

namespace tarv::cli {

// While alive, a terminal on the run's input does not echo what is typed; any other input is
// left alone. The previous settings come back on destruction, whatever ended the read.
class EcoDesligado {
 public:
  explicit EcoDesligado(const Execucao& run);
  ~EcoDesligado();
  EcoDesligado(const EcoDesligado&) = delete;
  EcoDesligado& operator=(const EcoDesligado&) = delete;

 private:
  int fd_ = -1;
  termios antes_{};
};

}  // namespace tarv::cli
