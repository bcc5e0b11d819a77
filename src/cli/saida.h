// Output helpers: aligned tables, the absent-value dash, short digests, the --json flag and
// idempotency keys.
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

// The arguments without every exact "--json", and whether there was one.
std::pair<std::vector<std::string>, bool> recortarFlagJSON(std::vector<std::string> args);

// Columns without borders, widths in code points, no trailing spaces. Cells are shown through
// `inerte`.
void tabela(std::ostream& saida, const std::vector<std::string>& cabecalho,
            const std::vector<std::vector<std::string>>& linhas);

std::string digestCurto(const std::optional<std::string>& digest);
std::string texto(const std::optional<std::string>& s);
std::string ouVazio(std::string_view s);
std::string numero(const std::optional<int64_t>& n);
std::string textoOuTraco(const std::optional<std::string>& s);

// "cli-" and 32 lowercase hex digits from the secure random source; empty if it fails.
std::string chaveDeIdempotencia();

}  // namespace tarv::cli
