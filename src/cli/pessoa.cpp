#include "cli/pessoa.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace tarv::cli {

bool paraUmaPessoa(const Execucao& run, Fluxo fluxo) {
  if (run.Variaveis("CI")) return false;
  return fluxo == Fluxo::Saida ? run.Terminal.Saida : run.Terminal.Erro;
}

unsigned colunasParaUmaPessoa(const Execucao& run, Fluxo fluxo) {
  return paraUmaPessoa(run, fluxo) ? run.Terminal.Colunas : 0;
}

Execucao::Terminais terminaisDoProcesso() {
  Execucao::Terminais t;
  t.Saida = isatty(STDOUT_FILENO) == 1;
  t.Erro = isatty(STDERR_FILENO) == 1;
  winsize tamanho{};
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (isatty(fd) == 1 && ioctl(fd, TIOCGWINSZ, &tamanho) == 0 && tamanho.ws_col > 0) {
      t.Colunas = tamanho.ws_col;
      break;
    }
  }
  return t;
}

}  // namespace tarv::cli
