// Output helpers: aligned tables, the absent-value dash and short digests.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/cor.h"
#include "cli/execucao.h"

namespace tarv::cli {

// Stands for an absent or empty value.
inline constexpr std::string_view kTraco = "—";

// Columns without borders, widths in code points of what is shown, no trailing spaces. Cells
// mix our words with outside values that the caller passed through `inerte`; the table only
// keeps any control left in them from acting.
void tabela(std::ostream& saida, const std::vector<std::string>& cabecalho,
            const std::vector<std::vector<std::string>>& linhas);

// A column of a table for a person: an identifier is what a person copies into the next
// command, so it is never cut to fit.
struct Coluna {
  Coluna(const char* titulo) : Titulo(titulo) {}
  Coluna(std::string titulo, bool identificador = false)
      : Titulo(std::move(titulo)), Identificador(identificador) {}
  std::string Titulo;
  bool Identificador = false;
};
inline Coluna identificador(std::string titulo) {
  return Coluna(std::move(titulo), true);
}

// A cell, and the colour its text takes where colour is on (the tone of a state).
struct Celula {
  Celula(const char* texto) : Texto(texto) {}
  Celula(std::string texto, Tom cor = Tom::Neutro) : Texto(std::move(texto)), Cor(cor) {}
  std::string Texto;
  Tom Cor = Tom::Neutro;
};
// The cell of a state: `textoJaSeguro` shown, in the tone of the state code `codigo`.
inline Celula estado(std::string textoJaSeguro, std::string_view codigo) {
  return Celula(std::move(textoJaSeguro), tomDoEstado(codigo));
}

// How a table is drawn: no wider than `Largura` code points when it is not 0 (the widest
// column that is not an identifier loses a character at a time, ending in "…", never below
// two), and in colour when the style says so (padding counts only what is visible).
struct Forma {
  unsigned Largura = 0;
  Estilo Cores;
};
void tabela(std::ostream& saida, const std::vector<Coluna>& cabecalho,
            const std::vector<std::vector<Celula>>& linhas, const Forma& forma);

// The form of a table on the run's standard output: as wide as a person's terminal lets it be,
// in colour where it is on; piped, none (the table as it always was).
Forma formaParaUmaPessoa(const Execucao& run);

// On the run's standard output, in that form.
void tabela(const Execucao& run, const std::vector<Coluna>& cabecalho,
            const std::vector<std::vector<Celula>>& linhas);
void tabela(const Execucao& run, const std::vector<Coluna>& cabecalho,
            const std::vector<std::vector<std::string>>& linhas);

// An outside value as shown (through `inerte`), or the dash of our own when it is absent.
std::string digestCurto(const std::optional<std::string>& digest);
std::string texto(const std::optional<std::string>& s);
std::string ouVazio(std::string_view s);
std::string numero(const std::optional<int64_t>& n);
std::string textoOuTraco(const std::optional<std::string>& s);

}  // namespace tarv::cli
