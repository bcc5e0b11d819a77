// Whole-file reads and atomic replacement for the small files tarv keeps (configuration and
// session): directories 0700, files 0600, written through "<path>.novo" and a rename, so a
// reader sees the old file or the new one and a failed write leaves the old one intact.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tarv/descritor.h"
#include "tarv/erro.h"

namespace tarv {

// The payload of an error the system reported: its errno value.
struct ErroDoSistema {
  int codigo = 0;
};

// "<operacao>: <the system's text>", carrying ErroDoSistema.
Erro erroDoSistema(const std::string& operacao, int codigo);

// All of `dados` to `fd`, going on after a short write and after a signal interrupted one.
// 0, or the errno of the write that failed (EIO for one that took nothing).
int escreverTudo(int fd, std::string_view dados);

// A directory held open for work relative to it (openat, renameat, unlinkat): what was checked
// about it is what gets used, even if its path is swapped meanwhile. Closed on scope exit.
using PastaAberta = Descritor;

// Creates `dir` and its missing parents with mode 0700; existing ones keep their mode.
Resultado<void> CriarDiretorios(const std::filesystem::path& dir);

// The whole file; nothing when it does not exist; any other failure as the system's error.
Resultado<std::optional<std::string>> LerArquivo(const std::string& caminho);

// Creates the file's directory and its missing parents (0700), writes `dados` to
// "<caminho>.novo" (0600, created exclusively, never through a link, flushed to disk) and
// renames it over `caminho`. A `caminho` that is a symbolic link is followed: its target is
// replaced (the temporary file beside it) and the link stays. On failure the temporary file is
// gone and the old file untouched.
Resultado<void> GravarAtomicamente(const std::string& caminho, std::string_view dados);

// `nome` in `pasta`, only when it is a regular file (a link there is not followed) of at most
// `limite` bytes; nothing when it does not exist; a larger one, or anything else, as an error.
Resultado<std::optional<std::string>> LerArquivoEm(const PastaAberta& pasta,
                                                   const std::string& nome, std::size_t limite);

// As GravarAtomicamente, inside `pasta`, but never following a link: whatever stands at `nome`
// (a link included) is replaced by the new file and no link's target is written.
Resultado<void> GravarAtomicamenteEm(const PastaAberta& pasta, const std::string& nome,
                                     std::string_view dados);

// Removes the file; one already gone is no error.
Resultado<void> RemoverArquivo(const std::string& caminho);

}  // namespace tarv
