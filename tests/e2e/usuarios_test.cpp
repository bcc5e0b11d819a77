// `tarv users` end to end: the realm listing and search with their paging, the warning of an
// unreadable directory, one person, the resent password e-mail, and provisioning: the required
// fields, the idempotency key minted or given, and the resumption after a failed password e-mail.
#include <regex>

#include "plataforma_observada.h"
#include "tarv/registros/usuarios.h"

namespace e2e {
namespace {

const char* const AjudaDoUsers =
    "tarv users — as pessoas do realm da organização, e o acesso de cada uma\n"
    "\n"
    "Uso:\n"
    "  tarv users <list|search|get|create|resend-password-setup> [argumentos] [--json]\n"
    "\n"
    "  list                      as pessoas do realm, com o acesso de cada uma ao Tarv\n"
    "  search <termo>            procura por nome, e-mail ou nome de usuário\n"
    "  get <id>                  uma pessoa: estado no realm e acesso aqui\n"
    "  create                    cria a pessoa no realm e concede o acesso\n"
    "  resend-password-setup <id>\n"
    "                            pede de novo ao provedor o e-mail de definição de senha\n"
    "\n"
    "Opções de list e search:\n"
    "  --first N                 quantos pular (paginação no provedor)\n"
    "  --max N                   quantos por página (1 a 100; padrão 20)\n"
    "\n"
    "Opções de create:\n"
    "  --email ENDERECO          obrigatório\n"
    "  --first-name NOME         obrigatório\n"
    "  --last-name SOBRENOME     obrigatório\n"
    "  --username USUARIO        sem ele, o usuário é o e-mail\n"
    "  --role PAPEL              admin, operator ou member (obrigatório)\n"
    "  --project ID              um Space; repita para mais de um. Obrigatório para member\n"
    "\n"
    "A conta nasce SEM senha. O provedor de identidade envia à pessoa o e-mail\n"
    "oficial com o link para defini-la; o Tarv envia outro, que só avisa do acesso.\n"
    "Nenhum dos dois carrega senha. Repetir o mesmo create com --idempotency-key\n"
    "retoma o que faltou em vez de criar outra conta.\n"
    "\n"
    "Se já existe alguém com esse e-mail no realm, nada é criado: a resposta mostra\n"
    "a pessoa, e o caminho é `tarv access grant <id>`.\n"
    "\n"
    "O reenvio do e-mail de senha só vale para quem o Tarv criou nesta organização e\n"
    "ainda não definiu a senha. Conceder acesso nunca redefine a senha de ninguém.\n";

const std::string Pessoas = "/api/v1/organizations/org-acme/users";

std::string semRequisicao(const std::string& erro) {
  return std::regex_replace(erro, std::regex("req_[0-9]+"), "req_N");
}

class Usuarios : public PlataformaObservada {
 protected:
  Execucao users(std::vector<std::string> args, const std::string& org = "org-acme") {
    args.insert(args.begin(), "users");
    return tarvNaPlataforma(std::move(args), comAmbiente({"TARV_ORGANIZATION=" + org}));
  }

  // The targets of the listings asked so far.
  std::vector<std::string> listagens() {
    std::vector<std::string> r;
    for (const auto& q : requisicoes("GET")) r.push_back(q.alvo);
    return r;
  }

  // The people of acme's realm whose e-mail, name or user name holds `termo`.
  std::vector<tarv::RealmUser> achar(const std::string& termo) {
    return registro<tarv::RealmUserPage>(
               api("GET", "/organizations/org-acme/users?q=" + termo, {}, {}, ""), 200)
        .Items;
  }
};

TEST_F(Usuarios, ListaSemPaginacaoQuandoNadaFoiPedido) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"list"}}) {
    auto ex = users(args);
    EXPECT_EQ(
        ex.saida,
        "ID         NOME          E-MAIL                  USUÁRIO    REALM           ACESSO AO "
        "TARV\n"
        "usr-ana    Ana Souza     ana.souza@acme.example  ana.souza  habilitado      admin\n"
        "usr-bruno  Bruno Lima    bruno@acme.example      bruno      senha pendente  member "
        "(1 Space)\n"
        "usr-carla  Carla Mendes  carla@acme.example      carla.m    desabilitado    sem "
        "acesso\n"
        "usr-davi   —             —                       davi       não lido        sem "
        "acesso\n");
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
  EXPECT_EQ(listagens(), std::vector<std::string>(2, Pessoas));
}

TEST_F(Usuarios, PaginasEBuscaMandamSoOQueFoiDado) {
  struct Caso {
    std::vector<std::string> args;
    std::string alvo, saida, erro;
  };
  const std::string ana =
      "usr-ana  Ana Souza  ana.souza@acme.example  ana.souza  habilitado  admin\n";
  for (const auto& c : {
           // A page of none is still asked for, and there is more after it.
           Caso{{"list", "--max", "0"},
                "?max=0",
                "",
                "ninguém encontrado.\n\nhá mais: use --first 0\n"},
           Caso{{"list", "--first", "1", "--max", "2", "--first", "2"},
                "?first=2&max=2",
                "ID         NOME          E-MAIL              USUÁRIO  REALM         ACESSO AO "
                "TARV\n"
                "usr-carla  Carla Mendes  carla@acme.example  carla.m  desabilitado  sem acesso\n"
                "usr-davi   —             —                   davi     não lido      sem acesso\n",
                ""},
           Caso{{"list", "--max", "1"},
                "?max=1",
                "ID       NOME       E-MAIL                  USUÁRIO    REALM       ACESSO AO "
                "TARV\n" +
                    ana,
                "\nhá mais: use --first 1\n"},
           Caso{{"search", "SOUZA"},
                "?q=SOUZA",
                "ID       NOME       E-MAIL                  USUÁRIO    REALM       ACESSO AO "
                "TARV\n" +
                    ana,
                ""},
           // The term is taken whatever it looks like.
           Caso{{"search", "--max", "--first", "007"},
                "?first=7&q=--max",
                "",
                "ninguém encontrado.\n"},
       }) {
    auto ex = users(c.args);
    EXPECT_EQ(ex.saida, c.saida) << ::testing::PrintToString(c.args);
    EXPECT_EQ(ex.erro, c.erro) << ::testing::PrintToString(c.args);
    EXPECT_EQ(ex.codigo, 0);
    auto l = listagens();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), Pessoas + c.alvo);
  }
}

TEST_F(Usuarios, DiretorioIndisponivelAvisaESegue) {
  auto boreal = users({"list"}, "org-boreal");
  EXPECT_EQ(boreal.saida, "");
  EXPECT_EQ(boreal.erro,
            "atenção: o Tarv não tem permissão para ler o realm boreal\n"
            "  · falta ao Tarv no realm: view-users\n"
            "  · falta ao Tarv no realm: manage-users\n"
            "\n"
            "ninguém encontrado.\n");
  EXPECT_EQ(boreal.codigo, 0);

  // No message, a page that still lists someone, and more after it.
  const std::string pagina =
      R"({"directory":{"realm":null,"issuer":null,"available":false,"missing_permissions":null},
          "items":[{"id":"usr-x","username":"x","email":"","name":"Xavier Y",
                    "enabled":true,"password_setup_pending":true,
                    "access":{"user_id":"usr-x","state":"granted","role":"member",
                              "project_ids":["prj-a","prj-b"]}}],
          "first":20,"max":20,"has_more":true})";
  responderCom("GET", Pessoas, 200, pagina);
  auto ex = users({});
  EXPECT_EQ(ex.saida,
            "ID     NOME      E-MAIL  USUÁRIO  REALM           ACESSO AO TARV\n"
            "usr-x  Xavier Y  —       x        senha pendente  member (2 Spaces)\n");
  EXPECT_EQ(ex.erro, "atenção: —\n\n\nhá mais: use --first 40\n");
  EXPECT_EQ(ex.codigo, 0);

  // With --json the page alone: no warning, no hint.
  responderCom("GET", Pessoas, 200, pagina);
  auto json = users({"--json"});
  EXPECT_EQ(json.saida,
            "{\n"
            "  \"directory\": {\n"
            "    \"realm\": null,\n"
            "    \"issuer\": null,\n"
            "    \"available\": false,\n"
            "    \"missing_permissions\": null\n"
            "  },\n"
            "  \"items\": [\n"
            "    {\n"
            "      \"id\": \"usr-x\",\n"
            "      \"username\": \"x\",\n"
            "      \"email\": \"\",\n"
            "      \"first_name\": null,\n"
            "      \"last_name\": null,\n"
            "      \"name\": \"Xavier Y\",\n"
            "      \"enabled\": true,\n"
            "      \"email_verified\": null,\n"
            "      \"password_setup_pending\": true,\n"
            "      \"access\": {\n"
            "        \"user_id\": \"usr-x\",\n"
            "        \"state\": \"granted\",\n"
            "        \"role\": \"member\",\n"
            "        \"project_ids\": [\n"
            "          \"prj-a\",\n"
            "          \"prj-b\"\n"
            "        ]\n"
            "      }\n"
            "    }\n"
            "  ],\n"
            "  \"first\": 20,\n"
            "  \"max\": 20,\n"
            "  \"has_more\": true\n"
            "}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);
  EXPECT_EQ(listagens().back(), Pessoas);
}

TEST_F(Usuarios, ErrosDeUsoNadaPedemAPlataforma) {
  using Caso = std::pair<std::vector<std::string>, std::string>;
  const std::vector<std::string> completo{
      "create", "--email", "eva@acme.example", "--first-name", "Eva", "--last-name", "Reis"};
  auto com = [&](std::vector<std::string> mais) {
    auto a = completo;
    a.insert(a.end(), mais.begin(), mais.end());
    return a;
  };
  for (const auto& [args, mensagem] : {
           Caso{{"frobnicate"}, "subcomando desconhecido: \"frobnicate\""},
           Caso{{"--max", "5"}, "subcomando desconhecido: \"--max\""},
           Caso{{"list", "--max", "-1"}, "--max precisa de um número"},
           Caso{{"list", "--max", "x"}, "--max precisa de um número"},
           Caso{{"list", "--max"}, "--max precisa de um número"},
           Caso{{"list", "--first", "+1"}, "--first precisa de um número"},
           Caso{{"list", "--first", "99999999999999999999"}, "--first precisa de um número"},
           Caso{{"list", "--max=5"}, "argumento desconhecido: \"--max=5\""},
           Caso{{"search"}, "diga o que procurar: `tarv users search <termo>`"},
           Caso{{"search", "--max", "5"}, "argumento desconhecido: \"5\""},
           Caso{{"get"}, "diga quem: `tarv users get <id>`"},
           Caso{{"resend-password-setup"}, "diga quem: `tarv users resend-password-setup <id>`"},
           Caso{{"create", "--role", "admin"},
                "create precisa de --email, --first-name, --last-name e --role"},
           Caso{com({}), "create precisa de --email, --first-name, --last-name e --role"},
           Caso{com({"--role", ""}),
                "create precisa de --email, --first-name, --last-name e --role"},
           Caso{com({"--role"}), "--role precisa de um valor"},
           Caso{com({"--role", "member", "--project"}), "--project precisa de um valor"},
           // A last argument without value is reported as such, even when unknown.
           Caso{com({"--role", "admin", "--bogus"}), "--bogus precisa de um valor"},
           Caso{com({"--bogus", "x", "--role", "admin"}), "argumento desconhecido: \"--bogus\""},
       }) {
    auto ex = users(args);
    EXPECT_EQ(ex.erro, "tarv users: " + mensagem + "\n\n") << ::testing::PrintToString(args);
    EXPECT_EQ(ex.saida, AjudaDoUsers);
    EXPECT_EQ(ex.codigo, 2);
  }
  EXPECT_TRUE(requisicoes().empty());

  // What the words lack is told before the credential and the organization are read.
  auto semCredencial = tarv({"users", "search"});
  EXPECT_EQ(semCredencial.erro, "tarv users: diga o que procurar: `tarv users search <termo>`\n\n");
  EXPECT_EQ(semCredencial.saida, AjudaDoUsers);
  EXPECT_EQ(semCredencial.codigo, 2);
  using Args = std::vector<std::string>;
  for (const Args& args : {Args{"users", "frobnicate"}, Args{"users", "list", "--max", "x"},
                           Args{"users", "create"}}) {
    auto antes = tarvNaPlataforma(args);
    EXPECT_EQ(antes.codigo, 2) << ::testing::PrintToString(args);
    EXPECT_TRUE(antes.erro.starts_with("tarv users: ")) << antes.erro;
  }
  EXPECT_TRUE(requisicoes().empty());
}

TEST_F(Usuarios, UmaPessoa) {
  using Caso = std::pair<std::string, std::string>;
  for (const auto& [id, saida] : {
           Caso{"usr-bruno",
                "usr-bruno  Bruno Lima\n"
                "e-mail:      bruno@acme.example\n"
                "usuário:     bruno\n"
                "no realm:    senha pendente\n"
                "acesso:      member (1 Space)\n"
                "aviso:       aceito pelo servidor de e-mail\n"},
           Caso{"usr-davi",
                "usr-davi  —\n"
                "e-mail:      —\n"
                "usuário:     davi\n"
                "no realm:    não lido\n"
                "acesso:      sem acesso\n"
                "aviso:       —\n"},
       }) {
    auto ex = users({"get", id, "ignorado"});
    EXPECT_EQ(ex.saida, saida);
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }

  auto json = users({"get", "--json", "usr-davi"});
  EXPECT_EQ(semDatas(json.saida),
            "{\n"
            "  \"id\": \"usr-davi\",\n"
            "  \"username\": \"davi\",\n"
            "  \"email\": null,\n"
            "  \"first_name\": null,\n"
            "  \"last_name\": null,\n"
            "  \"name\": null,\n"
            "  \"enabled\": null,\n"
            "  \"email_verified\": null,\n"
            "  \"password_setup_pending\": null,\n"
            "  \"created_at\": \"<data>\",\n"
            "  \"access\": {\n"
            "    \"user_id\": \"usr-davi\",\n"
            "    \"state\": \"none\",\n"
            "    \"role\": null,\n"
            "    \"project_ids\": null\n"
            "  }\n"
            "}\n");
  EXPECT_EQ(json.codigo, 0);

  auto nada = users({"get", "usr-ninguem"});
  EXPECT_EQ(nada.saida, "");
  EXPECT_EQ(semRequisicao(nada.erro),
            "erro: Não encontrado\n"
            "      A pessoa \"usr-ninguem\" não existe nesta organização.\n"
            "\n"
            "      código: USUARIO_NAO_ENCONTRADO · requisição: req_N\n");
  EXPECT_EQ(nada.codigo, 1);
}

TEST_F(Usuarios, ReenviaOEmailDeSenha) {
  auto ex = users({"resend-password-setup", "usr-bruno"});
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro,
            "o provedor de identidade aceitou enviar de novo o e-mail de definição de senha.\n");
  EXPECT_EQ(ex.codigo, 0);

  auto json = users({"resend-password-setup", "usr-bruno", "--json"});
  EXPECT_EQ(semDatas(json.saida),
            "{\n  \"state\": \"requested\",\n  \"requested_at\": \"<data>\"\n}\n");
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(json.codigo, 0);

  auto posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].alvo, Pessoas + "/usr-bruno/password-setup");
}

TEST_F(Usuarios, CriaComChaveNovaACadaVez) {
  auto ex = users({"create", "--email", "eva@acme.example", "--first-name", "Eva", "--last-name",
                   "Reis", "--role", "operator", "--project", "prj-loja", "--role", "member",
                   "--project", "prj-blog"});
  auto eva = achar("eva@");
  ASSERT_EQ(eva.size(), 1u);
  EXPECT_EQ(ex.saida, "usuário:              " + eva[0].ID +
                          "\n"
                          "identidade no realm:  feito\n"
                          "acesso ao Tarv:       feito\n"
                          "e-mail do Tarv:       aceito pelo servidor de e-mail\n"
                          "e-mail de senha:      pedido ao provedor de identidade\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_EQ(eva[0].Access.ProjectIds, (std::vector<std::string>{"prj-loja", "prj-blog"}));

  // An empty user name is sent as given.
  auto ivo = users({"create", "--username", "", "--email", "ivo@acme.example", "--first-name",
                    "Ivo", "--last-name", "Sá", "--role", "admin", "--json"});
  EXPECT_EQ(ivo.codigo, 0);
  EXPECT_TRUE(ivo.saida.starts_with("{\n  \"id\": \"prov-")) << ivo.saida;

  auto posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].alvo, Pessoas);
  EXPECT_EQ(posts[0].corpo, R"({"email":"eva@acme.example","first_name":"Eva","last_name":"Reis",)"
                            R"("role":"member","project_ids":["prj-loja","prj-blog"]})");
  EXPECT_EQ(posts[1].corpo,
            R"({"email":"ivo@acme.example","first_name":"Ivo","last_name":"Sá","username":"",)"
            R"("role":"admin"})");
  for (const auto& p : posts)
    EXPECT_TRUE(std::regex_match(p.cabecalho("idempotency-key"), std::regex("cli-[0-9a-f]{32}")))
        << p.cabecalho("idempotency-key");
  EXPECT_NE(posts[0].cabecalho("idempotency-key"), posts[1].cabecalho("idempotency-key"));

  // Someone with that e-mail already: nothing is created, and the answer says what to do.
  auto existente = users({"create", "--email", "ANA.SOUZA@acme.example", "--first-name", "Ana",
                          "--last-name", "S", "--role", "admin"});
  EXPECT_EQ(existente.saida, "");
  EXPECT_EQ(semRequisicao(existente.erro),
            "erro: Já existe alguém com este e-mail no realm\n"
            "      Conceda o acesso a quem já existe com `tarv access grant usr-ana`.\n"
            "\n"
            "      código: USUARIO_JA_EXISTE · requisição: req_N\n");
  EXPECT_EQ(existente.codigo, 1);
  EXPECT_EQ(achar("souza").size(), 1u);
}

TEST_F(Usuarios, EmailDeSenhaQueFalhouSeRetomaComAMesmaChave) {
  const std::vector<std::string> criar{"create",       "--email", "sem-senha@acme.example",
                                       "--first-name", "Sem",     "--last-name",
                                       "Senha",        "--role",  "admin"};
  auto primeira = users(criar);
  auto posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 1u);
  const std::string chave = posts[0].cabecalho("idempotency-key");
  auto criada = achar("sem-senha");
  ASSERT_EQ(criada.size(), 1u);
  const std::string id = criada[0].ID;
  const std::string saida = "usuário:              " + id +
                            "\n"
                            "identidade no realm:  feito\n"
                            "acesso ao Tarv:       feito\n"
                            "e-mail do Tarv:       aceito pelo servidor de e-mail\n"
                            "e-mail de senha:      falhou (o provedor recusou o envio: caixa "
                            "inexistente)\n";
  const std::string dica = "\na conta e o acesso existem. Repita com --idempotency-key " + chave +
                           " para retomar,\nou `tarv users resend-password-setup " + id +
                           "` depois de resolver o motivo.\n";
  EXPECT_EQ(primeira.saida, saida);
  EXPECT_EQ(primeira.erro, dica);
  EXPECT_EQ(primeira.codigo, 0);

  // The command repeated as the hint says: the same provisioning, no second account.
  auto repetida = criar;
  repetida.insert(repetida.end(), {"--idempotency-key", chave});
  auto segunda = users(repetida);
  EXPECT_EQ(segunda.saida, saida);
  EXPECT_EQ(segunda.erro, dica);
  EXPECT_EQ(segunda.codigo, 0);
  repetida.push_back("--json");
  auto json = users(repetida);
  auto prov = tarv::decodificarJSON<tarv::RealmUserProvisioning>(json.saida);
  ASSERT_TRUE(prov.has_value()) << json.saida;
  EXPECT_TRUE(prov->Replayed);
  EXPECT_EQ(prov->UserID.value_or(""), id);
  EXPECT_EQ(json.erro, "");
  EXPECT_EQ(achar("sem-senha").size(), 1u);
  posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 3u);
  for (const auto& p : posts) EXPECT_EQ(p.cabecalho("idempotency-key"), chave);

  // The same key for someone else is refused.
  auto outra = users({"create", "--email", "outra@acme.example", "--first-name", "Outra",
                      "--last-name", "Pessoa", "--role", "admin", "--idempotency-key", chave});
  EXPECT_EQ(outra.saida, "");
  EXPECT_EQ(semRequisicao(outra.erro),
            "erro: A chave de idempotência já foi usada com outro pedido\n"
            "      A mesma Idempotency-Key chegou antes com um corpo diferente.\n"
            "\n"
            "      código: IDEMPOTENCIA_CONFLITANTE · requisição: req_N\n");
  EXPECT_EQ(outra.codigo, 1);
  EXPECT_TRUE(achar("outra@").empty());
}

// A provisioning that stopped midway: nothing done yet reads as pending.
TEST_F(Usuarios, ProvisionamentoPelaMetade) {
  responderCom("POST", Pessoas, 202,
               R"({"id":"prov-x","state":"running","user_id":null,"replayed":false,
                   "steps":{"identity_created":true,"membership_created":false,
                            "tarv_email":{"kind":"welcome","state":"suppressed","attempts":0},
                            "password_setup_email":{"state":"pending"}}})");
  auto ex = users({"create", "--email", "e@acme.example", "--first-name", "E", "--last-name", "F",
                   "--role", "admin", "--idempotency-key", "minha-chave"});
  EXPECT_EQ(ex.saida,
            "usuário:              —\n"
            "identidade no realm:  feito\n"
            "acesso ao Tarv:       pendente\n"
            "e-mail do Tarv:       não enviado (—)\n"
            "e-mail de senha:      pendente\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
  auto posts = requisicoes("POST");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].cabecalho("idempotency-key"), "minha-chave");
}

}  // namespace
}  // namespace e2e
