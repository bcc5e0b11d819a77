#include "docs/superficie.h"

#include <gtest/gtest.h>

#include "docs/manual.h"

namespace tarv::docs {
namespace {

using Lista = std::vector<std::string>;

cli::Comando comando(std::string nome, std::string uso, std::string detalhe = "") {
  return {.Nome = std::move(nome),
          .Resumo = "resumo",
          .Uso = std::move(uso),
          .Detalhe = std::move(detalhe),
          .Executar = nullptr};
}

TEST(Superficie, SubcomandosSoDeUmGrupoDePalavras) {
  struct Caso {
    std::string uso;
    Lista subcomandos;
  };
  const Caso casos[] = {
      {"orgs <list|use|current> [id] [--json]", {"list", "use", "current"}},
      {"users <list|resend-password-setup> [argumentos]", {"list", "resend-password-setup"}},
      // A choice between a placeholder and a flag is an argument, not subcommands.
      {"logs <deployment|--project ID> [--build]", {}},
      {"releases <serviço|--get id> [--json]", {}},
      {"deploy <serviço> [--ref NOME]", {}},
      {"status <projeto> [--json]", {}},
  };
  for (const auto& c : casos) {
    const std::string nome = c.uso.substr(0, c.uso.find(' '));
    EXPECT_EQ(superficieDe(comando(nome, c.uso)).Subcomandos, c.subcomandos) << c.uso;
  }
}

TEST(Superficie, FlagsDoUsoEDasLinhasDeOpcao) {
  const auto s = superficieDe(comando("deploy", "deploy <serviço> [--ref NOME] [--detach] [--json]",
                                      "Texto que cita `--repo` não oferece a flag.\n"
                                      "\n"
                                      "  --ref NOME        branch ou tag (`--branch` é sinônimo);\n"
                                      "                    sem valor, a de sempre; veja --outra\n"
                                      "  --reason TEXTO    por quê\n"
                                      "  --json            repetida no detalhe\n"));
  EXPECT_EQ(s.Flags, (Lista{"--ref", "--detach", "--json", "--branch", "--reason"}));
}

TEST(Roff, EscapaOQueORoffInterpretaria) {
  struct Caso {
    std::string entrada, saida;
  };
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
