#include "docs/superficie.h"

#include <gtest/gtest.h>

#include "cli/comandos.h"
#include "docs/manual.h"

namespace tarv::docs {
namespace {

using Palavras = std::vector<std::string>;

// Stands in a flag's Recusar field; the tests look only at the effect of its being set, so the
// message does not matter.
tarv::Erro recusar(std::string_view, std::string_view) {
  return tarv::Erro::fixo("recusada");
}

// The declaration alone decides: the help's prose names flags the declaration lacks, and the
// declaration holds a flag the prose never names.
TEST(Superficie, DaDeclaracao) {
  const cli::Comando cmd{
      .Nome = "cmd",
      .Resumo = "resumo",
      .Uso = "cmd <a|b> [--citada]",
      .Detalhe = "  --tambem-citada   na linha de opção\n",
      .Subcomandos = {{.Nome = "a",
                       .Flags = {{.Nome = "--ref", .Sinonimos = {"--branch"}, .ComValor = true},
                                 {.Nome = "--detach"},
                                 {.Nome = "--repo", .ComValor = true, .Recusar = recusar}}},
                      {.Nome = "b", .Flags = {{.Nome = "--detach"}, {.Nome = "--so-aqui"}}}},
      .Json = true};
  const auto s = superficieDe(cmd);
  EXPECT_EQ(s.Nome, "cmd");
  EXPECT_EQ(s.Resumo, "resumo");
  EXPECT_EQ(s.Subcomandos, (Palavras{"a", "b"}));
  // Flags of all subcommands are merged in declaration order, each synonym right after its name.
  // "--detach" is declared in both a and b but listed once, and "--repo" is left out because it
  // has a Recusar. The shared flags come last, with "--json" and "--jq" present because Json is
  // true.
  EXPECT_EQ(s.Flags, (Palavras{"--ref", "--branch", "--detach", "--so-aqui", "--json", "--jq",
                               "--profile"}));

  // No subcommands: the one unnamed entry; no "--json" unless the command takes it, and no
  // "--profile" for a command that reads no configuration.
  const cli::Comando sem{.Nome = "sem",
                         .Resumo = "",
                         .Uso = "",
                         .Detalhe = "",
                         .Subcomandos = {{.Flags = {{.Nome = "--x"}}}}};
  EXPECT_EQ(superficieDe(sem).Subcomandos, Palavras{});
  EXPECT_EQ(superficieDe(sem).Flags, (Palavras{"--x", "--profile"}));
  cli::Comando semPerfil = sem;
  semPerfil.SemPerfil = true;
  EXPECT_EQ(superficieDe(semPerfil).Flags, Palavras{"--x"});
}

const cli::Tabela& tabelaReal() {
  static const cli::Tabela tabela = cli::tabelaDoPrograma();
  return tabela;
}

// The real table as the shells see it: every command, sorted, with its subcommands.
TEST(Superficie, DaTabelaReal) {
  // The order counts at both levels: commands are compared by position, and so are the subcommands
  // inside each one. An empty list means that the command has no named subcommands.
  const std::vector<std::pair<std::string, Palavras>> esperadas = {
      {"access", {"get", "grant", "update", "revoke", "resend-notification"}},
      {"api", {}},
      {"artifacts", {}},
      {"auth", {"login", "status", "logout", "profiles"}},
      {"deploy", {}},
      {"environments", {"list", "create", "get", "route"}},
      {"logs", {}},
      {"orgs", {"list", "use", "current"}},
      {"projects", {"list", "create", "get", "delete"}},
      {"promote", {}},
      {"releases", {}},
      {"security", {}},
      {"services", {"list", "create", "get"}},
      {"source", {"get", "set", "disconnect"}},
      {"status", {}},
      {"users", {"list", "search", "get", "create", "resend-password-setup"}},
      {"version", {}},
  };
  const auto todas = superficiesDe(tabelaReal());
  // This has to stop the test on a mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(todas.size(), esperadas.size());
  for (std::size_t i = 0; i < todas.size(); ++i) {
    EXPECT_EQ(todas[i].Nome, esperadas[i].first);
    EXPECT_EQ(todas[i].Subcomandos, esperadas[i].second) << todas[i].Nome;
  }
}

TEST(Roff, EscapaOQueORoffInterpretaria) {
  struct Caso {
    std::string entrada, saida;
  };
  // A dot or an apostrophe is special to roff only at the start of a line, so "\&" goes before it
  // there and nowhere else. Characters outside ASCII become their code point, as ç becomes
  // \[u00E7], and a byte that is not valid UTF-8 becomes \[uFFFD].
  const Caso casos[] = {
      {"texto simples", "texto simples"},
      {".TH no inicio\n'aspas no inicio", "\\&.TH no inicio\n\\&'aspas no inicio"},
      {"meio . e ' ficam", "meio . e ' ficam"},
      {"barra \\ invertida", "barra \\e invertida"},
      {"tarv — ação…", "tarv \\[u2014] a\\[u00E7]\\[u00E3]o\\[u2026]"},
      {"byte solto \xff", "byte solto \\[uFFFD]"},
  };
  for (const auto& c : casos) EXPECT_EQ(roff(c.entrada), c.saida) << c.entrada;
}

}  // namespace
}  // namespace tarv::docs
