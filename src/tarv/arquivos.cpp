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

// Created anew, never through a link: a stale temporary file (a crash mid-write) is removed
// first, and whatever else stands there (a link planted there included) is not written through.
int criarExclusivo(const std::string& caminho) {
  constexpr int kModo = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(caminho.c_str(), kModo, 0600);
  if (fd < 0 && errno == EEXIST && unlink(caminho.c_str()) == 0)
    fd = open(caminho.c_str(), kModo, 0600);
  return fd;
}

Resultado<void> gravarArquivo(const std::string& caminho, std::string_view dados) {
  const int fd = criarExclusivo(caminho);
  if (fd < 0) return falha(erroDoSistema("open " + caminho, errno));
  // The umask may have taken bits off the creation mode; a wider one never applies.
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

Erro erroDoSistema(const std::string& operacao, int codigo) {
  return Erro::comCarga(ErroDoSistema{codigo}, operacao + ": " + std::strerror(codigo));
}

Resultado<std::optional<std::string>> LerArquivo(const std::string& caminho) {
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

Resultado<void> GravarAtomicamente(const std::string& dado, std::string_view dados) {
  auto final = destinoFinal(dado);
  if (!final) return falha(Erro::embrulhar(final.error(), "gravar " + dado + ": "));
  const std::string& caminho = *final;
  const std::filesystem::path diretorio = std::filesystem::path(caminho).parent_path();
  if (!diretorio.empty()) {
    if (auto criado = criarDiretorios(diretorio); !criado)
      return falha(Erro::embrulhar(criado.error(), "criar " + diretorio.string() + ": "));
  }
  const std::string temporario = caminho + ".novo";
  if (auto gravado = gravarArquivo(temporario, dados); !gravado) {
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

Resultado<void> RemoverArquivo(const std::string& caminho) {
  if (unlink(caminho.c_str()) != 0 && errno != ENOENT)
    return falha(erroDoSistema("remove " + caminho, errno));
  return {};
}

}  // namespace tarv
