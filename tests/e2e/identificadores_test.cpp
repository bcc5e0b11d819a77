// Identifiers "." and ".." never become a path segment, where a normalising proxy would take
// them as steps and send the call to another route: typed, they are a usage error; in the
// platform's answer, a malformed answer.
#include "plataforma_observada.h"

namespace e2e {
namespace {

class Identificadores : public PlataformaObservada {
 protected:
  Execucao naOrg(std::vector<std::string> args) {
    return tarvNaPlataforma(std::move(args), comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  }
};

TEST_F(Identificadores, PontoEPontoPontoDigitadosSaoErroDeUso) {
  const std::vector<std::vector<std::string>> comandos = {
      {"projects", "get", "ID"},
      {"projects", "delete", "ID", "--yes"},
      {"services", "get", "ID"},
      {"environments", "get", "ID"},
      {"logs", "ID"},
      {"users", "get", "ID"},
      {"access", "revoke", "ID", "--yes"},
  };
  for (const std::string id : {".", ".."}) {
    for (auto args : comandos) {
      std::replace(args.begin(), args.end(), std::string("ID"), id);
      const std::string nome = ::testing::PrintToString(args);
      auto ex = naOrg(args);
      EXPECT_EQ(ex.erro, "tarv " + args[0] + ": identificador inválido: \"" + id + "\"\n\n")
          << nome;
      EXPECT_EQ(ex.saida, tarv({args[0], "--help"}).saida) << nome;
      EXPECT_EQ(ex.codigo, 2) << nome;
    }
  }
  EXPECT_TRUE(requisicoes().empty());

  // Only exactly "." or "..": anything else is an identifier like any other.
  for (const std::string id : {"...", ".x", "x..", ".. "}) {
    auto ex = naOrg({"projects", "get", id});
    EXPECT_EQ(ex.codigo, 1) << id << ex.erro;
    const auto feitas = requisicoes("GET");
    ASSERT_FALSE(feitas.empty()) << id;
    EXPECT_EQ(feitas.back().alvo, "/api/v1/projects/" + (id == ".. " ? "..%20" : id));
  }
}

// The operation of a deployment, or the deployment found for it, named "..": nothing more is
// asked of the platform under that name, and the run fails as on any malformed answer.
TEST_F(Identificadores, PontoPontoNaRespostaEhRespostaMalformada) {
  const std::string publicacao = R"({"items":[{"id":"..","service_id":"api","status":"queued",)"
                                 R"("display_status":"na fila","operation_id":"op-fixa",)"
                                 R"("verification_level":"none",)"
                                 R"("created_at":"2025-01-01T00:00:00Z"}]})";
  const struct {
    std::string operacao, lista, oQue;
  } casos[] = {
      {"..", "", "a operação \"..\""},
      {"op-fixa", publicacao, "a publicação \"..\""},
  };
  for (const auto& c : casos) {
    raiz("DELETE", "/_plataforma/requisicoes");
    responderCom("POST", "/api/v1/services/api/deployments", 202,
                 R"({"operation_id":")" + c.operacao + R"(","status":"queued"})");
    if (!c.lista.empty()) responderCom("GET", "/api/v1/services/api/deployments", 200, c.lista);
    auto ex = naOrg({"deploy", "api"});
    EXPECT_EQ(ex.saida, "") << c.oQue;
    EXPECT_EQ(ex.erro, "publicação enfileirada (operação " + c.operacao +
                           ")\n"
                           "erro: A API respondeu um identificador que não cabe num caminho\n"
                           "      " +
                           c.oQue + "\n\n      código: RESPOSTA_ILEGIVEL\n")
        << c.oQue;
    EXPECT_EQ(ex.codigo, 1) << c.oQue;
    for (const auto& q : requisicoes())
      EXPECT_EQ(q.alvo.find("/.."), std::string::npos) << q.metodo << " " << q.alvo;
  }
}

}  // namespace
}  // namespace e2e
