// `tarv version`: the build's version and revision stamps.
#include <ostream>
#include <string>

#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/saida.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

std::string ouDesconhecida(const std::string& valor) {
  return vazioOuEspacos(valor) ? "desconhecida" : valor;
}

Resultado<void> executarVersion(const Contexto&, Execucao& run, const Lidos& lidos) {
  const std::string versao = ouDesconhecida(run.Versao);
  const std::string revisao = ouDesconhecida(run.Revisao);
  if (lidos.Json) {
    // Keys in ascending order, as every ad-hoc object is printed.
    return emitirJSON(*run.Saida, ObjetoJSON{{{"revisao", revisao}, {"versao", versao}}});
  }
  *run.Saida << "tarv " << versao << " (" << revisao << ")\n";
  return {};
}

}  // namespace

Comando comandoVersao() {
  return {
      .Nome = "version",
      .Resumo = "a procedência deste binário",
      .Uso = "version [--json]",
      .Detalhe = "",
      // Any other word is ignored.
      .Subcomandos = {{.Flags = {{.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Rodar = executarVersion}},
      .Json = true,
      .SemPerfil = true,
  };
}

}  // namespace tarv::cli
