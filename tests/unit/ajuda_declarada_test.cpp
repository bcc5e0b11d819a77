// The help texts are written by hand; the declarations are what runs. Each command's help names
// every flag it declares, every flag its synopsis and option lines name is declared, and each
// command lives in the file named after its word.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "cli/comandos.h"

#ifndef TARV_FONTES_DIR
#error "TARV_FONTES_DIR must name the source folder"
#endif

namespace tarv::cli {
namespace {

using Palavras = std::vector<std::string>;

const Tabela& tabelaReal() {
  static const Tabela tabela = tabelaDoPrograma();
  return tabela;
}

bool letraDeFlag(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool letra(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Every `--name` token of `texto`, and every one-letter `-X`, in order.
Palavras flagsNoTexto(std::string_view texto) {
  Palavras flags;
  for (auto i = texto.find('-'); i != std::string_view::npos; i = texto.find('-', i + 1)) {
    if (i > 0 && (letraDeFlag(texto[i - 1]) || letra(texto[i - 1]))) continue;
    if (i + 2 < texto.size() + 1 && i + 1 < texto.size() && letra(texto[i + 1]) &&
        (i + 2 == texto.size() || !(letraDeFlag(texto[i + 2]) || letra(texto[i + 2])))) {
      flags.emplace_back(texto.substr(i, 2));
      continue;
    }
    if (texto.substr(i, 2) != "--") continue;
    auto fim = i + 2;
    while (fim < texto.size() && letraDeFlag(texto[fim])) ++fim;
    if (fim == i + 2 || texto[i + 2] == '-') {
      i = fim - 1;
      continue;
    }
    flags.emplace_back(texto.substr(i, fim - i));
    i = fim - 1;
  }
  return flags;
}

// The flags the synopsis and the detail's option lines (spaces, then a flag) name.
Palavras flagsDaAjuda(const Comando& cmd) {
  Palavras flags = flagsNoTexto(cmd.Uso);
  std::string_view detalhe = cmd.Detalhe;
  while (!detalhe.empty()) {
    const auto quebra = detalhe.find('\n');
    const std::string_view linha = detalhe.substr(0, quebra);
    const auto inicio = linha.find_first_not_of(' ');
    if (inicio != std::string_view::npos && inicio > 0 && linha.substr(inicio).starts_with("-")) {
      const Palavras daLinha = flagsNoTexto(linha);
      flags.insert(flags.end(), daLinha.begin(), daLinha.end());
    }
    if (quebra == std::string_view::npos) break;
    detalhe.remove_prefix(quebra + 1);
  }
  return flags;
}

// Every name and synonym declared in any subcommand, "--json" and "--jq" when the command takes
// them (a command that takes "--json" takes "--jq" too, which its help need not repeat); with
// `refusadas`, also the flags declared only to be refused.
Palavras flagsDeclaradas(const Comando& cmd, bool recusadas) {
  Palavras flags;
  if (cmd.Json) flags.push_back("--json");
  if (cmd.Jq || (cmd.Json && recusadas)) flags.push_back("--jq");
  for (const Subcomando& sub : cmd.Subcomandos)
    for (const Flag& f : sub.Flags) {
      if (f.Recusar && !recusadas) continue;
      flags.push_back(f.Nome);
      flags.insert(flags.end(), f.Sinonimos.begin(), f.Sinonimos.end());
    }
  return flags;
}

bool contem(const Palavras& p, const std::string& s) {
  return std::ranges::find(p, s) != p.end();
}

TEST(AjudaDeclarada, CadaComandoTemDeclaracao) {
  for (const auto& [nome, cmd] : tabelaReal()) EXPECT_FALSE(cmd.Subcomandos.empty()) << nome;
}

// A flag the command accepts is named somewhere in its help; a flag only refused need not be.
TEST(AjudaDeclarada, FlagDeclaradaEstaNaAjuda) {
  for (const auto& [nome, cmd] : tabelaReal()) {
    const Palavras naAjuda = flagsNoTexto(cmd.Uso + "\n" + cmd.Detalhe);
    for (const std::string& flag : flagsDeclaradas(cmd, false))
      EXPECT_TRUE(contem(naAjuda, flag)) << nome << ": " << flag << " não está na ajuda";
  }
}

// A flag the synopsis or an option line offers is declared (refused flags count: the option
// lines may well say what is no longer accepted).
TEST(AjudaDeclarada, FlagDaAjudaEstaDeclarada) {
  for (const auto& [nome, cmd] : tabelaReal()) {
    const Palavras declaradas = flagsDeclaradas(cmd, true);
    for (const std::string& flag : flagsDaAjuda(cmd))
      EXPECT_TRUE(contem(declaradas, flag)) << nome << ": " << flag << " não está declarada";
  }
}

// The token reading itself: a flag inside a word, a lone "--" and "---x" are no flags.
TEST(AjudaDeclarada, LeituraDasFlagsDoTexto) {
  EXPECT_EQ(flagsNoTexto("a --ref NOME (`--branch`), x--y, -- e ---z; --json."),
            (Palavras{"--ref", "--branch", "--json"}));
  EXPECT_EQ(flagsNoTexto("[-X MÉTODO] -f, -Fx, a-b, -1 e `-i`"), (Palavras{"-X", "-f", "-i"}));
  const Comando cmd{.Nome = "c",
                    .Resumo = "",
                    .Uso = "c [--a]",
                    .Detalhe = "texto que cita --b\n  --c X   e --d na linha\n\t--e\n"};
  EXPECT_EQ(flagsDaAjuda(cmd), (Palavras{"--a", "--c", "--d"}));
}

TEST(AjudaDeclarada, CadaComandoNoArquivoDaSuaPalavra) {
  const std::filesystem::path pasta = std::filesystem::path(TARV_FONTES_DIR) / "cli" / "comandos";
  ASSERT_EQ(tabelaReal().size(), 17u);
  for (const auto& [nome, cmd] : tabelaReal())
    EXPECT_TRUE(std::filesystem::is_regular_file(pasta / (nome + ".cpp"))) << nome;
}

}  // namespace
}  // namespace tarv::cli
