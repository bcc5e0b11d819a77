// Output helpers: aligned tables, the absent-value dash and short digests.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarv::cli {

// Stands for an absent or empty value.
inline constexpr std::string_view kTraco = "—";

// Columns without borders, widths in code points of what is shown, no trailing spaces. Cells
// mix our words with outside values that the caller passed through `inerte`; the table only
// keeps any control left in them from acting.
void tabela(std::ostream& saida, const std::vector<std::string>& cabecalho,
            const std::vector<std::vector<std::string>>& linhas);

// An outside value as shown (through `inerte`), or the dash of our own when it is absent.
std::string digestCurto(const std::optional<std::string>& digest);
std::string texto(const std::optional<std::string>& s);
std::string ouVazio(std::string_view s);
std::string numero(const std::optional<int64_t>& n);
std::string textoOuTraco(const std::optional<std::string>& s);

}  // namespace tarv::cli
