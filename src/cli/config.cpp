#include "cli/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/texto.h"
#include "tarv/json_leitura_impl.h"

TARV_JSON_DECODIFICAVEL(tarv::cli::Config);

namespace tarv::cli {

namespace {

// A variable trimmed of surrounding white space; empty counts as unset.
std::string variavel(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? std::string(aparar(v)) : "";
}

Erro erroDoSistema(const std::string& operacao, int codigo) {
  return Erro::novo(operacao + ": " + std::strerror(codigo));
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

// The whole file, nothing when it does not exist, or the read's error.
Resultado<std::optional<std::string>> lerArquivo(const std::string& caminho) {
  const int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return falha(erroDoSistema("open " + caminho, errno));
  }
  std::string conteudo;
  char bloco[8192];
  for (;;) {
    const ssize_t n = read(fd, bloco, sizeof bloco);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int codigo = errno;
      close(fd);
      return falha(erroDoSistema("read " + caminho, codigo));
    }
    if (n == 0) break;
    conteudo.append(bloco, static_cast<std::size_t>(n));
  }
  close(fd);
  return std::optional<std::string>(std::move(conteudo));
}

// Creates `dir` and its missing parents with mode 0700; existing ones keep their mode.
Resultado<void> criarDiretorios(const std::filesystem::path& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return falha(erroDoSistema("mkdir " + dir.string(), ENOTDIR));
  }
  const std::filesystem::path pai = dir.parent_path();
  if (!pai.empty() && pai != dir) TRYV(criarDiretorios(pai));
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return falha(erroDoSistema("mkdir " + dir.string(), errno));
  return {};
}

Resultado<void> gravarArquivo(const std::string& caminho, std::string_view dados) {
  const int fd = open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return falha(erroDoSistema("open " + caminho, errno));
  // A stale file keeps its old mode through O_TRUNC.
  bool ok = fchmod(fd, 0600) == 0;
  while (ok && !dados.empty()) {
    const ssize_t n = write(fd, dados.data(), dados.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) dados.remove_prefix(static_cast<std::size_t>(n));
  }
  ok = ok && fsync(fd) == 0;
  const int codigo = errno;
  if (close(fd) != 0 && ok) return falha(erroDoSistema("close " + caminho, errno));
  if (!ok) return falha(erroDoSistema("write " + caminho, codigo));
  return {};
}

}  // namespace

std::string Config::TokenColado() const {
  return std::string(aparar(Token));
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
  auto conteudo = lerArquivo(caminho);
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
  const std::filesystem::path diretorio = std::filesystem::path(caminho).parent_path();
  if (!diretorio.empty()) {
    if (auto criado = criarDiretorios(diretorio); !criado)
      return falha(Erro::embrulhar(criado.error(), "criar " + diretorio.string() + ": "));
  }
  TRY(json, paraJSON(*this, OpcoesDeEscrita{
                                .indentar = true, .escaparHTML = true, .novaLinhaFinal = true}));
  const std::string temporario = caminho + ".novo";
  if (auto gravado = gravarArquivo(temporario, json); !gravado) {
    unlink(temporario.c_str());
    return falha(Erro::embrulhar(gravado.error(), "gravar " + temporario + ": "));
  }
  if (std::rename(temporario.c_str(), caminho.c_str()) != 0) {
    const int codigo = errno;
    unlink(temporario.c_str());
    return falha(
        Erro::embrulhar(erroDoSistema("rename " + temporario, codigo), "gravar " + caminho + ": "));
  }
  return {};
}

Resultado<void> Config::Apagar() const {
  if (caminho.empty()) return {};
  if (unlink(caminho.c_str()) != 0 && errno != ENOENT)
    return falha(erroDoSistema("remove " + caminho, errno));
  return {};
}

std::string Config::CaminhoDaSessao() const {
  return (std::filesystem::path(caminho).parent_path() / "sessao.json").string();
}

}  // namespace tarv::cli
