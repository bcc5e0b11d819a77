#include "cli/perfil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/erros_de_uso.h"
#include "cli/texto.h"
#include "tarv/arquivos.h"
#include "tarv/descritor.h"
#include "tarv/texto_ascii.h"

namespace tarv::cli {

namespace fs = std::filesystem;

namespace {

// Spells out in words what ehNomeDePerfil checks, the limit of 32 included, so a change to either
// the rule or kMaximoDoNomeDePerfil must be made here too.
constexpr std::string_view kRegraDoNome =
    "o nome de um perfil tem de 1 a 32 caracteres entre a-z, 0-9, - e _,\n"
    "      e começa por letra ou dígito";

bool letraOuDigito(char c) {
  return (c >= 'a' && c <= 'z') || ehDigitoASCII(c);
}

Resultado<Perfil> nomeado(std::string nome, Perfil::Origem de) {
  Perfil p{std::move(nome), de};
  if (!ehNomeDePerfil(p.Nome))
    return usoInvalido("perfil inválido %q (de %s): %s", {p.Nome, p.origem(), kRegraDoNome});
  return p;
}

// The first line of an open pin file, without the white space around it; a line longer than
// any name is cut, and refused as too long.
Resultado<std::string> primeiraLinha(int fd, const std::string& caminho) {
  char buffer[kMaximoDoNomeDePerfil + 64];
  std::size_t lidos = 0;
  // A read may return fewer bytes than asked or be interrupted by a signal, so it repeats until
  // the buffer is full or the file ends.
  while (lidos < sizeof buffer) {
    const ssize_t n = read(fd, buffer + lidos, sizeof buffer - lidos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return falha(erroDoSistema("ler " + caminho, errno));
    if (n == 0) break;
    lidos += static_cast<std::size_t>(n);
  }
  const std::string_view texto(buffer, lidos);
  return std::string(apararLinhaHTTP(texto.substr(0, texto.find('\n'))));
}

Resultado<std::optional<Perfil>> deOutroUsuario(const std::string& caminho) {
  // The user may not be able to remove a file in a shared parent: say how to go around it.
  return falha(
      formatar("%s é de outro usuário: ele não escolhe o perfil.\n"
               "      Escolha o perfil com --profile ou TARV_PROFILE.",
               {caminho}));
}

// A pin that came with a repository may point anywhere (a credential file, /proc/self/environ):
// a link is never followed, and nothing of its target is read or shown.
Resultado<std::optional<Perfil>> umLink(const std::string& caminho) {
  return falha(
      formatar("%s é um link simbólico: ele não escolhe o perfil.\n"
               "      Ponha no lugar dele um arquivo com o nome do perfil, ou escolha com\n"
               "      --profile ou TARV_PROFILE.",
               {caminho}));
}

// What a pin holds is never quoted unless it is a valid name: the file may not be the user's
// words at all.
Resultado<Perfil> nomeFixado(std::string nome, const std::string& caminho) {
  if (!ehNomeDePerfil(nome))
    return usoInvalido("%s não traz um nome de perfil válido: %s", {caminho, kRegraDoNome});
  return Perfil{std::move(nome), Perfil::Origem::Arquivo, caminho};
}

// The pin file at `caminho`, when there is one. Only the user's own regular file chooses: one
// left by someone else in a shared parent (/tmp, a mounted volume) must not pick where a write
// goes.
Resultado<std::optional<Perfil>> lerFixacao(const std::string& caminho) {
  // Non-blocking, so that a FIFO planted as the pin cannot hold the run.
  const tarv::Descritor arquivo(
      open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (!arquivo.aberto() && (errno == ENOENT || errno == ENOTDIR)) return std::optional<Perfil>{};
  if (!arquivo.aberto() && errno == ELOOP) return umLink(caminho);
  if (!arquivo.aberto()) return falha(erroDoSistema("ler " + caminho, errno));
  const int fd = arquivo.fd();
  struct stat st;
  if (fstat(fd, &st) != 0) return falha(erroDoSistema("ler " + caminho, errno));
  if (!S_ISREG(st.st_mode)) return falha("ler " + caminho + ": não é um arquivo comum");
  if (st.st_uid != geteuid()) return deOutroUsuario(caminho);
  TRY(nome, primeiraLinha(fd, caminho));
  TRY(perfil, nomeFixado(std::move(nome), caminho));
  return std::optional<Perfil>(std::move(perfil));
}

Resultado<std::optional<Perfil>> procurarFixacao(const std::string& diretorio) {
  if (diretorio.empty()) return std::optional<Perfil>{};
  // From /srv/loja/api it tries that directory, /srv/loja, /srv and /, then stops because the root
  // is its own parent. A relative path ends at the empty path in the same way. An error at one
  // level ends the search.
  for (fs::path d = fs::path(diretorio).lexically_normal();; d = d.parent_path()) {
    TRY(achado, lerFixacao((d / kArquivoDoPerfil).string()));
    if (achado || d == d.parent_path() || d.empty()) return achado;
  }
}

Resultado<Perfil> escolher(const Variaveis& variaveis, const std::optional<std::string>& daFlag,
                           const std::string& diretorio) {
  if (daFlag) return nomeado(*daFlag, Perfil::Origem::Flag);
  // Empty counts as unset, as with every other variable of ours.
  if (auto v = variaveis("TARV_PROFILE"); v && !v->empty())
    return nomeado(std::string(*v), Perfil::Origem::Variavel);
  TRY(fixado, procurarFixacao(diretorio));
  if (fixado) return std::move(*fixado);
  return Perfil{};
}

}  // namespace

std::string Perfil::origem() const {
  switch (De) {
    case Origem::Flag:
      return std::string(kFlagDoPerfil);
    case Origem::Variavel:
      return "TARV_PROFILE";
    case Origem::Arquivo:
      return Arquivo;
    case Origem::Padrao:
      break;
  }
  return "padrão";
}

bool ehNomeDePerfil(std::string_view nome) {
  // The empty test comes first so that nome[0] is valid. `api-2` passes; `-api`, `API` and `a.b`
  // do not.
  if (nome.empty() || nome.size() > kMaximoDoNomeDePerfil || !letraOuDigito(nome[0])) return false;
  for (char c : nome)
    if (!letraOuDigito(c) && c != '-' && c != '_') return false;
  return true;
}

Resultado<Perfil> perfilEmVigor(const Variaveis& variaveis,
                                const std::optional<std::string>& daFlag,
                                const std::string& diretorio) {
  TRY(perfil, escolher(variaveis, daFlag, diretorio));
  // The default profile may go with TARV_CONFIG; only a named one conflicts, even when a pin file
  // chose it.
  if (perfil.padrao()) return perfil;
  if (auto config = variaveis("TARV_CONFIG"); config && !config->empty())
    return usoInvalido(
        "TARV_CONFIG não combina com um perfil (%q, de %s): ela já diz qual configuração usar.\n"
        "      Tire TARV_CONFIG do ambiente, ou não nomeie o perfil.",
        {perfil.Nome, perfil.origem()});
  return perfil;
}

Resultado<std::string> diretorioDosPerfis(const Variaveis& variaveis) {
  auto dir = diretorioDoUsuario(variaveis, "XDG_CONFIG_HOME", ".config");
  if (!dir)
    return falha(
        Erro::embrulhar(dir.error(), "não consegui descobrir o diretório de configuração: "));
  return (fs::path(*dir) / "tarv" / kPastaDosPerfis).lexically_normal().string();
}

// Meant for a named profile: an empty Nome would yield the profiles' folder itself, so
// exigirPerfil handles the default before calling it.
Resultado<std::string> diretorioDoPerfil(const Variaveis& variaveis, const Perfil& perfil) {
  TRY(perfis, diretorioDosPerfis(variaveis));
  return (fs::path(perfis) / perfil.Nome).string();
}

Resultado<std::vector<std::string>> entradasDosPerfis(const Variaveis& variaveis) {
  TRY(pasta, diretorioDosPerfis(variaveis));
  std::vector<std::string> nomes;
  std::error_code erro;
  // With an error code the iterator does not throw; a failure ends the loop and is examined after
  // it.
  for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro))
    nomes.push_back(it->path().filename().string());
  if (erro && erro != std::errc::no_such_file_or_directory)
    return falha("ler " + pasta + ": " + erro.message());
  // Directory order is unspecified, so sorting gives the same list on each run.
  std::ranges::sort(nomes);
  return nomes;
}

Resultado<void> exigirPerfil(const Variaveis& variaveis, const Perfil& perfil) {
  if (perfil.padrao()) return {};
  TRY(dir, diretorioDoPerfil(variaveis, perfil));
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return falha(
      formatar("o perfil %q não existe (de %s).\n"
               "      Crie-o entrando nele: `tarv auth login --profile %s`.",
               {perfil.Nome, perfil.origem(), perfil.Nome}));
}

}  // namespace tarv::cli
