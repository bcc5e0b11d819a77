#include "tarv/arquivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tarv {

namespace {

// The file a path names in the end: a symbolic link (a dotfile manager keeps config.json as
// one) is followed to its target, which is what gets replaced; the link stays.
Resultado<std::string> destinoFinal(std::string caminho) {
  for (int saltos = 0; saltos < 40; ++saltos) {
    struct stat st;
    if (lstat(caminho.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return caminho;
    std::string alvo(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    const ssize_t n = readlink(caminho.c_str(), alvo.data(), alvo.size());
    if (n < 0) return falha(erroDoSistema("readlink " + caminho, errno));
    alvo.resize(static_cast<std::size_t>(n));
    const std::filesystem::path p(alvo);
    caminho = p.is_absolute() ? alvo : (std::filesystem::path(caminho).parent_path() / p).string();
  }
  return falha(erroDoSistema("readlink " + caminho, ELOOP));
}

// Created anew in `pasta` (AT_FDCWD for a path), never through a link: a stale temporary file (a
// crash mid-write) is removed first, and whatever else stands there (a link planted there
// included) is not written through.
int criarExclusivo(int pasta, const std::string& caminho) {
  constexpr int kModo = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(pasta, caminho.c_str(), kModo, 0600);
  if (fd < 0 && errno == EEXIST && unlinkat(pasta, caminho.c_str(), 0) == 0)
    fd = openat(pasta, caminho.c_str(), kModo, 0600);
  return fd;
}

Resultado<void> gravarArquivo(int pasta, const std::string& caminho, std::string_view dados) {
  Descritor fd(criarExclusivo(pasta, caminho));
  if (!fd.aberto()) return falha(erroDoSistema("open " + caminho, errno));
  // The umask may have taken bits off the creation mode; a wider one never applies.
  int codigo = fchmod(fd.fd(), 0600) == 0 ? 0 : errno;
  if (codigo == 0) codigo = escreverTudo(fd.fd(), dados);
  if (codigo == 0 && fsync(fd.fd()) != 0) codigo = errno;
  if (const int fechado = fd.fechar(); fechado != 0 && codigo == 0)
    return falha(erroDoSistema("close " + caminho, fechado));
  if (codigo != 0) return falha(erroDoSistema("write " + caminho, codigo));
  return {};
}

// The rest of the file; past `limite` bytes (a file grown since it was measured), a failure.
Resultado<std::string> lerAteOFim(int fd, const std::string& nome, std::size_t limite) {
  std::string conteudo;
  char bloco[8192];
  for (;;) {
    const ssize_t n = read(fd, bloco, sizeof bloco);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return falha(erroDoSistema("read " + nome, errno));
    if (n == 0) return conteudo;
    if (static_cast<std::size_t>(n) > limite - conteudo.size())
      return falha(erroDoSistema("read " + nome, EFBIG));
    conteudo.append(bloco, static_cast<std::size_t>(n));
  }
}

// Writes "<nome>.novo" in `pasta` and renames it over `nome`, both relative to `pasta`
// (AT_FDCWD for paths): rename replaces whatever entry stands at `nome`, a link included,
// without following it. `mostrado` names the file in errors.
Resultado<void> substituir(int pasta, const std::string& nome, std::string_view dados,
                           const std::string& mostrado) {
  const std::string temporario = nome + ".novo";
  if (auto gravado = gravarArquivo(pasta, temporario, dados); !gravado) {
    unlinkat(pasta, temporario.c_str(), 0);
    return falha(Erro::embrulhar(gravado.error(), "gravar " + mostrado + ".novo: "));
  }
  if (renameat(pasta, temporario.c_str(), pasta, nome.c_str()) != 0) {
    const int codigo = errno;
    unlinkat(pasta, temporario.c_str(), 0);
    return falha(Erro::embrulhar(erroDoSistema("rename " + mostrado + ".novo", codigo),
                                 "gravar " + mostrado + ": "));
  }
  return {};
}

}  // namespace

Resultado<void> CriarDiretorios(const std::filesystem::path& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return falha(erroDoSistema("mkdir " + dir.string(), ENOTDIR));
  }
  const std::filesystem::path pai = dir.parent_path();
  if (!pai.empty() && pai != dir) TRYV(CriarDiretorios(pai));
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return falha(erroDoSistema("mkdir " + dir.string(), errno));
  return {};
}

Erro erroDoSistema(const std::string& operacao, int codigo) {
  return Erro::comCarga(ErroDoSistema{codigo}, operacao + ": " + std::strerror(codigo));
}

int escreverTudo(int fd, std::string_view dados) {
  while (!dados.empty()) {
    const ssize_t n = write(fd, dados.data(), dados.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    dados.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

Resultado<std::optional<std::string>> LerArquivo(const std::string& caminho) {
  const Descritor fd(open(caminho.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.aberto()) {
    if (errno == ENOENT) return std::optional<std::string>();
    return falha(erroDoSistema("open " + caminho, errno));
  }
  auto lido = lerAteOFim(fd.fd(), caminho, std::string::npos);
  if (!lido) return falha(lido.error());
  return std::optional<std::string>(std::move(*lido));
}

Resultado<std::optional<std::string>> LerArquivoEm(const PastaAberta& pasta,
                                                   const std::string& nome, std::size_t limite) {
  const Descritor fd(
      openat(pasta.fd(), nome.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.aberto()) {
    if (errno == ENOENT) return std::optional<std::string>();
    return falha(erroDoSistema("open " + nome, errno));
  }
  struct stat st;
  Resultado<std::string> lido = falha(erroDoSistema("read " + nome, EFBIG));
  if (fstat(fd.fd(), &st) != 0)
    lido = falha(erroDoSistema("stat " + nome, errno));
  else if (!S_ISREG(st.st_mode))
    lido = falha(erroDoSistema("read " + nome, EINVAL));
  else if (static_cast<std::size_t>(st.st_size) <= limite)
    lido = lerAteOFim(fd.fd(), nome, limite);
  if (!lido) return falha(lido.error());
  return std::optional<std::string>(std::move(*lido));
}

Resultado<void> GravarAtomicamente(const std::string& dado, std::string_view dados) {
  auto final = destinoFinal(dado);
  if (!final) return falha(Erro::embrulhar(final.error(), "gravar " + dado + ": "));
  const std::string& caminho = *final;
  const std::filesystem::path diretorio = std::filesystem::path(caminho).parent_path();
  if (!diretorio.empty()) {
    if (auto criado = CriarDiretorios(diretorio); !criado)
      return falha(Erro::embrulhar(criado.error(), "criar " + diretorio.string() + ": "));
  }
  return substituir(AT_FDCWD, caminho, dados, caminho);
}

Resultado<void> GravarAtomicamenteEm(const PastaAberta& pasta, const std::string& nome,
                                     std::string_view dados) {
  return substituir(pasta.fd(), nome, dados, nome);
}

Resultado<void> RemoverArquivo(const std::string& caminho) {
  if (unlink(caminho.c_str()) != 0 && errno != ENOENT)
    return falha(erroDoSistema("remove " + caminho, errno));
  return {};
}

}  // namespace tarv
