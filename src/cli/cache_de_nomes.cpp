#include "cli/cache_de_nomes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "cli/config.h"
#include "cli/erros_de_uso.h"
#include "tarv/arquivos.h"
#include "tarv/http/cliente.h"
#include "tarv/http/endereco.h"
#include "tarv/json/leitura_impl.h"
#include "tarv/texto_ascii.h"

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
  std::string r(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) r[static_cast<std::size_t>(i)] = tarv::digitoHex(h & 0xF);
  return r;
}

std::string prefixoDe(std::string_view api, std::string_view organizacao) {
  return hash(semSenha(api) + '\n' + std::string(organizacao)) + '-';
}

struct FechaPasta {
  void operator()(DIR* d) const { closedir(d); }
};

// The names in the open directory, "." and ".." left out.
std::vector<std::string> nomesEm(const PastaAberta& pasta) {
  std::vector<std::string> nomes;
  // The stream takes over the copy it reads through; `pasta` stays where it was.
  Descritor copia(dup(pasta.fd()));
  if (!copia.aberto()) return nomes;
  std::unique_ptr<DIR, FechaPasta> d(fdopendir(copia.fd()));
  if (!d) return nomes;
  copia.soltar();
  rewinddir(d.get());
  while (const dirent* e = readdir(d.get())) {
    const std::string_view nome = e->d_name;
    if (nome != "." && nome != "..") nomes.emplace_back(nome);
  }
  return nomes;
}

// The directory at `caminho` itself (a link there is not followed), when it is this user's;
// `aindaQueAberta`: also when group or others may write it.
std::optional<PastaAberta> abrirSeFor(const std::string& caminho, bool aindaQueAberta) {
  PastaAberta pasta(open(caminho.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!pasta.aberto() || fstat(pasta.fd(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return std::nullopt;
  if (!aindaQueAberta && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::nullopt;
  return pasta;
}

}  // namespace

std::vector<NomeOferecido> limitarNomes(std::vector<NomeOferecido> nomes) {
  std::erase_if(nomes, [](const NomeOferecido& n) {
    return n.Nome.size() > kMaximoDoNome || n.NomeLegivel.size() > kMaximoDoNome;
  });
  if (nomes.size() > kMaximoDeNomes) nomes.resize(kMaximoDeNomes);
  return nomes;
}

std::string chaveDe(const ListaDeNomes& l) {
  return semSenha(l.api) + '\n' + l.organizacao + '\n' + std::string(palavraDa(l.lista)) + '\n' +
         l.servico;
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

Resultado<std::string> diretorioDoCache(const Variaveis& variaveis, const Perfil& perfil) {
  TRY(base, diretorioDoUsuario(variaveis, "XDG_CACHE_HOME", ".cache"));
  if (perfil.padrao()) return (fs::path(base) / "tarv").string();
  return (fs::path(base) / "tarv" / kPastaDosPerfis / perfil.Nome).string();
}

std::optional<PastaAberta> abrirCache(const Variaveis& variaveis, const Perfil& perfil,
                                      bool criar) {
  auto diretorio = diretorioDoCache(variaveis, perfil);
  if (!diretorio) return std::nullopt;
  if (criar) {
    (void)CriarDiretorios(fs::path(*diretorio).parent_path());
    // One made by someone else meanwhile is judged below like any other.
    (void)mkdir(diretorio->c_str(), 0700);
  }
  return abrirSeFor(*diretorio, false);
}

std::optional<EntradaDeNomes> lerEntrada(const PastaAberta& pasta, const ListaDeNomes& l) {
  auto texto = LerArquivoEm(pasta, arquivoDe(l), kMaximoDaEntrada);
  if (!texto || !*texto) return std::nullopt;
  auto e = decodificarEntrada(**texto, chaveDe(l));
  if (e) e->Itens = limitarNomes(std::move(e->Itens));
  return e;
}

Resultado<void> gravarEntrada(const PastaAberta& pasta, const ListaDeNomes& l,
                              const EntradaDeNomes& e) {
  TRY(json, codificarEntrada(e));
  return GravarAtomicamenteEm(pasta, arquivoDe(l), json);
}

namespace {

// Removes the entries whose file name starts with the prefix of the configured address and
// organization followed by one of `palavras`.
void esquecer(const Variaveis& variaveis, const Perfil& perfil,
              const std::vector<std::string_view>& palavras) {
  auto cfg = CarregarConfig(variaveis, perfil);
  auto pasta = abrirCache(variaveis, perfil, false);
  if (!cfg || !pasta) return;
  const std::string prefixo = prefixoDe(NormalizarBase(cfg->BaseURL), cfg->Organization);
  for (const std::string& nome : nomesEm(*pasta)) {
    if (!nome.starts_with(prefixo)) continue;
    const std::string_view resto = std::string_view(nome).substr(prefixo.size());
    bool cabe = false;
    for (std::string_view p : palavras)
      cabe = cabe || resto == std::string(p) + ".json" || resto.starts_with(std::string(p) + '-');
    if (cabe) unlinkat(pasta->fd(), nome.c_str(), 0);
  }
}

}  // namespace

void esquecerNomes(const Variaveis& variaveis, const Perfil& perfil,
                   std::initializer_list<Lista> listas) {
  std::vector<std::string_view> palavras;
  for (Lista l : listas) palavras.push_back(palavraDa(l));
  esquecer(variaveis, perfil, palavras);
}

Resultado<void> esquecendoNomes(const Variaveis& variaveis, const Perfil& perfil, Resultado<void> r,
                                std::initializer_list<Lista> listas) {
  if (!r && r.error().como<ErroDeUso>()) return r;
  esquecerNomes(variaveis, perfil, listas);
  return r;
}

namespace {

// Removes everything in `pasta` but `poupar`, working below it only: a link is removed, never
// followed. The errno of the first failure, or 0.
int esvaziar(const PastaAberta& pasta, std::string_view poupar = {}) {
  int primeiro = 0;
  const auto anotar = [&primeiro](int codigo) {
    if (primeiro == 0 && codigo != ENOENT) primeiro = codigo;
  };
  for (const std::string& nome : nomesEm(pasta)) {
    if (!poupar.empty() && nome == poupar) continue;
    if (unlinkat(pasta.fd(), nome.c_str(), 0) == 0) continue;
    if (errno != EISDIR) {
      anotar(errno);
      continue;
    }
    PastaAberta dentro(
        openat(pasta.fd(), nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dentro.aberto()) {
      anotar(errno);
      continue;
    }
    anotar(esvaziar(dentro));
    if (unlinkat(pasta.fd(), nome.c_str(), AT_REMOVEDIR) != 0) anotar(errno);
  }
  return primeiro;
}

}  // namespace

Resultado<void> apagarCacheDeNomes(const Variaveis& variaveis, const Perfil& perfil) {
  // Without a place for the cache there is none to remove.
  auto lugar = diretorioDoCache(variaveis, perfil);
  if (!lugar) return {};
  const std::string& diretorio = *lugar;
  auto pasta = abrirSeFor(diretorio, true);
  if (!pasta) return {};
  // The named profiles' caches live inside the default one's: they are not its to remove.
  int codigo = esvaziar(*pasta, perfil.padrao() ? kPastaDosPerfis : std::string_view{});
  if (codigo == 0 && rmdir(diretorio.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY)
    codigo = errno;
  if (codigo != 0) return falha(erroDoSistema("apagar " + diretorio, codigo));
  return {};
}

}  // namespace tarv::cli
