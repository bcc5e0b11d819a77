// Loading the configuration file from arbitrary bytes: it loads or fails with an error, and a
// configuration that loads is saved and loads again the same.
#include <cstdlib>
#include <string>

#include "cli/config.h"
#include "diretorio_temporario.h"

namespace {

bool iguais(const tarv::cli::Config& a, const tarv::cli::Config& b) {
  return a.BaseURL == b.BaseURL && a.Token == b.Token && a.Organization == b.Organization &&
         a.OrganizationName == b.OrganizationName && a.TokenColado() == b.TokenColado();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t tamanho) {
  const std::string lido = fuzz::caminho("config.json");
  const std::string salvo = fuzz::caminho("salvo/config.json");
  fuzz::gravar(lido, std::string_view(reinterpret_cast<const char*>(dados), tamanho));

  auto cfg = tarv::cli::CarregarConfig({{"TARV_CONFIG", lido}});
  if (!cfg) {
    if (cfg.error().mensagem().empty()) std::abort();
    return 0;
  }
  if (cfg->Caminho() != lido || cfg->BaseURL.empty()) std::abort();
  (void)cfg->CaminhoDaSessao();

  cfg->caminho = salvo;
  if (!cfg->Salvar()) std::abort();
  auto relida = tarv::cli::CarregarConfig({{"TARV_CONFIG", salvo}});
  if (!relida || !iguais(*cfg, *relida)) std::abort();
  fuzz::remover(salvo);
  return 0;
}
