// `--timeout` on the commands that follow work at the platform (deploy, promote, projects
// delete): past the bound the command stops following, says that the work goes on and how to
// look at it again, and ends with exit 1 — whether it was waiting on a silent stream, between
// reconnections, looking for the deployment or between polls of an operation.
#include <regex>

#include "plataforma_observada.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string Fluxos = "/api/v1/deployments/";

class Espera : public PlataformaObservada {
 protected:
  Execucao rodar(std::vector<std::string> args) {
    return tarvNaPlataforma(std::move(args), comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  }

  void falhar(const std::string& consulta) {
    auto r = raiz("POST", "/_plataforma/falhas?" + consulta);
    EXPECT_EQ(r.status, 200) << r.corpo;
  }

  // The run ended at the bound, not at the end of the work nor at the harness's limit.
  static void terminouNoLimite(const Execucao& ex, std::chrono::milliseconds limite) {
    EXPECT_FALSE(ex.estourou);
    EXPECT_GE(ex.duracao, limite);
    EXPECT_LT(ex.duracao, limite + 5s);
  }

  // The same, at most a second past the bound.
  static void terminouAteUmSegundoDepois(const Execucao& ex, std::chrono::milliseconds limite) {
    EXPECT_FALSE(ex.estourou);
    EXPECT_GE(ex.duracao, limite);
    EXPECT_LT(ex.duracao, limite + 1s);
  }
};

const std::string AvisoDaPromocao =
    "promovendo art-api-3 → site\n"
    "  nada será reconstruído: sobe exatamente a versão já verificada\n";

TEST_F(Espera, DeployComFluxoCalado) {
  // The stream's head comes, and then nothing for a minute.
  falhar("tipo=travada&ms=60000&caminho=" + Fluxos);
  auto ex = rodar({"deploy", "api", "--timeout", "2s"});
  ASSERT_TRUE(std::regex_match(ex.saida, std::regex("dep-[0-9]+\n"))) << ex.saida;
  EXPECT_EQ(semIdentificadores(ex.erro),
            "publicação enfileirada (operação op-N)\n"
            "publicação dep-N — acompanhando ao vivo\n\n"
            "erro: a publicação dep-N não terminou em 2s e continua na plataforma.\n"
            "      Acompanhe com `tarv logs dep-N --follow`.\n");
  EXPECT_EQ(ex.codigo, 1);
  terminouNoLimite(ex, 2s);
  // The real identifier in the hint, the one printed on standard output.
  const std::string implantacao = ex.saida.substr(0, ex.saida.size() - 1);
  EXPECT_NE(ex.erro.find("`tarv logs " + implantacao + " --follow`"), std::string::npos);
}

TEST_F(Espera, DeployQueNaoAchaAPublicacao) {
  responderCom("GET", "/api/v1/services/api/deployments", 200, R"({"items":[]})", 0);
  auto ex = rodar({"deploy", "api", "--timeout", "3s"});
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(semIdentificadores(ex.erro),
            "publicação enfileirada (operação op-N)\n"
            "erro: a publicação (operação op-N) não terminou em 3s e continua na plataforma.\n"
            "      Acompanhe com `tarv services get api`.\n");
  EXPECT_EQ(ex.codigo, 1);
  terminouNoLimite(ex, 3s);
}

TEST_F(Espera, PromoteComFluxoCalado) {
  falhar("tipo=travada&ms=60000&caminho=" + Fluxos);
  auto ex = rodar({"promote", "site", "--artifact", "art-api-3", "--timeout", "2s"});
  ASSERT_TRUE(std::regex_match(ex.saida, std::regex("dep-[0-9]+\n"))) << ex.saida;
  EXPECT_EQ(semIdentificadores(ex.erro),
            "promovendo art-api-3 → site\n"
            "  nada será reconstruído: sobe exatamente a versão já verificada\n"
            "\n"
            "erro: a promoção dep-N não terminou em 2s e continua na plataforma.\n"
            "      Acompanhe com `tarv logs dep-N --follow`.\n");
  EXPECT_EQ(ex.codigo, 1);
  terminouNoLimite(ex, 2s);
}

TEST_F(Espera, PromoteCortaAPausaAntesDeReconectar) {
  // Every connection drops at once: a pause of 1s, then one of 2s that the bound cuts short
  // (announced, as it was about to happen, but not waited out).
  falhar("tipo=queda&eventos=0&vezes=0&caminho=" + Fluxos);
  auto ex = rodar({"promote", "site", "--artifact", "art-api-3", "--timeout", "2s"});
  EXPECT_EQ(semIdentificadores(ex.erro),
            "promovendo art-api-3 → site\n"
            "  nada será reconstruído: sobe exatamente a versão já verificada\n"
            "\n"
            "  … a conexão caiu; reconectando em 1s (tentativa 1 de 5)\n"
            "  … a conexão caiu; reconectando em 2s (tentativa 2 de 5)\n"
            "erro: a promoção dep-N não terminou em 2s e continua na plataforma.\n"
            "      Acompanhe com `tarv logs dep-N --follow`.\n");
  EXPECT_EQ(ex.codigo, 1);
  terminouNoLimite(ex, 2s);
}

// The bound counts from the command's start (for a deletion, from its confirmation): a
// publication, promotion or deletion request that the platform holds is cut at it too, and
// so is the lookup of the release to promote; only the service or the project is known to
// look at.
TEST_F(Espera, PedidoRetidoPelaPlataforma) {
  const struct {
    std::vector<std::string> args;
    std::string metodo, caminho, erro;
  } casos[] = {
      {{"deploy", "api", "--timeout", "2s"},
       "POST",
       "/api/v1/services/api/deployments",
       "erro: a publicação não terminou em 2s e continua na plataforma.\n"
       "      Acompanhe com `tarv services get api`.\n"},
      {{"promote", "site", "--artifact", "art-api-3", "--timeout", "2s"},
       "POST",
       "/api/v1/services/site/deployments",
       AvisoDaPromocao + "erro: a promoção não terminou em 2s e continua na plataforma.\n"
                         "      Acompanhe com `tarv services get site`.\n"},
      {{"promote", "site", "--from", "api", "--timeout", "2s"},
       "GET",
       "/api/v1/services/api/releases",
       "erro: a promoção não terminou em 2s e continua na plataforma.\n"
       "      Acompanhe com `tarv services get site`.\n"},
      {{"projects", "delete", "blog", "--yes", "--timeout", "2s"},
       "DELETE",
       "/api/v1/projects/prj-blog",
       "erro: a exclusão de \"blog\" não terminou em 2s e continua na plataforma.\n"
       "      Acompanhe com `tarv projects get prj-blog`.\n"},
  };
  for (const auto& c : casos) {
    falhar("tipo=lenta&ms=60000&metodo=" + c.metodo + "&caminho=" + c.caminho);
    auto ex = rodar(c.args);
    EXPECT_EQ(ex.saida, "") << c.caminho;
    EXPECT_EQ(ex.erro, c.erro);
    EXPECT_EQ(ex.codigo, 1);
    terminouAteUmSegundoDepois(ex, 2s);
  }
}

// The read of the deployment after its stream ended is within the bound as well.
TEST_F(Espera, LeituraFinalRetidaPelaPlataforma) {
  const struct {
    std::vector<std::string> args;
    std::string oQue;
  } casos[] = {
      {{"deploy", "api", "--timeout", "3s"}, "a publicação"},
      {{"promote", "site", "--artifact", "art-api-3", "--timeout", "3s"}, "a promoção"},
  };
  for (const auto& c : casos) {
    // The stream (the first request under /deployments/) comes at once; the read after it is
    // held.
    falhar("tipo=lenta&ms=0&metodo=GET&caminho=" + Fluxos);
    falhar("tipo=lenta&ms=60000&metodo=GET&caminho=" + Fluxos);
    auto ex = rodar(c.args);
    ASSERT_TRUE(std::regex_match(ex.saida, std::regex("dep-[0-9]+\n"))) << ex.saida;
    const std::string implantacao = ex.saida.substr(0, ex.saida.size() - 1);
    const std::string erro = "erro: " + c.oQue + " " + implantacao +
                             " não terminou em 3s e continua na plataforma.\n"
                             "      Acompanhe com `tarv logs " +
                             implantacao + " --follow`.\n";
    EXPECT_TRUE(ex.erro.ends_with("\n" + erro)) << ex.erro;
    EXPECT_EQ(ex.erro.find("estado:"), std::string::npos) << ex.erro;
    EXPECT_EQ(ex.codigo, 1);
    terminouAteUmSegundoDepois(ex, 3s);
    EXPECT_EQ(requisicoes("GET").back().alvo, Fluxos + implantacao);
  }
}

TEST_F(Espera, ExclusaoQueNaoTermina) {
  // One step of the deletion takes a minute: it stays queued past the bound.
  opcoesDaPlataforma.passoMs = 60000;
  auto ex = rodar({"projects", "delete", "blog", "--yes", "--timeout", "3s"});
  EXPECT_TRUE(std::regex_match(ex.saida, std::regex("op-[0-9]+\n"))) << ex.saida;
  tirarSegundos(ex.erro);
  EXPECT_EQ(semIdentificadores(ex.erro),
            "excluindo \"blog\" — operação op-N\n\n"
            "  %6s  na fila\n"
            "erro: a exclusão de \"blog\" não terminou em 3s e continua na plataforma.\n"
            "      Acompanhe com `tarv projects get prj-blog`.\n");
  EXPECT_EQ(ex.codigo, 1);
  terminouNoLimite(ex, 3s);
  // Two seconds between polls: the first at once, the second, and no more.
  EXPECT_EQ(requisicoes("GET").size(), 3u) << "o projeto e duas sondagens";
}

TEST_F(Espera, SemOLimiteNadaMuda) {
  auto ex = rodar({"deploy", "api", "--timeout", "10m"});
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
  EXPECT_NE(ex.erro.find("\nestado:    no ar\n"), std::string::npos) << ex.erro;
}

TEST_F(Espera, DuracaoInvalidaEhErroDeUso) {
  const struct {
    std::vector<std::string> args;
    std::string comando;
    std::string valor;
  } casos[] = {
      {{"deploy", "api", "--timeout", "10"}, "deploy", "10"},
      {{"deploy", "api", "--timeout", "0s"}, "deploy", "0s"},
      {{"promote", "site", "--artifact", "a", "--timeout", "1d"}, "promote", "1d"},
      {{"promote", "site", "--timeout", "1.5m", "--from", "api"}, "promote", "1.5m"},
      {{"projects", "delete", "blog", "--yes", "--timeout", "-5m"}, "projects", "-5m"},
      {{"projects", "delete", "blog", "--timeout", ""}, "projects", ""},
  };
  for (const auto& c : casos) {
    auto ex = rodar(c.args);
    const std::string ajuda = tarv({c.comando, "--help"}).saida;
    EXPECT_EQ(ex.erro, "tarv " + c.comando +
                           ": --timeout precisa de uma duração como 90s, 10m ou 1h, e não \"" +
                           c.valor + "\"\n\n")
        << c.valor;
    EXPECT_EQ(ex.saida, ajuda);
    EXPECT_EQ(ex.codigo, 2);
  }
  auto semValor = rodar({"projects", "delete", "blog", "--timeout"});
  EXPECT_EQ(semValor.erro, "tarv projects: --timeout precisa de um valor\n\n");
  EXPECT_EQ(semValor.codigo, 2);
  EXPECT_TRUE(requisicoes().empty());
}

}  // namespace
}  // namespace e2e
