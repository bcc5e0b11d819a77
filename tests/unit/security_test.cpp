/*
 * Checks the wording shown for a finding's fix and for a scan's outcome. Tables of cases go
 * through correcao, which turns the version list and the fix state into one text, and through
 * estadoDaAnalise and analiseConcluiu, which judge the same status separately. The splitting of
 * the version list is also tested by itself.
 */
#include "cli/comandos/security.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarv::cli {
namespace {

tarv::SecurityFinding achado(std::optional<std::string> corrigida, std::string estado) {
  tarv::SecurityFinding f;
  f.FixedVersion = std::move(corrigida);
  f.FixState = std::move(estado);
  return f;
}

TEST(Correcao, PorEstadoEVersoes) {
  struct Caso {
    std::optional<std::string> corrigida;
    std::string estado, esperado;
  };
  // With "available", versions are trimmed and joined by " / ", and a list of blanks counts as a
  // missing one. With "unavailable" they are ignored. Under the other states, the rows with two
  // versions show them in parentheses, and those with one or none show just the word.
  const Caso casos[] = {
      {"1.2.3", "available", "1.2.3"},
      {" 1.2.4 , ,2.0.0 ", "available", "1.2.4 / 2.0.0"},
      {"1.2.4,2.0.0,3.0.0", "available", "1.2.4 / 2.0.0 / 3.0.0"},
      {std::nullopt, "available", "disponível"},
      {"", "available", "disponível"},
      {" , \t, ", "available", "disponível"},
      {"1.2.4", "unavailable", "sem correção"},
      {std::nullopt, "unavailable", "sem correção"},
      {" 1.2.4 , ,2.0.0 ", "will_not_fix", "desconhecida (1.2.4 / 2.0.0)"},
      {" 1.2.4 , ,2.0.0 ", "", "desconhecida (1.2.4 / 2.0.0)"},
      {"1.2.4, ", "unknown", "desconhecida"},
      {std::nullopt, "unknown", "desconhecida"},
      // Only the exact state names count.
      {"1.2.4", "Available", "desconhecida"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(correcao(achado(c.corrigida, c.estado)), c.esperado)
        << c.corrigida.value_or("(ausente)") << " / " << c.estado;
}

// The piece "b c " loses its outer blank but keeps the inner one.
TEST(Correcao, VersoesSemPecasVazias) {
  EXPECT_EQ(versoesCorrigidas(""), std::vector<std::string>{});
  EXPECT_EQ(versoesCorrigidas(","), std::vector<std::string>{});
  EXPECT_EQ(versoesCorrigidas(",a,,b c ,"), (std::vector<std::string>{"a", "b c"}));
}

TEST(Analise, RotuloEConclusao) {
  struct Caso {
    bool varrida;
    std::string status, rotulo;
    bool concluiu;
  };
  // The label follows the status alone, while a conclusion also needs varrida: "succeeded" with
  // false reads "concluída" and still does not count.
  const Caso casos[] = {
      {true, "succeeded", "concluída", true},
      {false, "succeeded", "concluída", false},
      {true, "failed", "não concluiu — a ferramenta falhou", false},
      {true, "scanner_error", "não concluiu — a ferramenta falhou", false},
      {true, "timed_out", "não concluiu — passou do tempo", false},
      {true, "invalid_report", "não concluiu — o relatório não pôde ser lido", false},
      {true, "registry_unavailable", "não concluiu — não foi possível ler a imagem", false},
      {true, "running", "não concluiu", false},
      {true, "Succeeded", "não concluiu", false},
      {true, "", "não concluiu", false},
  };
  for (const auto& c : casos) {
    tarv::SecurityScan a;
    a.Scanned = c.varrida;
    a.Status = c.status;
    EXPECT_EQ(estadoDaAnalise(c.status), c.rotulo) << c.status;
    EXPECT_EQ(analiseConcluiu(a), c.concluiu) << c.varrida << " " << c.status;
  }
}

}  // namespace
}  // namespace tarv::cli
