#include "tarv/http/raizes_de_confianca.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

struct FechaDiretorio {
  void operator()(DIR* d) const { closedir(d); }
};

bool ehHexMinusculo(char c) {
  return ehDigitoASCII(c) || (c >= 'a' && c <= 'f');
}

}  // namespace

RaizesDeConfianca escolherRaizes(std::string_view arquivoCA, std::string_view diretorioCA,
                                 bool sistemaComHashes) {
  // SSL_CERT_DIR alone replaces the directory, and no bundle is read beside it, as none is by
  // default.
  if (arquivoCA.empty() && !diretorioCA.empty()) return {"", std::string(diretorioCA), true};
  if (!arquivoCA.empty()) return {std::string(arquivoCA), std::string(diretorioCA), false};
  if (sistemaComHashes) return {"", kDiretorioDeRaizesDoSistema, true};
  return {};
}

bool ehNomeDeHash(std::string_view nome) {
  constexpr std::size_t kDigitos = 8;
  if (nome.size() < kDigitos + 2 || nome[kDigitos] != '.') return false;
  const std::string_view hash = nome.substr(0, kDigitos), ordem = nome.substr(kDigitos + 1);
  return std::ranges::all_of(hash, ehHexMinusculo) && std::ranges::all_of(ordem, ehDigitoASCII);
}

bool temNomeDeHash(const char* diretorio) {
  const std::unique_ptr<DIR, FechaDiretorio> d(opendir(diretorio));
  if (!d) return false;
  while (const dirent* e = readdir(d.get()))
    if (ehNomeDeHash(e->d_name)) return true;
  return false;
}

}  // namespace tarv
