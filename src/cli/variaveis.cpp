/*
 * Looks variables up in two layers: the entries given or set in the object, then the borrowed
 * "NAME=value" list, scanned at each request. The views returned point into one of those layers,
 * so they last only while that entry stays unchanged. The base-directory lookup builds on this and
 * copies the path it returns.
 */
#include "cli/variaveis.h"

#include <filesystem>

extern char** environ;

namespace tarv::cli {

namespace {

// An empty value fails the test too, so a variable that is set but empty counts as unset.
std::optional<std::string_view> absoluto(std::optional<std::string_view> caminho) {
  if (!caminho || !caminho->starts_with('/')) return std::nullopt;
  return caminho;
}

}  // namespace

Variaveis Variaveis::doProcesso() {
  return doAmbiente(environ);
}

Variaveis Variaveis::doAmbiente(char** ambiente) {
  Variaveis v;
  v.ambiente_ = ambiente;
  return v;
}

std::optional<std::string_view> Variaveis::operator()(std::string_view nome) const {
  if (const auto achada = valores_.find(nome); achada != valores_.end()) {
    // An entry without a value must stop the search here; falling through would bring back the
    // value it hides.
    if (!achada->second) return std::nullopt;
    return std::string_view(*achada->second);
  }
  // A name holding "=" names no variable: its value would start inside the name.
  if (nome.find('=') != std::string_view::npos) return std::nullopt;
  // The first of a repeated name wins, as getenv finds it.
  for (char** e = ambiente_; e && *e; ++e) {
    const std::string_view par = *e;
    // The size test comes first to keep the index in range. "HOME" skips "HOMEX=1" because index 4
    // holds X, and takes "HOME=/u" from index 5.
    if (par.size() > nome.size() && par[nome.size()] == '=' && par.starts_with(nome))
      return par.substr(nome.size() + 1);
  }
  return std::nullopt;
}

void Variaveis::definir(std::string nome, std::optional<std::string> valor) {
  valores_.insert_or_assign(std::move(nome), std::move(valor));
}

Resultado<std::string> diretorioDoUsuario(const Variaveis& variaveis, std::string_view variavelXDG,
                                          std::string_view subpastaDaCasa) {
  if (auto xdg = absoluto(variaveis(variavelXDG))) return std::string(*xdg);
  if (auto casa = absoluto(variaveis("HOME")))
    return (std::filesystem::path(*casa) / subpastaDaCasa).string();
  return falha("nem $" + std::string(variavelXDG) + " nem $HOME estão definidas");
}

}  // namespace tarv::cli
