// `tarv access` end to end: reading, granting and changing a person's access, the notice e-mail
// sent again, and revocation with its confirmation at a terminal, refused without one.
#include <regex>

#include "plataforma_observada.h"
#include "tarv/registros/usuarios.h"

namespace e2e {
namespace {

// Compared byte for byte with standard output after a usage error, so a change to the command's
// help has to be made here too.
const char* const AjudaDoAccess =
    "tarv access — concede, altera e revoga o acesso de alguém ao Tarv\n"
    "\n"
    "Uso:\n"
    "  tarv access <get|grant|update|revoke|resend-notification> <id> [opções] [--json]\n"
    "\n"
    "  get <id>                  o acesso da pessoa a esta organização\n"
    "  grant <id>                concede acesso a quem JÁ existe no realm; vale na hora\n"
    "  update <id>               troca o papel ou os Spaces de quem já tem acesso\n"
    "  revoke <id>               tira o acesso; a conta no realm continua existindo\n"
    "  resend-notification <id>  reenvia o e-mail do Tarv que avisa do acesso\n"
    "\n"
    "Opções de grant e update:\n"
    "  --role PAPEL              admin, operator ou member (obrigatório)\n"
    "  --project ID              um Space; repita para mais de um. Obrigatório para member\n"
    "\n"
    "Opções de revoke:\n"
    "  --yes                     não pede confirmação\n"
    "\n"
    "Conceder não tem aceite: a próxima entrada da pessoa já cai na organização. O\n"
    "e-mail que vai depois é aviso, e não o que dá acesso — falhar o envio não\n"
    "desfaz nada. Conta desabilitada no realm não recebe acesso.\n";

// The path as the platform records it, with the `/api/v1` prefix that paths given to `api` leave
// out.
const std::string Pessoas = "/api/v1/organizations/org-acme/users/";

const char* const Revogado = "acesso revogado. A conta no realm continua existindo.\n";

// Ends without a line break, because the answer is typed on the same line. What the command writes
// next on standard error follows at once, which is why the tests simply append it to this text.
std::string pergunta(const std::string& id) {
  return "revogar o acesso de " + id +
         " a esta organização? A conta no realm continua existindo. [s/N] ";
}

// Request numbers depend on how many requests came before, so `req_17` becomes `req_N` and the
// rest of the message can be compared exactly.
std::string semRequisicao(const std::string& erro) {
  return std::regex_replace(erro, std::regex("req_[0-9]+"), "req_N");
}

Rodada entrada(ModoDeEntrada modo, std::string texto = "") {
  return comEntrada(modo, std::move(texto));
}

// Runs the command inside org-acme and looks at the result by a second path: the helpers built on
// `api` ask the platform directly, so a wrong report by the command can't hide what really
// changed.
class Acesso : public PlataformaObservada {
 protected:
  // Puts `access` ahead of the words, so `{"get", "usr-ana"}` runs as `access get usr-ana`. The
  // organization goes first in the environment, ahead of whatever variables the caller's `rodada`
  // already holds.
  Execucao access(std::vector<std::string> args, Rodada rodada = {}) {
    args.insert(args.begin(), "access");
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }

  // Insists on status 200 and decodes the record, without going through the command under test.
  tarv::UserAccess acessoDe(const std::string& id) {
    return registro<tarv::UserAccess>(
        api("GET", "/organizations/org-acme/users/" + id + "/access", {}, {}, ""), 200);
  }

  // The person must have no access at this point: the platform refuses a second grant, and then
  // the status would not be 201.
  void conceder(const std::string& id) {
    EXPECT_EQ(api("POST", "/organizations/org-acme/users/" + id + "/access", R"({"role":"admin"})",
                  {}, "")
                  .status,
              201);
  }

  // The requests of `tarv` only: the log is cleared before each run the test makes.
  void esquecerRequisicoes() { EXPECT_EQ(raiz("DELETE", "/_plataforma/requisicoes").status, 200); }
};

TEST_F(Acesso, LeOAcesso) {
  // `get` ignores words after the identifier, while `update` refuses them as unknown arguments
  // (see the usage errors below).
  auto bruno = access({"get", "usr-bruno", "ignorado"});
  EXPECT_EQ(bruno.saida, "usr-bruno  member (1 Space)\naviso:  aceito pelo servidor de e-mail\n");
  EXPECT_EQ(bruno.erro, "");
  EXPECT_EQ(bruno.codigo, 0);

  // Having no access is an answer, not an error: the exit code is 0, the state is `none`, and role
  // and projects are written as null instead of being left out. The option is also accepted before
  // the subcommand.
  auto carla = access({"--json", "get", "usr-carla"});
  EXPECT_EQ(carla.saida,
            "{\n"
            "  \"user_id\": \"usr-carla\",\n"
            "  \"state\": \"none\",\n"
            "  \"role\": null,\n"
            "  \"project_ids\": null\n"
            "}\n");
  EXPECT_EQ(carla.codigo, 0);
  // Taken before the third run, so exactly two reads are recorded and index 1 is the one for
  // usr-carla.
  auto gets = requisicoes("GET");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[1].alvo, Pessoas + "usr-carla/access");
  EXPECT_EQ(gets[1].cabecalho("x-tarv-organization"), "org-acme");

  // Unlike usr-carla, who exists without access, an unknown person fails with code 1 and leaves
  // standard output empty.
  auto nada = access({"get", "usr-ninguem"});
  EXPECT_EQ(nada.saida, "");
  EXPECT_EQ(semRequisicao(nada.erro),
            "erro: Não encontrado\n"
            "      A pessoa \"usr-ninguem\" não existe nesta organização.\n"
            "\n"
            "      código: USUARIO_NAO_ENCONTRADO · requisição: req_N\n");
  EXPECT_EQ(nada.codigo, 1);
}

TEST_F(Acesso, ErrosDeUsoNadaPedemAPlataforma) {
  using Caso = std::pair<std::vector<std::string>, std::string>;
  const std::string dizer =
      "diga o que fazer e com quem: `tarv access <get|grant|update|revoke> <id>`";
  for (const auto& [args, mensagem] : {
           Caso{{}, dizer},
           Caso{{"get"}, dizer},
           Caso{{"get", "--json"}, dizer},
           Caso{{"frobnicate", "usr-ana"}, "subcomando desconhecido: \"frobnicate\""},
           Caso{{"grant", "usr-carla", "--project", "prj-loja"}, "grant precisa de --role"},
           Caso{{"update", "usr-carla", "--role", ""}, "update precisa de --role"},
           Caso{{"grant", "usr-carla", "--role"}, "--role precisa de um valor"},
           Caso{{"grant", "usr-carla", "--role", "member", "--project"},
                "--project precisa de um valor"},
           Caso{{"update", "usr-bruno", "--role", "admin", "mais"},
                "argumento desconhecido: \"mais\""},
           Caso{{"revoke", "usr-ana", "--yes", "--force"}, "argumento desconhecido: \"--force\""},
           // Without a terminal, only --yes may revoke: no answer is read from a pipe.
           Caso{{"revoke", "usr-ana"}, "revogar sem terminal exige --yes"},
       }) {
    auto ex = access(args, entrada(ModoDeEntrada::Texto, "s\n"));
    EXPECT_EQ(ex.erro, "tarv access: " + mensagem + "\n\n") << ::testing::PrintToString(args);
    EXPECT_EQ(ex.saida, AjudaDoAccess);
    EXPECT_EQ(ex.codigo, 2);
  }
  auto nula = access({"revoke", "usr-ana"}, entrada(ModoDeEntrada::Nula));
  EXPECT_EQ(nula.erro, "tarv access: revogar sem terminal exige --yes\n\n");
  EXPECT_EQ(nula.codigo, 2);
  EXPECT_TRUE(requisicoes().empty());
  EXPECT_EQ(acessoDe("usr-ana").State, "granted");

  // The words, and what they lack, are told before the credential is looked for.
  auto semCredencial = tarv({"access", "get"});
  EXPECT_EQ(semCredencial.erro, "tarv access: " + dizer + "\n\n");
  EXPECT_EQ(semCredencial.codigo, 2);
  auto desconhecido = tarv({"access", "frobnicate", "usr-ana"});
  EXPECT_EQ(desconhecido.erro, "tarv access: subcomando desconhecido: \"frobnicate\"\n\n");
  EXPECT_EQ(desconhecido.codigo, 2);
  auto semPapel = tarv({"access", "grant", "usr-ana"});
  EXPECT_EQ(semPapel.saida, AjudaDoAccess);
  EXPECT_EQ(semPapel.erro, "tarv access: grant precisa de --role\n\n");
  EXPECT_EQ(semPapel.codigo, 2);
}

TEST_F(Acesso, ConcedeEAltera) {
  // A repeated `--role` replaces the earlier one, while each `--project` adds to the list.
  // Operator then member gives member, and prj-loja then prj-blog gives two Spaces, sent in the
  // order typed.
  auto ex = access({"grant", "usr-davi", "--role", "operator", "--project", "prj-loja", "--role",
                    "member", "--project", "prj-blog"});
  EXPECT_EQ(ex.saida, "usr-davi  member (2 Spaces)\naviso:  na fila\n");
  EXPECT_EQ(ex.erro, "acesso concedido — vale na próxima entrada da pessoa, sem aceite.\n");
  EXPECT_EQ(ex.codigo, 0);

  auto alterado = access({"update", "usr-davi", "--role", "admin"});
  EXPECT_EQ(alterado.saida, "usr-davi  admin\naviso:  na fila\n");
  EXPECT_EQ(alterado.erro, "");
  EXPECT_EQ(alterado.codigo, 0);

  // Asked for without a method, so the count of 2 also shows that neither command made any extra
  // request, such as reading the access before changing it.
  auto escritas = requisicoes();
  ASSERT_EQ(escritas.size(), 2u);
  EXPECT_EQ(escritas[0].metodo, "POST");
  EXPECT_EQ(escritas[0].alvo, Pessoas + "usr-davi/access");
  EXPECT_EQ(escritas[0].corpo, R"({"role":"member","project_ids":["prj-loja","prj-blog"]})");
  EXPECT_EQ(escritas[1].metodo, "PATCH");
  EXPECT_EQ(escritas[1].alvo, Pessoas + "usr-davi/access");
  // Without `--project` the key is left out of the body altogether; no empty list is sent for the
  // Spaces usr-davi had as a member.
  EXPECT_EQ(escritas[1].corpo, R"({"role":"admin"})");

  // With --json, the record alone and no confirmation.
  EXPECT_EQ(api("DELETE", "/organizations/org-acme/users/usr-davi/access", {}, {}, "").status, 204);
  auto json = access({"grant", "usr-davi", "--role", "admin", "--json"});
  // Decoded instead of compared as text: the test depends only on the person and the role, and a
  // confirmation mixed into standard output would make the decoding fail.
  auto lido = tarv::decodificarJSON<tarv::UserAccess>(json.saida);
  ASSERT_TRUE(lido.has_value()) << json.saida;
  EXPECT_EQ(lido->UserID, "usr-davi");
  EXPECT_EQ(lido->Role.value_or(""), "admin");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);

  // The platform's refusals are the command's errors.
  auto jaTem = access({"grant", "usr-ana", "--role", "admin"});
  EXPECT_EQ(jaTem.saida, "");
  EXPECT_EQ(semRequisicao(jaTem.erro),
            "erro: Esta pessoa já tem acesso\n"
            "      Para trocar o papel ou os Spaces, use `tarv access update usr-ana`.\n"
            "\n"
            "      código: ACESSO_JA_CONCEDIDO · requisição: req_N\n");
  EXPECT_EQ(jaTem.codigo, 1);
  // The command doesn't check that a member needs a Space. The platform does, so this ends with
  // code 1 and a message about the field, not with the help and code 2.
  auto semSpace = access({"update", "usr-ana", "--role", "member"});
  EXPECT_TRUE(semSpace.erro.find("· project_ids: o papel member precisa de ao menos um Space\n") !=
              std::string::npos)
      << semSpace.erro;
  EXPECT_EQ(semSpace.codigo, 1);
  // The refused update must leave the earlier role in place.
  EXPECT_EQ(acessoDe("usr-ana").Role.value_or(""), "admin");
}

TEST_F(Acesso, ReenviaOAviso) {
  auto ex = access({"resend-notification", "usr-ana", "ignorado"});
  // The confirmation goes to standard error, so standard output stays empty unless `--json` asks
  // for the record.
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, "o aviso de acesso voltou para a fila de envio.\n");
  EXPECT_EQ(ex.codigo, 0);

  auto json = access({"resend-notification", "usr-ana", "--json"});
  EXPECT_EQ(json.saida,
            "{\n  \"kind\": \"access_granted\",\n  \"state\": \"queued\",\n  \"attempts\": 2\n}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);
  // Counted before the run for usr-carla, so the two entries are the plain and the `--json`
  // resend.
  auto posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].alvo, Pessoas + "usr-ana/access/notification");

  auto semAcesso = access({"resend-notification", "usr-carla"});
  EXPECT_TRUE(
      semAcesso.erro.starts_with("erro: Esta pessoa não tem acesso; não há aviso a enviar\n"))
      << semAcesso.erro;
  EXPECT_EQ(semAcesso.codigo, 1);
}

TEST_F(Acesso, RevogaComYesSemPerguntar) {
  // From a pipe, --yes (even twice) is enough; --json changes nothing.
  auto ex = access({"revoke", "usr-ana", "--yes", "--yes", "--json"},
                   entrada(ModoDeEntrada::Texto, "n\n"));
  // Even with `--json` there is no record to print. The piped `n` is not taken as a refusal
  // either, since `--yes` settles the question before any answer is needed.
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, Revogado);
  EXPECT_EQ(ex.codigo, 0);
  auto exclusoes = requisicoes("DELETE");
  ASSERT_EQ(exclusoes.size(), 1u);
  EXPECT_EQ(exclusoes[0].alvo, Pessoas + "usr-ana/access");
  // After a revocation the state is `revoked`, distinct from the `none` that usr-carla shows.
  EXPECT_EQ(acessoDe("usr-ana").State, "revoked");

  // Revoking twice is not quietly accepted: the second run fails with code 1.
  auto deNovo = access({"revoke", "usr-ana", "--yes"});
  EXPECT_EQ(deNovo.saida, "");
  EXPECT_TRUE(deNovo.erro.starts_with("erro: Esta pessoa não tem acesso para revogar\n"))
      << deNovo.erro;
  EXPECT_EQ(deNovo.codigo, 1);
}

TEST_F(Acesso, ConfirmacaoNoTerminal) {
  // The answer is trimmed and compared without case, so `  SiM \t\r\n` counts as `sim`. In the
  // last case no Enter is typed: the first Ctrl-D hands over the pending `sim`, and the second, on
  // an empty buffer, signals the end of input.
  for (const char* resposta : {"s\n", "S\n", "sim\n", "  SiM \t\r\n", "sim\x04\x04"}) {
    // Each round ends in a revocation, so access is granted anew. Clearing the log afterwards
    // keeps the count at one DELETE; otherwise the second round would find two.
    conceder("usr-davi");
    esquecerRequisicoes();
    auto ex = access({"revoke", "usr-davi"}, entrada(ModoDeEntrada::Terminal, resposta));
    EXPECT_EQ(ex.saida, "");
    EXPECT_EQ(ex.erro, pergunta("usr-davi") + Revogado) << ::testing::PrintToString(resposta);
    EXPECT_EQ(ex.codigo, 0);
    EXPECT_EQ(requisicoes("DELETE").size(), 1u);
    EXPECT_EQ(acessoDe("usr-davi").State, "revoked");
  }

  // Enter, the end of input and any other word revoke nothing, and that is no error.
  esquecerRequisicoes();
  // The whole line has to match: `sims` is not accepted for its beginning, `s s` keeps its inner
  // space, and the English `yes` is just another word. usr-bruno keeps access throughout, so no
  // grant is needed between rounds.
  for (const char* resposta : {"\n", "\x04", "n\n", "não\n", "sims\n", "s s\n", "yes\n"}) {
    auto ex = access({"revoke", "usr-bruno"}, entrada(ModoDeEntrada::Terminal, resposta));
    EXPECT_EQ(ex.saida, "");
    EXPECT_EQ(ex.erro, pergunta("usr-bruno") + "nada foi revogado.\n")
        << ::testing::PrintToString(resposta);
    EXPECT_EQ(ex.codigo, 0);
  }

  // Ctrl-C at the question is an interruption, not a refusal.
  auto interrompida =
      access({"revoke", "usr-bruno"},
             interrompidaQuando(erroContem("[s/N] "), entrada(ModoDeEntrada::Terminal)));
  // The interrupt is sent once the prompt has appeared, so it arrives while the question is open.
  // The message starts with a line break because the prompt left its line unfinished, and 130 is
  // the shell convention of 128 plus SIGINT's number, 2.
  EXPECT_EQ(interrompida.saida, "");
  EXPECT_EQ(interrompida.erro, pergunta("usr-bruno") + "\ninterrompido\n");
  EXPECT_EQ(interrompida.codigo, 130);
  // Asserted before the value is read, because dereferencing an empty optional is undefined.
  ASSERT_TRUE(interrompida.aposInterrupcao.has_value());
  EXPECT_LT(*interrompida.aposInterrupcao, testes::PrazoAposInterrupcao);

  // Covers every refusal above and the interrupted run together, since the log was last cleared
  // before the loop.
  EXPECT_TRUE(requisicoes("DELETE").empty());
  EXPECT_EQ(acessoDe("usr-bruno").State, "granted");
}

}  // namespace
}  // namespace e2e
