// tarv-docs DIR: writes the completion scripts and manual pages of the commands this build
// carries into DIR. Run at build time, so they always match `tarv --help`.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/comandos.h"
#include "docs/completar.h"
#include "docs/manual.h"
#include "docs/superficie.h"

namespace tarv::build {
extern const std::string_view Versao;
}  // namespace tarv::build

namespace {

bool gravar(const std::string& caminho, const std::string& conteudo) {
  std::ofstream arquivo(caminho, std::ios::binary | std::ios::trunc);
  arquivo << conteudo;
  arquivo.close();
  if (!arquivo) std::cerr << "tarv-docs: não foi possível gravar " << caminho << '\n';
  return static_cast<bool>(arquivo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: tarv-docs <pasta>\n";
    return 2;
  }
  const std::string pasta = argv[1];
  const auto tabela = tarv::cli::tabelaDoPrograma();
  const auto comandos = tarv::docs::superficiesDe(tabela);
  // The date part of the version stamp (YYYY-MM-DD+rev).
  const std::string_view data = tarv::build::Versao.substr(0, tarv::build::Versao.find('+'));

  bool ok = gravar(pasta + "/tarv.bash", tarv::docs::completarBash(comandos)) &&
            gravar(pasta + "/_tarv", tarv::docs::completarZsh(comandos)) &&
            gravar(pasta + "/tarv.fish", tarv::docs::completarFish(comandos)) &&
            gravar(pasta + "/tarv.1", tarv::docs::paginaGeral(tabela, data));
  for (const auto& [nome, cmd] : tabela)
    ok = ok && gravar(pasta + "/tarv-" + nome + ".1", tarv::docs::paginaDoComando(cmd, data));
  return ok ? 0 : 1;
}
