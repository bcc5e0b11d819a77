#include <gtest/gtest.h>

#include "servidor_de_teste.h"
#include "tarv/http/cliente.h"
#include "tarv/http/erros_api.h"

namespace tarv {
namespace {

// Answers every request with what the test set and remembers the last one.
class OperacoesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Holds a pointer to the fixture, so the server must not outlive it. The lock covers only the
    // recorded request; the status and the reply are set between calls, before the request that
    // uses them.
    const auto registrar = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> trava(mutex_);
        metodo_ = req.method;
        // The target as sent, with its percent escapes intact; a decoded path would turn "p%2F1"
        // back into "p/1" and hide a missing escape.
        alvo_ = req.target;
        corpo_ = req.body;
        tipo_ = req.get_header_value("Content-Type");
      }
      res.status = status_;
      // A 204 carries no body, so `resposta_` is ignored and the client has to cope with an empty
      // reply.
      if (status_ != 204) res.set_content(resposta_, "application/json");
    };
    servidor_->Get(".*", registrar);
    servidor_->Post(".*", registrar);
    servidor_->Put(".*", registrar);
    servidor_->Patch(".*", registrar);
    servidor_->Delete(".*", registrar);
    servidor_.iniciar();
    auto c = New(servidor_.url() + "/api/v1", StaticToken("t"), "");
    // A fatal failure here keeps the test body from running, so the tests can dereference
    // `cliente_` without checking it.
    ASSERT_TRUE(c);
    cliente_ = std::make_unique<Client>(std::move(*c));
  }

  std::string pedido() {
    std::lock_guard<std::mutex> trava(mutex_);
    return metodo_ + " " + alvo_;
  }

  Contexto ctx_;
  std::unique_ptr<Client> cliente_;
  std::mutex mutex_;
  std::string metodo_, alvo_, corpo_, tipo_;
  // With these defaults a call succeeds on an empty JSON object, so the operations in the table
  // below must accept a reply with all its fields absent.
  int status_ = 200;
  std::string resposta_ = "{}";
  // Last, so it stops (its handlers done) before the state they write is gone.
  teste::ServidorDeTeste servidor_;
};

TEST_F(OperacoesTest, MetodoECaminhoDeCadaOperacao) {
  const Client& c = *cliente_;
  const Contexto& x = ctx_;
  // Characters that would change the meaning of the URL if left raw: "/" splits the segment, "?"
  // starts the query, "#" starts the fragment, and "%" would read as an escape, so "o%5" must go
  // out as "o%255". "@" is legal inside a segment and stays as it is.
  const std::string p = "p/1", e = "e 2", s = "s?3", d = "d#4", org = "o%5", u = "u@6";
  struct Caso {
    // The operations return different result types; `!!` reduces them to whether they succeeded,
    // so one signature fits the whole table.
    std::function<bool()> chamar;
    std::string esperado;
    bool comCorpo;
  };
  // The lambdas capture the locals above by reference and run within this same scope. `comCorpo`
  // does not follow from the method: deleting a project sends a body even without a reason, while
  // the POSTs that resend a notice send none.
  const Caso casos[] = {
      {[&] { return !!c.ListOrganizations(x); }, "GET /api/v1/organizations", false},
      {[&] { return !!c.ListProjects(x); }, "GET /api/v1/projects", false},
      {[&] { return !!c.CreateProject(x, {}); }, "POST /api/v1/projects", true},
      {[&] { return !!c.GetProject(x, p); }, "GET /api/v1/projects/p%2F1", false},
      {[&] { return !!c.DeleteProject(x, p, std::nullopt); }, "DELETE /api/v1/projects/p%2F1",
       true},
      {[&] { return !!c.GetProjectOverview(x, p); }, "GET /api/v1/projects/p%2F1/overview", false},
      {[&] { return !!c.GetProjectSource(x, p); }, "GET /api/v1/projects/p%2F1/source", false},
      {[&] { return !!c.SetProjectSource(x, p, {}); }, "PUT /api/v1/projects/p%2F1/source", true},
      {[&] { return !!c.DisconnectProjectSource(x, p); }, "DELETE /api/v1/projects/p%2F1/source",
       false},
      {[&] { return !!c.GetRuntimeLogs(x, p); }, "GET /api/v1/projects/p%2F1/runtime-logs", false},
      {[&] { return !!c.CreateEnvironment(x, p, {}); }, "POST /api/v1/projects/p%2F1/environments",
       true},
      {[&] { return !!c.GetEnvironment(x, e); }, "GET /api/v1/environments/e%202", false},
      {[&] { return !!c.GetEnvironmentRoute(x, e); }, "GET /api/v1/environments/e%202/route",
       false},
      {[&] { return !!c.ListServices(x); }, "GET /api/v1/services", false},
      {[&] { return !!c.CreateService(x, {}); }, "POST /api/v1/services", true},
      {[&] { return !!c.GetService(x, s); }, "GET /api/v1/services/s%3F3", false},
      {[&] { return !!c.ListDeployments(x, s); }, "GET /api/v1/services/s%3F3/deployments", false},
      {[&] { return !!c.CreateDeployment(x, s, {}); }, "POST /api/v1/services/s%3F3/deployments",
       true},
      {[&] { return !!c.ListReleases(x, s); }, "GET /api/v1/services/s%3F3/releases", false},
      {[&] { return !!c.GetServiceScan(x, s); }, "GET /api/v1/services/s%3F3/security/scan", false},
      {[&] { return !!c.ListServiceFindings(x, s); },
       "GET /api/v1/services/s%3F3/security/findings", false},
      {[&] { return !!c.GetDeployment(x, d); }, "GET /api/v1/deployments/d%234", false},
      {[&] { return !!c.ListDeploymentLogs(x, d); }, "GET /api/v1/deployments/d%234/logs", false},
      {[&] { return !!c.GetBuildLogs(x, d); }, "GET /api/v1/deployments/d%234/build-logs", false},
      {[&] { return !!c.GetRelease(x, "r"); }, "GET /api/v1/releases/r", false},
      {[&] { return !!c.GetOperation(x, "op-1"); }, "GET /api/v1/operations/op-1", false},
      {[&] { return !!c.ListRealmUsers(x, org); }, "GET /api/v1/organizations/o%255/users", false},
      {[&] { return !!c.CreateRealmUser(x, org, {}); }, "POST /api/v1/organizations/o%255/users",
       true},
      {[&] { return !!c.GetRealmUser(x, org, u); }, "GET /api/v1/organizations/o%255/users/u@6",
       false},
      {[&] { return !!c.ResendPasswordSetup(x, org, u); },
       "POST /api/v1/organizations/o%255/users/u@6/password-setup", false},
      {[&] { return !!c.GetUserAccess(x, org, u); },
       "GET /api/v1/organizations/o%255/users/u@6/access", false},
      {[&] { return !!c.GrantUserAccess(x, org, u, {}); },
       "POST /api/v1/organizations/o%255/users/u@6/access", true},
      {[&] { return !!c.UpdateUserAccess(x, org, u, {}); },
       "PATCH /api/v1/organizations/o%255/users/u@6/access", true},
      {[&] { return !!c.RevokeUserAccess(x, org, u); },
       "DELETE /api/v1/organizations/o%255/users/u@6/access", false},
      {[&] { return !!c.ResendAccessNotification(x, org, u); },
       "POST /api/v1/organizations/o%255/users/u@6/access/notification", false},
  };
  for (const Caso& caso : casos) {
    EXPECT_TRUE(caso.chamar()) << caso.esperado;
    EXPECT_EQ(pedido(), caso.esperado);
    // A header that was not sent reads as an empty string, so this also proves that calls without
    // a body declare no content type.
    EXPECT_EQ(tipo_, caso.comCorpo ? "application/json" : "") << caso.esperado;
  }
}

TEST_F(OperacoesTest, CorpoDaExclusaoDeProjeto) {
  resposta_ = R"({"operation_id":"op-1"})";
  ASSERT_TRUE(cliente_->DeleteProject(ctx_, "p", std::nullopt));
  // An absent reason is sent as the JSON value null, not as an empty body, and so keeps its
  // content type.
  EXPECT_EQ(corpo_, "null");
  EXPECT_EQ(tipo_, "application/json");
  ProjectDeleteRequest motivo;
  motivo.Reason = "fim";
  ASSERT_TRUE(cliente_->DeleteProject(ctx_, "p", motivo));
  EXPECT_EQ(corpo_, R"({"reason":"fim"})");
}

TEST_F(OperacoesTest, RespostasViramRegistrosOuErros) {
  resposta_ = R"({"configured":true,"kind":"git"})";
  auto fonte = cliente_->GetProjectSource(ctx_, "p");
  ASSERT_TRUE(fonte);
  EXPECT_TRUE(fonte->Configured);

  // `resposta_` still says configured, but a 204 does not send it. The call must succeed with a
  // default record, replacing the one read above: not configured and with no kind.
  status_ = 204;
  fonte = cliente_->DisconnectProjectSource(ctx_, "p");
  ASSERT_TRUE(fonte) << fonte.error().mensagem();
  EXPECT_FALSE(fonte->Configured);
  EXPECT_FALSE(fonte->Kind);

  status_ = 404;
  resposta_ = R"({"code":"PROJETO_NAO_ENCONTRADO","title":"Projeto não encontrado"})";
  auto projeto = cliente_->GetProject(ctx_, "nada");
  ASSERT_FALSE(projeto);
  EXPECT_TRUE(temCodigo(projeto.error(), "PROJETO_NAO_ENCONTRADO"));
  // The status is still 404 here, so an operation whose success carries nothing to read must
  // report the failure too.
  EXPECT_FALSE(cliente_->RevokeUserAccess(ctx_, "o", "u"));
}

TEST_F(OperacoesTest, FluxosDaImplantacao) {
  // One server-sent event, ended by the blank line. The handler labels it as JSON all the same, so
  // opening and reading the stream cannot depend on the content type of the reply.
  resposta_ = "data: {\"n\":1}\n\n";
  auto logs = cliente_->StreamBuildLogs(ctx_, "d/1", {WithLastEventID("5")});
  ASSERT_TRUE(logs);
  EXPECT_EQ(pedido(), "GET /api/v1/deployments/d%2F1/build-logs/stream");
  ASSERT_TRUE(logs->Next());
  EXPECT_EQ(logs->Event().Data, "{\"n\":1}");
  auto eventos = cliente_->StreamDeploymentEvents(ctx_, "d/1");
  ASSERT_TRUE(eventos);
  EXPECT_EQ(pedido(), "GET /api/v1/deployments/d%2F1/events/stream");
}

}  // namespace
}  // namespace tarv
