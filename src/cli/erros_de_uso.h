// The two error kinds that choose an exit code other than 1 (a --jq filter that halts chooses
// its own: ParadaDoFiltro, cli/filtro_jq.h).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "cli/texto.h"
#include "tarv/erro.h"

namespace tarv::cli {

// The command was used wrongly: exit 2, followed by the command's help.
struct ErroDeUso {
  std::string Mensagem;
};

// The command ran, but its question has no answer that can be stated: exit 3.
struct ErroDeIndefinicao {
  std::string Mensagem;
};

inline std::unexpected<tarv::Erro> usoInvalido(std::string_view formato,
                                               std::initializer_list<Valor> valores = {}) {
  std::string msg = formatar(formato, valores);
  return falha(tarv::Erro::comCarga(ErroDeUso{msg}, msg));
}

inline tarv::Erro indefinicao(std::string mensagem) {
  return tarv::Erro::comCarga(ErroDeIndefinicao{mensagem}, mensagem);
}

}  // namespace tarv::cli
