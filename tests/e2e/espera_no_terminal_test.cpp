// Waits at a person's terminal: a followed deploy, promote, project deletion and sign-in show
// one line with the time elapsed while nothing new comes, erased before every other line and at
// the end; Ctrl-C after the platform took the work says that it goes on and how to follow it.
// The same runs piped, or in CI, write exactly what they always wrote.
#include <regex>

#include "plataforma_observada.h"

namespace e2e {
namespace {

const std::string Fluxos = "/api/v1/deployments/";
const std::string Linha = "\r  … aguardando · ";

// Each run of the line's draws that its erase ends, taken out: what is left is what the run
// wrote besides the line, and a draw that was never erased stays in it.
std::string semALinha(const std::string& erro) {
  static const std::regex linha("(\r  … aguardando · [0-9hms]+\x1b\\[K)+\r\x1b\\[K");
  return std::regex_replace(erro, linha, "");
}

// What a publication's narrative makes at run time (identifiers, elapsed seconds, the commit,
// the digest, the revision) as placeholders.
std::string normalizado(std::string erro) {
  tirarSegundos(erro);
  erro = semIdentificadores(std::move(erro));
  erro = std::regex_replace(erro, std::regex(R"(\([0-9a-f]{7}\))"), "(<commit>)");
  erro = std::regex_replace(erro, std::regex("sha256:[0-9a-f]+"), "sha256:<digest>");
  return std::regex_replace(erro, std::regex("revisão [0-9]+"), "revisão <n>");
}

class EsperaNoTerminal : public PlataformaObservada {
 protected:
  Execucao rodar(std::vector<std::string> args, Rodada r) {
    r.ambiente.push_back("TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(r));
  }
  void falhar(const std::string& consulta) {
    auto r = raiz("POST", "/_plataforma/falhas?" + consulta);
    EXPECT_EQ(r.status, 200) << r.corpo;
  }
};

// The stream is silent for 2.5 s after its head: the line counts through the search for the
// deployment and through the silence, and is erased right before the narrative's first line.
TEST_F(EsperaNoTerminal, DeployMostraAEsperaEApagaAntesDeCadaLinha) {
  const std::string silencio = "tipo=travada&ms=2500&vezes=1&caminho=" + Fluxos;
  falhar(silencio);
  auto terminal = rodar({"deploy", "api"}, noTerminalSemCor(80));
  EXPECT_EQ(terminal.codigo, 0) << terminal.erro;
  EXPECT_TRUE(std::regex_match(terminal.saida, std::regex("dep-[0-9]+\n"))) << terminal.saida;
  EXPECT_TRUE(std::regex_search(
      terminal.erro, std::regex("ao vivo\n\n(\r  … aguardando · [0-9]+s\x1b\\[K)+\r\x1b\\[K +"
                                "[0-9]+s  publicação recebida")))
      << terminal.erro;

  falhar(silencio);
  auto cano = rodar({"deploy", "api"}, {});
  EXPECT_EQ(cano.codigo, 0) << cano.erro;
  EXPECT_EQ(cano.erro.find_first_of("\r\x1b"), std::string::npos) << cano.erro;
  EXPECT_EQ(normalizado(semALinha(terminal.erro)), normalizado(cano.erro));

  // A terminal in CI is no person's: the bytes of the pipe.
  falhar(silencio);
  auto ci = rodar({"deploy", "api"}, noTerminalSemCor(80, {"CI=true"}));
  EXPECT_EQ(normalizado(ci.erro), normalizado(cano.erro));
}

// Ctrl-C once the platform took the work, at a terminal: the line is erased, and the run says
// what goes on and which command follows it, with exit 130; piped, the bare interrupt of always.
TEST_F(EsperaNoTerminal, InterrupcaoDizOQueContinua) {
  // Long steps: a deletion stays queued, a publication's operation registers no deployment
  // yet, and a promotion's narrative waits for its next line.
  opcoesDaPlataforma.passoMs = 60000;
  const struct {
    std::vector<std::string> args;
    std::string cano, segue;
  } casos[] = {
      {{"projects", "delete", "blog", "--yes"},
       "na fila\n",
       "a exclusão de \"blog\" continua na plataforma.\n"
       "      Acompanhe com `tarv projects get prj-blog`.\n"},
      {{"deploy", "api"},
       "enfileirada (operação",
       "a publicação (operação op-N) continua na plataforma.\n"
       "      Acompanhe com `tarv services get api`.\n"},
      {{"promote", "site", "--artifact", "art-api-3"},
       "verificada\n",
       "a promoção dep-N continua na plataforma.\n"
       "      Acompanhe com `tarv logs dep-N --follow`.\n"},
  };
  for (const auto& c : casos) {
    auto terminal = rodar(c.args, interrompidaQuando(erroContem(Linha), noTerminalSemCor(80)));
    EXPECT_EQ(terminal.codigo, 130) << c.args[0];
    // The line's last draw, its erase, and the interrupt's own lines after it.
    EXPECT_TRUE(std::regex_search(
        semIdentificadores(terminal.erro),
        std::regex(Linha + "[0-9]+s\x1b\\[K\r\x1b\\[K\ninterrompido: " +
                   std::regex_replace(c.segue, std::regex(R"([.`()])"), R"(\$&)") + "$")))
        << terminal.erro;
    ASSERT_TRUE(terminal.aposInterrupcao.has_value());
    EXPECT_LT(*terminal.aposInterrupcao, testes::PrazoAposInterrupcao);

    auto cano = rodar(c.args, interrompidaQuando(erroContem(c.cano)));
    EXPECT_EQ(cano.codigo, 130) << c.args[0];
    EXPECT_TRUE(cano.erro.ends_with("\n\ninterrompido\n")) << cano.erro;
    EXPECT_EQ(cano.erro.find_first_of("\r\x1b"), std::string::npos) << cano.erro;
  }
}

// A deploy followed to its end at a terminal after a stream that was silent: the hint of the
// interrupt names the deployment the run printed.
TEST_F(EsperaNoTerminal, InterrupcaoDoAcompanhamentoNomeiaAPublicacao) {
  falhar("tipo=travada&ms=60000&vezes=1&caminho=" + Fluxos);
  auto ex = rodar({"deploy", "api"},
                  interrompidaQuando(erroContem("ao vivo\n\n" + Linha), noTerminalSemCor(80)));
  ASSERT_TRUE(std::regex_match(ex.saida, std::regex("dep-[0-9]+\n"))) << ex.saida;
  const std::string implantacao = ex.saida.substr(0, ex.saida.size() - 1);
  EXPECT_TRUE(ex.erro.ends_with("\x1b[K\r\x1b[K\ninterrompido: a publicação " + implantacao +
                                " continua na plataforma.\n      Acompanhe com `tarv logs " +
                                implantacao + " --follow`.\n"))
      << ex.erro;
  EXPECT_EQ(ex.codigo, 130);
}

class AprovacaoNoTerminal : public PlataformaObservada {
 protected:
  void SetUp() override {
    PlataformaObservada::SetUp();
    opcoesDaPlataforma.extras = {"--intervalo", "1"};
  }
  Execucao entrar(Rodada r) {
    r.ambiente.push_back("TARV_API_BASE_URL=" + plataforma().api());
    return tarv({"auth", "login", "--email", "ana@acme.example"}, std::move(r));
  }
  void roteiro(const std::string& veredito, int pendentes) {
    auto r = raiz("POST", "/_plataforma/dispositivo/roteiro?veredito=" + veredito +
                              "&pendentes=" + std::to_string(pendentes));
    ASSERT_EQ(r.status, 200) << r.corpo;
  }
};

// The approval's wait counts too; the line is gone before what follows the approval, and an
// interrupt of a sign-in is the bare one (nothing goes on at the platform).
TEST_F(AprovacaoNoTerminal, AEsperaDaAprovacaoMostraOTempo) {
  roteiro("aprovar", 2);
  auto aprovada = entrar(noTerminalSemCor(80));
  EXPECT_EQ(aprovada.codigo, 0) << aprovada.erro;
  EXPECT_TRUE(std::regex_search(
      aprovada.erro,
      std::regex("esperando a sua aprovação…\n([^\r]*\n)*" + Linha + "[0-9]+s\x1b\\[K")))
      << aprovada.erro;
  const std::string limpo = semALinha(aprovada.erro);
  EXPECT_EQ(limpo.find('\x1b'), std::string::npos) << aprovada.erro;
  // (On a busy machine a poll may come early, and the platform asks for more room: a line of its
  // own between the two.)
  EXPECT_TRUE(std::regex_search(limpo, std::regex("esperando a sua aprovação…\n([^\r]*\n)*\nsessão "
                                                  "guardada em ")))
      << limpo;

  roteiro("aprovar", 1000);
  auto interrompida = entrar(interrompidaQuando(erroContem(Linha), noTerminalSemCor(80)));
  EXPECT_EQ(interrompida.codigo, 130);
  EXPECT_TRUE(std::regex_search(interrompida.erro,
                                std::regex("esperando a sua aprovação…\n([^\r]*\n)*(" + Linha +
                                           "[0-9]+s\x1b\\[K)+\r\x1b\\[K\ninterrompido\n$")))
      << interrompida.erro;
}

}  // namespace
}  // namespace e2e
