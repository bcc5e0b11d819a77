/*
 * Lays out rows of text in aligned columns and turns single values into the text a cell shows. The
 * table takes two passes: it cleans and measures the cells, then writes header and rows padded to
 * those widths. The value helpers share one convention, the dash for what is absent, and pass
 * outside text through `inerte`.
 */
#include "cli/saida.h"

#include <array>
#include <ostream>

#include "cli/texto.h"

namespace tarv::cli {

void tabela(std::ostream& saida, const std::vector<std::string>& cabecalho,
            const std::vector<std::vector<std::string>>& linhas) {
  // Cells carry what the server sent: widths are measured on what is shown.
  std::vector<std::vector<std::string>> mostradas;
  mostradas.reserve(linhas.size());
  for (const auto& linha : linhas) {
    std::vector<std::string> celulas;
    celulas.reserve(linha.size());
    for (const auto& c : linha) celulas.push_back(semControles(c));
    mostradas.push_back(std::move(celulas));
  }
  std::vector<std::size_t> larguras;
  for (const auto& c : cabecalho) larguras.push_back(contarCaracteres(c));
  for (const auto& linha : mostradas)
    for (std::size_t i = 0; i < linha.size() && i < larguras.size(); ++i)
      larguras[i] = std::max(larguras[i], contarCaracteres(linha[i]));

  const auto escrever = [&](const std::vector<std::string>& celulas) {
    std::string buf;
    for (std::size_t i = 0; i < celulas.size(); ++i) {
      buf += celulas[i];
      if (i + 1 == celulas.size()) break;
      // A row may be longer than the header; its extra cells have no measured width and are
      // followed by the two-space gap alone.
      const std::size_t largura = i < larguras.size() ? larguras[i] : 0;
      const std::size_t tamanho = contarCaracteres(celulas[i]);
      // For a width of 10, a cell of 7 characters gets 10 - 7 + 2 = 5 spaces. The comparison keeps
      // the unsigned subtraction from wrapping.
      buf.append(largura > tamanho ? largura - tamanho + 2 : 2, ' ');
    }
    while (!buf.empty() && buf.back() == ' ') buf.pop_back();
    buf += '\n';
    saida << buf;
  };
  escrever(cabecalho);
  for (const auto& linha : mostradas) escrever(linha);
}

std::string digestCurto(const std::optional<std::string>& digest) {
  if (!digest || digest->empty()) return std::string(kTraco);
  const auto doisPontos = digest->find(':');
  // `sha256:` and 64 digits keep 7 + 12 = 19 characters before the ellipsis; a text without a
  // colon is shown whole.
  if (doisPontos == std::string::npos || digest->size() - doisPontos - 1 <= 12)
    return inerte(*digest);
  return inerte(digest->substr(0, doisPontos + 1 + 12)) + "…";
}

std::string texto(const std::optional<std::string>& s) {
  if (!s || s->empty()) return std::string(kTraco);
  return inerte(*s);
}

std::string ouVazio(std::string_view s) {
  return s.empty() ? std::string(kTraco) : inerte(s);
}

std::string numero(const std::optional<int64_t>& n) {
  return n ? std::to_string(*n) : std::string(kTraco);
}

std::string textoOuTraco(const std::optional<std::string>& s) {
  if (!s || vazioOuEspacos(*s)) return std::string(kTraco);
  return inerte(*s);
}

}  // namespace tarv::cli
