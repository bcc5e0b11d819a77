// `tarv projects` against the platform: list, create, get, and deletion followed to its end,
// confirmed at a terminal or with --yes.
#include <ctime>

#include "api_direta.h"
#include "tarv/registros_projetos.h"

namespace e2e {
namespace {

// The calendar date (UTC) that many days ago, as `quando` shows moments of 30 days or more.
std::string dataDe(int diasAtras) {
  // UTC has no daylight saving, so subtracting 86400 s per day lands on the same time of day, that
  // many dates back.
  std::time_t t = std::time(nullptr) - static_cast<std::time_t>(diasAtras) * 86400;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
  return buf;
}

// The tests drive the binary through `projects` and compare whole outputs where they can. What the
// output cannot show, such as headers and escaped paths, is read from the platform's request log
// through `raiz`. Tests that need another pace set `opcoesDaPlataforma` before their first call.
class ProjetosPercurso : public ApiDireta {
 protected:
  // Runs tarv against the platform with acme in scope.
  Execucao projects(std::vector<std::string> args, Rodada r = {}) {
    // The subcommand goes in front, so {"get", "blog"} runs as `projects get blog`. The
    // organization is appended to whatever environment the caller put in `r`, which keeps its
    // other settings.
    args.insert(args.begin(), "projects");
    r.ambiente.push_back("TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(r));
  }
};

TEST_F(ProjetosPercurso, ListaComRotuloDeExclusao) {
  auto ex = projects({});
  // The failed-deletion label is part of the NOME cell and sets the column's width: 26 characters
  // plus two spaces, with "ã" counted as one column although it takes two bytes. A 12-day age is
  // shown as relative, while 40 and 200 days become dates.
  EXPECT_EQ(ex.saida,
            "ID          NOME                        AMBIENTES  CRIADO\n"
            "prj-loja    loja                        2          12d atrás\n"
            "prj-blog    blog                        1          " +
                dataDe(40) +
                "\n"
                "prj-legado  legado (a exclusão falhou)  1          " +
                dataDe(200) + "\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
}

TEST_F(ProjetosPercurso, CriarEObter) {
  auto criado = projects({"create", "vitrine", "--display-name", "Vitrine"});
  EXPECT_EQ(criado.saida, "prj-vitrine\n");
  EXPECT_EQ(criado.codigo, 0);
  // The environment's id is not known beforehand, so the project is read back first and the id
  // then completes the text expected from the earlier create call.
  auto lido = tarv::decodificarJSON<tarv::Project>(projects({"get", "vitrine", "--json"}).saida);
  ASSERT_TRUE(lido.has_value());
  // Fatal, because the next line indexes the first environment.
  ASSERT_EQ(lido->Environments.size(), 1u);
  const std::string amb = lido->Environments[0].ID;
  EXPECT_EQ(criado.erro,
            "projeto \"vitrine\" criado.\n  ambiente production (" + amb + ") — provisionando\n");
  EXPECT_EQ(lido->DisplayName, "Vitrine");

  auto get = projects({"get", "prj-vitrine"});
  // The row adds just the two separating spaces after the id, so the table lines up when the id is
  // as wide as the heading AMBIENTE, 8 characters.
  EXPECT_EQ(get.saida,
            "prj-vitrine  vitrine\n"
            "\n"
            "AMBIENTE  NOME        TIPO        ESTADO         SERVIÇOS\n" +
                std::string(amb) + "  production  production  provisionando  0\n");
  EXPECT_EQ(get.codigo, 0);

  // The create call carried an idempotency key of the client's form.
  auto log = raiz("GET", "/_plataforma/requisicoes").corpo;
  // The searched text ends in "cli-", so `pos + chave.size()` is the key's first digit. Skipping
  // 32 characters from there must land exactly on the closing quote and brace, which pins the
  // key's length.
  const std::string chave = "{\"nome\":\"idempotency-key\",\"valor\":\"cli-";
  auto pos = log.find(chave);
  ASSERT_NE(pos, std::string::npos);
  // "cli-" and 32 hexadecimal digits.
  EXPECT_EQ(log.substr(pos + chave.size() + 32, 2), "\"}");

  // The name alone causes the refusal: this call leaves out the display name and still conflicts.
  auto repetido = projects({"create", "vitrine"});
  EXPECT_TRUE(repetido.erro.starts_with("erro: Já existe um projeto com este nome\n"));
  EXPECT_EQ(repetido.codigo, 1);
}

TEST_F(ProjetosPercurso, IdentificadorComBarraViajaEscapado) {
  auto ex = projects({"get", "a/b c"});
  // Only the start is compared, since the request id after "req_" differs from run to run.
  EXPECT_TRUE(
      ex.erro.starts_with("erro: Não encontrado\n"
                          "      O projeto \"a/b c\" não existe nesta organização.\n"
                          "\n"
                          "      código: PROJETO_NAO_ENCONTRADO · requisição: req_"))
      << ex.erro;
  EXPECT_EQ(ex.codigo, 1);
  // The message above quotes the identifier as typed, so only the log shows what travelled. A bare
  // slash would have split the identifier into two path segments.
  EXPECT_NE(
      raiz("GET", "/_plataforma/requisicoes").corpo.find("\"alvo\":\"/api/v1/projects/a%2Fb%20c\""),
      std::string::npos);
}

TEST_F(ProjetosPercurso, ExcluirComYesAcompanhaAteOFim) {
  // Done in 1.5 s: queued at the first poll, over at the second, two seconds later.
  opcoesDaPlataforma.passoMs = 500;
  auto ex = projects({"delete", "blog", "--yes"});
  ASSERT_EQ(ex.codigo, 0) << ex.erro;
  ASSERT_TRUE(ex.saida.starts_with("op-"));
  // Stdout is the operation id and a newline, nothing else; progress goes to stderr. Any further
  // line on stdout would end up in `op` and break the comparison below.
  const std::string op = ex.saida.substr(0, ex.saida.size() - 1);
  EXPECT_EQ(ex.erro, "excluindo \"blog\" — operação " + op +
                         "\n\n"
                         "      0s  na fila\n"
                         "      2s  concluída\n"
                         "\n"
                         "projeto \"blog\" excluído. O histórico — auditoria, operações e "
                         "publicações — continua registrado.\n");
  // Once deleted, the project is answered like an unknown one, with exit status 1.
  EXPECT_EQ(projects({"get", "blog"}).codigo, 1);
}

TEST_F(ProjetosPercurso, ExclusaoQueFalhaSaiCom1) {
  opcoesDaPlataforma.passoMs = 500;
  // The id still comes out on stdout when the deletion fails, so a script can look the operation
  // up; the failure shows in the exit status and on stderr.
  auto ex = projects({"delete", "legado", "--yes"});
  const std::string op = ex.saida.substr(0, ex.saida.find('\n'));
  EXPECT_EQ(ex.erro,
            "excluindo \"legado\" — operação " + op +
                "\n\n"
                "      0s  na fila\n"
                "      2s  falhou\n"
                "erro: a exclusão de \"legado\" falhou: Uma carga do projeto não pôde ser "
                "removida\n"
                "      O volume vol-legado-01 continua preso a um nó; a remoção parou ali.\n"
                "\n"
                "      Tente de novo em alguns minutos.\n"
                "      (repetir a mesma chamada pode dar certo)\n"
                "\n"
                "      código: CARGA_PRESA\n"
                "\n"
                "      O projeto continua existindo, em `deletion_failed`. Rodar\n"
                "      `tarv projects delete prj-legado` de novo tenta outra vez.\n");
  EXPECT_EQ(ex.codigo, 1);
}

TEST_F(ProjetosPercurso, ExcluirSemAcompanhar) {
  // Slow steps, so that the deletion is still only requested when the project is read back.
  opcoesDaPlataforma.passoMs = 60000;
  // Status 0 here means the request was accepted, not that the deletion worked: followed to its
  // end, the same project's deletion exits with 1.
  auto ex = projects({"delete", "legado", "--yes", "--detach"});
  ASSERT_EQ(ex.codigo, 0) << ex.erro;
  const std::string op = ex.saida.substr(0, ex.saida.size() - 1);
  EXPECT_EQ(ex.erro, "exclusão de \"legado\" pedida (operação " + op +
                         "). Acompanhe com `tarv projects get prj-legado`.\n");
  // The operation id read back must be the one printed by the delete call, which ties the
  // project's state to that request.
  EXPECT_EQ(projects({"get", "legado"}).saida,
            "prj-legado  legado\nsituação: exclusão pedida (operação " + op +
                ")\n\nAMBIENTE         NOME        TIPO        ESTADO  SERVIÇOS\n"
                "env-legado-prod  production  production  —       0\n");
}

TEST_F(ProjetosPercurso, ExcluirPedeONomeNumTerminalENaoSemEle) {
  // The piped text is the right name and is still refused: what counts is that the input is no
  // terminal. This is a usage error, status 2, while a wrong name typed at a terminal gives 1.
  auto semTerminal = projects({"delete", "blog"}, comEntrada(ModoDeEntrada::Texto, "blog\n"));
  EXPECT_TRUE(semTerminal.erro.starts_with(
      "tarv projects: excluir \"blog\" pede confirmação, e a entrada não é um terminal.\n"
      "      Num script, confirme explicitamente com --yes.\n\n"));
  EXPECT_EQ(semTerminal.codigo, 2);

  // The id works as an argument in other commands, but the confirmation takes only the name.
  auto errado = projects({"delete", "blog"}, comEntrada(ModoDeEntrada::Terminal, "prj-blog\n"));
  // The typed line and its newline are echoed to the pseudo-terminal, not to the stderr pipe, so
  // here the error follows the prompt on the same line.
  EXPECT_EQ(errado.erro,
            "Isto exclui o projeto \"blog\" (prj-blog) e tudo que existe dentro dele:\n"
            "ambientes, serviços, a origem e a credencial dela, e o endereço.\n"
            "O histórico — auditoria, operações e publicações — continua registrado.\n"
            "\n"
            "Digite o nome do projeto para confirmar: "
            "erro: \"prj-blog\" não é o nome do projeto (\"blog\") — nada foi excluído\n");
  EXPECT_EQ(errado.codigo, 1);

  // Spaces around the typed name are ignored. Success here also shows that the two refusals left
  // the project in place.
  auto certo =
      projects({"delete", "blog", "--detach"}, comEntrada(ModoDeEntrada::Terminal, "  blog \n"));
  EXPECT_EQ(certo.codigo, 0) << certo.erro;
  EXPECT_TRUE(certo.saida.starts_with("op-"));
}

}  // namespace
}  // namespace e2e
