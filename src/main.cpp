#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/completar_nomes.h"
#include "cli/despacho.h"
#include "cli/pessoa.h"
#include "cli/saida_em_descritor.h"
#include "tarv/cofres/chaveiro.h"
#include "tarv/contexto.h"
#include "tarv/http/transporte.h"

namespace tarv::build {
extern const std::string_view Versao;
extern const std::string_view Revisao;
}  // namespace tarv::build

namespace {

// Started with standard input, output or error closed (`<&-`, `>&-`), the next file opened
// would take its number: the interrupt pipe would become "standard input", and a prompt would
// wait on it forever. Each closed one is opened on /dev/null first, in order, so each open
// takes the number it stands for.
void abrirDescritoresPadrao() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int aberto = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (aberto >= 0 && aberto != fd) {
      dup2(aberto, fd);
      close(aberto);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  abrirDescritoresPadrao();
  tarv::Contexto ctx;
  tarv::Contexto::capturarSinais(ctx);

  // The completion scripts' entry point (hidden, outside the command table) is silenced before
  // anything else can write or read.
  const bool completar = argc > 1 && argv[1] == tarv::cli::kComandoDeCompletar;
  if (completar) tarv::cli::silenciarParaCompletar();

  tarv::cli::SaidaEmDescritor saida(STDOUT_FILENO);
  tarv::cli::Execucao run;
  run.Saida = &saida;
  run.Args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  run.Versao = std::string(tarv::build::Versao);
  run.Revisao = std::string(tarv::build::Revisao);
  run.Variaveis = tarv::cli::Variaveis::doProcesso();
  if (char* aqui = getcwd(nullptr, 0)) {
    run.Diretorio = aqui;
    free(aqui);
  }
  run.Terminal = tarv::cli::terminaisDoProcesso();
  run.Rede = std::make_shared<tarv::ClienteCurl>();
  run.Chaveiro = tarv::ChaveiroPadrao;

  if (completar) return tarv::cli::CompletarNomes(ctx, run, {run.Args.begin() + 1, run.Args.end()});
  return tarv::cli::Executar(ctx, run);
}
