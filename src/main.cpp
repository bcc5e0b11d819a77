#include <unistd.h>

#include <string>
#include <string_view>

#include "cli/comandos.h"
#include "cli/despacho.h"
#include "cli/saida_em_descritor.h"
#include "tarv/contexto.h"

namespace tarv::build {
extern const std::string_view Versao;
extern const std::string_view Revisao;
}  // namespace tarv::build

int main(int argc, char** argv) {
  tarv::cli::registrarComandos();

  tarv::Contexto ctx;
  tarv::Contexto::capturarSinais(ctx);

  tarv::cli::SaidaEmDescritor saida(STDOUT_FILENO);
  tarv::cli::Ambiente amb;
  amb.Saida = &saida;
  amb.Args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  amb.Versao = std::string(tarv::build::Versao);
  amb.Revisao = std::string(tarv::build::Revisao);

  return tarv::cli::Executar(ctx, amb);
}
