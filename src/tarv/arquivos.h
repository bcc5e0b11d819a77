// Whole-file reads and atomic replacement for the small files tarv keeps (configuration and
// session): directories 0700, files 0600, written through "<path>.novo" and a rename, so a
// reader sees the old file or the new one and a failed write leaves the old one intact.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tarv/erro.h"

namespace tarv {

// The payload of an error the system reported: its errno value.
struct ErroDoSistema {
  int codigo = 0;
};

// "<operacao>: <the system's text>", carrying ErroDoSistema.
Erro erroDoSistema(const std::string& operacao, int codigo);

// The whole file; nothing when it does not exist; any other failure as the system's error.
Resultado<std::optional<std::string>> LerArquivo(const std::string& caminho);

// Creates the file's directory and its missing parents (0700), writes `dados` to
// "<caminho>.novo" (0600, created exclusively, never through a link, flushed to disk) and
// renames it over `caminho`. A `caminho` that is a symbolic link is followed: its target is
// replaced (the temporary file beside it) and the link stays. On failure the temporary file is
// gone and the old file untouched.
Resultado<void> GravarAtomicamente(const std::string& caminho, std::string_view dados);

// Removes the file; one already gone is no error.
Resultado<void> RemoverArquivo(const std::string& caminho);

}  // namespace tarv
