#include "cli/config.h"

#include <filesystem>

#include "cli/texto.h"
#include "tarv/arquivos.h"
#include "tarv/json/leitura_impl.h"

TARV_JSON_DECODIFICAVEL(tarv::cli::Config);

namespace tarv::cli {

namespace {

// A variable trimmed of surrounding white space; empty counts as unset.
std::string variavel(const Variaveis& variaveis, std::string_view nome) {
  auto v = variaveis(nome);
  return v ? std::string(apararEspacosUnicode(*v)) : "";
}

}  // namespace

std::string Config::TokenColado() const {
  return std::string(apararEspacosUnicode(Token));
}

Resultado<std::string> CaminhoDaConfig(const Variaveis& variaveis, const Perfil& perfil) {
  // A named profile returns here, so TARV_CONFIG moves the file of the default profile only.
  if (!perfil.padrao()) {
    TRY(dir, diretorioDoPerfil(variaveis, perfil));
    return (std::filesystem::path(dir) / "config.json").string();
  }
  if (std::string caminho = variavel(variaveis, "TARV_CONFIG"); !caminho.empty()) return caminho;
  auto dir = diretorioDoUsuario(variaveis, "XDG_CONFIG_HOME", ".config");
  if (!dir)
    return falha(
        Erro::embrulhar(dir.error(), "não consegui descobrir o diretório de configuração: "));
  return (std::filesystem::path(*dir) / "tarv" / "config.json").lexically_normal().string();
}

Resultado<Config> CarregarConfig(const Variaveis& variaveis, const Perfil& perfil) {
  TRYV(exigirPerfil(variaveis, perfil));
  return CarregarConfigParaCriar(variaveis, perfil);
}

Resultado<Config> LerConfigGravada(const std::string& caminho) {
  Config cfg;
  auto conteudo = LerArquivo(caminho);
  if (!conteudo) return falha(Erro::embrulhar(conteudo.error(), "ler " + caminho + ": "));
  if (*conteudo) {
    auto lida = decodificarJSON<Config>(**conteudo);
    if (!lida) return falha(Erro::embrulhar(lida.error(), caminho + " não é JSON válido: "));
    cfg = std::move(*lida);
  }
  // Set after decoding, because the assignment above replaces the whole record and the path is not
  // one of its JSON fields.
  cfg.caminho = caminho;
  return cfg;
}

Resultado<Config> CarregarConfigParaCriar(const Variaveis& variaveis, const Perfil& perfil) {
  TRY(caminho, CaminhoDaConfig(variaveis, perfil));
  TRY(cfg, LerConfigGravada(caminho));
  cfg.perfil = perfil;
  if (std::string base = variavel(variaveis, "TARV_API_BASE_URL"); !base.empty())
    cfg.BaseURL = base;
  // Tested after the override, so the built-in address applies only when neither the variable nor
  // the file gives one.
  if (vazioOuEspacos(cfg.BaseURL)) cfg.BaseURL = std::string(kEnderecoPadrao);
  cfg.tokenDoAmbiente = variavel(variaveis, "TARV_TOKEN");
  if (std::string org = variavel(variaveis, "TARV_ORGANIZATION"); !org.empty()) {
    cfg.Organization = org;
    // The stored name goes with the stored organization and may not describe the one that just
    // replaced it.
    cfg.OrganizationName.clear();
  }
  return cfg;
}

Resultado<void> Config::Salvar() const {
  if (caminho.empty()) return falha(ErrConfigSemArquivo);
  TRY(json, paraJSON(*this, OpcoesDeEscrita{
                                .indentar = true, .escaparHTML = true, .novaLinhaFinal = true}));
  return GravarAtomicamente(caminho, json);
}

Resultado<void> Config::Apagar() const {
  // A record without a file has nothing to remove, so this succeeds where Salvar fails.
  if (caminho.empty()) return {};
  return RemoverArquivo(caminho);
}

// The session follows the configuration file: with TARV_CONFIG=/a/b.json it is /a/sessao.json.
std::string Config::CaminhoDaSessao() const {
  return (std::filesystem::path(caminho).parent_path() / "sessao.json").string();
}

}  // namespace tarv::cli
