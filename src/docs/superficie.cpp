#include "docs/superficie.h"

#include <algorithm>
#include <string_view>

namespace tarv::docs {

namespace {

bool ehPalavra(std::string_view s) {
  if (s.empty() || s.front() < 'a' || s.front() > 'z') return false;
  return std::ranges::all_of(s, [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

bool ehLetraDeFlag(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::vector<std::string> subcomandosDoUso(std::string_view uso) {
  const auto abre = uso.find('<');
  const auto fecha = uso.find('>', abre);
  if (abre == std::string_view::npos || fecha == std::string_view::npos) return {};
  std::string_view grupo = uso.substr(abre + 1, fecha - abre - 1);
  std::vector<std::string> escolhas;
  while (true) {
    const auto barra = grupo.find('|');
    const std::string_view escolha = grupo.substr(0, barra);
    if (!ehPalavra(escolha)) return {};
    escolhas.emplace_back(escolha);
    if (barra == std::string_view::npos) break;
    grupo.remove_prefix(barra + 1);
  }
  if (escolhas.size() < 2) return {};
  return escolhas;
}

// Every `--name` in `texto`, in order, added to `flags` once.
void juntarFlags(std::string_view texto, std::vector<std::string>& flags) {
  for (auto i = texto.find("--"); i != std::string_view::npos; i = texto.find("--", i + 2)) {
    if (i > 0 && ehLetraDeFlag(texto[i - 1])) continue;
    auto fim = i + 2;
    while (fim < texto.size() && ehLetraDeFlag(texto[fim])) ++fim;
    if (fim == i + 2 || texto[i + 2] == '-') continue;
    std::string flag(texto.substr(i, fim - i));
    if (std::ranges::find(flags, flag) == flags.end()) flags.push_back(std::move(flag));
  }
}

bool ehLinhaDeOpcao(std::string_view linha) {
  const auto inicio = linha.find_first_not_of(' ');
  return inicio != std::string_view::npos && inicio > 0 && linha.substr(inicio).starts_with("--");
}

}  // namespace

Superficie superficieDe(const cli::Comando& cmd) {
  Superficie s{.Nome = cmd.Nome, .Resumo = cmd.Resumo, .Subcomandos = {}, .Flags = {}};
  std::string_view uso = cmd.Uso;
  if (uso.starts_with(cmd.Nome)) uso.remove_prefix(cmd.Nome.size());
  s.Subcomandos = subcomandosDoUso(uso);
  juntarFlags(uso, s.Flags);
  std::string_view detalhe = cmd.Detalhe;
  while (!detalhe.empty()) {
    const auto quebra = detalhe.find('\n');
    const std::string_view linha = detalhe.substr(0, quebra);
    if (ehLinhaDeOpcao(linha)) juntarFlags(linha, s.Flags);
    if (quebra == std::string_view::npos) break;
    detalhe.remove_prefix(quebra + 1);
  }
  return s;
}

std::vector<Superficie> superficiesDe(const cli::Tabela& tabela) {
  std::vector<Superficie> todas;
  for (const auto& [nome, cmd] : tabela) todas.push_back(superficieDe(cmd));
  std::ranges::sort(todas, {}, &Superficie::Nome);
  return todas;
}

}  // namespace tarv::docs
