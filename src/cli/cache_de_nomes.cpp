#include "cli/cache_de_nomes.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli/config.h"
#include "cli/erros_de_uso.h"
#include "tarv/arquivos.h"
#include "tarv/cliente.h"
#include "tarv/json_leitura_impl.h"

TARV_JSON_DECODIFICAVEL(tarv::cli::EntradaDeNomes);

namespace tarv::cli {

namespace fs = std::filesystem;

namespace {

std::string_view palavraDa(Lista l) {
  switch (l) {
    case Lista::Organizacoes:
      return "orgs";
    case Lista::Projetos:
      return "projects";
    case Lista::Ambientes:
      return "environments";
    case Lista::Servicos:
      return "services";
    case Lista::Implantacoes:
      return "deployments";
    case Lista::Releases:
      return "releases";
    case Lista::Artefatos:
      return "artifacts";
    case Lista::Pessoas:
      return "users";
  }
  return "";
}

// FNV-1a, 64 bits, in hex: short, stable and cheap. Not a defence against anyone (the stored
// key is compared on every read); only a way to keep outside text out of file names.
std::string hash(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) r[static_cast<std::size_t>(i)] = kHex[h & 0xF];
  return r;
}

std::string prefixoDe(std::string_view api, std::string_view organizacao) {
  return hash(std::string(api) + '\n' + std::string(organizacao)) + '-';
}

}  // namespace

std::string chaveDe(const ListaDeNomes& l) {
  return l.api + '\n' + l.organizacao + '\n' + std::string(palavraDa(l.lista)) + '\n' + l.servico;
}

std::string arquivoDe(const ListaDeNomes& l) {
  std::string nome = prefixoDe(l.api, l.organizacao) + std::string(palavraDa(l.lista));
  if (!l.servico.empty()) nome += '-' + hash(l.servico);
  return nome + ".json";
}

bool fresca(int64_t buscadoEm, int64_t agora) {
  return agora >= buscadoEm && agora - buscadoEm < kValidadeDosNomes.count();
}

Resultado<std::string> codificarEntrada(const EntradaDeNomes& e) {
  return paraJSON(e, OpcoesDeEscrita{.indentar = false, .escaparHTML = false});
}

std::optional<EntradaDeNomes> decodificarEntrada(std::string_view texto, std::string_view chave) {
  auto e = decodificarJSON<EntradaDeNomes>(texto);
  if (!e || e->Chave != chave) return std::nullopt;
  return std::move(*e);
}

Resultado<std::string> diretorioDoCache() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return (fs::path(xdg) / "tarv").string();
  const char* casa = std::getenv("HOME");
  if (!casa || casa[0] != '/') return falha("nem $XDG_CACHE_HOME nem $HOME estão definidas");
  return (fs::path(casa) / ".cache" / "tarv").string();
}

std::optional<EntradaDeNomes> lerEntrada(const std::string& diretorio, const ListaDeNomes& l) {
  auto texto = LerArquivo((fs::path(diretorio) / arquivoDe(l)).string());
  if (!texto || !*texto) return std::nullopt;
  return decodificarEntrada(**texto, chaveDe(l));
}

Resultado<void> gravarEntrada(const std::string& diretorio, const ListaDeNomes& l,
                              const EntradaDeNomes& e) {
  TRY(json, codificarEntrada(e));
  TRYV(GravarAtomicamente((fs::path(diretorio) / arquivoDe(l)).string(), json));
  // A directory made earlier by someone else's rules is brought to the cache's own.
  std::error_code ignorado;
  fs::permissions(diretorio, fs::perms::owner_all, fs::perm_options::replace, ignorado);
  return {};
}

namespace {

// Removes the entries whose file name starts with the prefix of the configured address and
// organization followed by one of `palavras`.
void esquecer(const std::vector<std::string_view>& palavras) {
  auto cfg = CarregarConfig();
  auto diretorio = diretorioDoCache();
  if (!cfg || !diretorio) return;
  const std::string prefixo = prefixoDe(NormalizarBase(cfg->BaseURL), cfg->Organization);
  std::error_code erro;
  for (fs::directory_iterator it(*diretorio, erro), fim; !erro && it != fim; it.increment(erro)) {
    const std::string nome = it->path().filename().string();
    if (!nome.starts_with(prefixo)) continue;
    const std::string_view resto = std::string_view(nome).substr(prefixo.size());
    bool cabe = false;
    for (std::string_view p : palavras)
      cabe = cabe || resto == std::string(p) + ".json" || resto.starts_with(std::string(p) + '-');
    if (cabe) (void)RemoverArquivo(it->path().string());
  }
}

}  // namespace

void esquecerNomes(std::initializer_list<Lista> listas) {
  std::vector<std::string_view> palavras;
  for (Lista l : listas) palavras.push_back(palavraDa(l));
  esquecer(palavras);
}

Resultado<void> esquecendoNomes(Resultado<void> r, std::initializer_list<Lista> listas) {
  if (!r && r.error().como<ErroDeUso>()) return r;
  esquecerNomes(listas);
  return r;
}

Resultado<void> apagarCacheDeNomes() {
  // Without a place for the cache there is none to remove.
  auto lugar = diretorioDoCache();
  if (!lugar) return {};
  const std::string& diretorio = *lugar;
  std::error_code erro;
  fs::remove_all(diretorio, erro);
  if (erro) return falha(erroDoSistema("apagar " + diretorio, erro.value()));
  return {};
}

}  // namespace tarv::cli
