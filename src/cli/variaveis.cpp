#include "cli/variaveis.h"

#include <filesystem>

extern char** environ;

namespace tarv::cli {

namespace {

std::optional<std::string_view> absoluto(std::optional<std::string_view> caminho) {
  if (!caminho || !caminho->starts_with('/')) return std::nullopt;
  return caminho;
}

}  // namespace

Variaveis Variaveis::doProcesso() {
  Variaveis v;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view par = *e;
    const std::size_t igual = par.find('=');
    if (igual == std::string_view::npos) continue;
    // The first of a repeated name wins, as getenv finds it.
    v.valores_.emplace(std::string(par.substr(0, igual)), std::string(par.substr(igual + 1)));
  }
  return v;
}

std::optional<std::string_view> Variaveis::operator()(std::string_view nome) const {
  const auto achada = valores_.find(nome);
  if (achada == valores_.end()) return std::nullopt;
  return std::string_view(achada->second);
}

void Variaveis::definir(std::string nome, std::optional<std::string> valor) {
  if (!valor) {
    valores_.erase(nome);
    return;
  }
  valores_.insert_or_assign(std::move(nome), std::move(*valor));
}

Resultado<std::string> diretorioDoUsuario(const Variaveis& variaveis, std::string_view variavelXDG,
                                          std::string_view subpastaDaCasa) {
  if (auto xdg = absoluto(variaveis(variavelXDG))) return std::string(*xdg);
  if (auto casa = absoluto(variaveis("HOME")))
    return (std::filesystem::path(*casa) / subpastaDaCasa).string();
  return falha("nem $" + std::string(variavelXDG) + " nem $HOME estão definidas");
}

}  // namespace tarv::cli
