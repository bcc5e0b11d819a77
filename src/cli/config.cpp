#include "cli/config.h"

#include <cstdlib>
#include <filesystem>

#include "cli/texto.h"
#include "tarv/arquivos.h"
#include "tarv/json_leitura_impl.h"

TARV_JSON_DECODIFICAVEL(tarv::cli::Config);

namespace tarv::cli {

namespace {

// A variable trimmed of surrounding white space; empty counts as unset.
std::string variavel(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? std::string(apararEspacosUnicode(v)) : "";
}

Resultado<std::string> diretorioDeConfiguracao() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) {
    if (xdg[0] != '/') return falha("o caminho em $XDG_CONFIG_HOME é relativo");
    return std::string(xdg);
  }
  const char* casa = std::getenv("HOME");
  if (!casa || !*casa) return falha("nem $XDG_CONFIG_HOME nem $HOME estão definidas");
  return std::string(casa) + "/.config";
}

}  // namespace

std::string Config::TokenColado() const {
  return std::string(apararEspacosUnicode(Token));
}

Resultado<std::string> CaminhoDaConfig() {
  if (std::string caminho = variavel("TARV_CONFIG"); !caminho.empty()) return caminho;
  auto dir = diretorioDeConfiguracao();
  if (!dir)
    return falha(
        Erro::embrulhar(dir.error(), "não consegui descobrir o diretório de configuração: "));
  return (std::filesystem::path(*dir) / "tarv" / "config.json").lexically_normal().string();
}

Resultado<Config> CarregarConfig() {
  TRY(caminho, CaminhoDaConfig());
  Config cfg;
  auto conteudo = LerArquivo(caminho);
  if (!conteudo) return falha(Erro::embrulhar(conteudo.error(), "ler " + caminho + ": "));
  if (*conteudo) {
    auto lida = decodificarJSON<Config>(**conteudo);
    if (!lida) return falha(Erro::embrulhar(lida.error(), caminho + " não é JSON válido: "));
    cfg = std::move(*lida);
  }
  cfg.caminho = caminho;
  if (std::string base = variavel("TARV_API_BASE_URL"); !base.empty()) cfg.BaseURL = base;
  if (vazioOuEspacos(cfg.BaseURL)) cfg.BaseURL = std::string(kEnderecoPadrao);
  cfg.tokenDoAmbiente = variavel("TARV_TOKEN");
  if (std::string org = variavel("TARV_ORGANIZATION"); !org.empty()) {
    cfg.Organization = org;
    cfg.OrganizationName.clear();
  }
  return cfg;
}

Resultado<void> Config::Salvar() {
  if (caminho.empty()) {
    TRY(achado, CaminhoDaConfig());
    caminho = achado;
  }
  TRY(json, paraJSON(*this, OpcoesDeEscrita{
                                .indentar = true, .escaparHTML = true, .novaLinhaFinal = true}));
  return GravarAtomicamente(caminho, json);
}

Resultado<void> Config::Apagar() const {
  if (caminho.empty()) return {};
  return RemoverArquivo(caminho);
}

std::string Config::CaminhoDaSessao() const {
  return (std::filesystem::path(caminho).parent_path() / "sessao.json").string();
}

}  // namespace tarv::cli
