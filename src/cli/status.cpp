#include "cli/comandos.h"

namespace tarv::cli {

void registrarStatus() {
  registrar({
      .Nome = "status",
      .Resumo = "o retrato de um projeto: ambientes, serviços e o que está no ar",
      .Uso = "status <projeto> [--json]",
      .Detalhe = "",
      .Executar = naoDisponivel,
  });
}

}  // namespace tarv::cli
