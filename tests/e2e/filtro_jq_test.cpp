// --jq filters that do not end, or end the run themselves, on `tarv api` against the local
// platform: results written as they come to a reader that leaves early, an interrupt while the
// filter runs, the filter's memory bound, module directives refused, halt and halt_error, and
// a ~/.jq that is never read.
#include <fstream>

#include "plataforma_observada.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testes::PrazoAposInterrupcao;

class FiltroJq : public PlataformaObservada {
 protected:
  // `tarv api /eco --jq EXPRESSÃO`, the platform answering {"s": "linha", "n": 10}.
  Execucao tarvJq(const std::string& expressao, Rodada rodada = {}) {
    responderCom("GET", "/api/v1/eco", 200, R"({"s": "linha", "n": 10})");
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma({"api", "/eco", "--jq", expressao}, std::move(rodada));
  }
};

// Holds once `pid`'s child (the filter's process) is running, not waiting for text.
Condicao filtroRodando() {
  return {"o processo do filtro está rodando", [](const Execucao& ex) {
            std::ifstream filhos("/proc/" + std::to_string(ex.pid) + "/task/" +
                                 std::to_string(ex.pid) + "/children");
            pid_t filho = 0;
            if (!(filhos >> filho)) return false;
            std::ifstream stat("/proc/" + std::to_string(filho) + "/stat");
            std::string linha;
            std::getline(stat, linha);
            const auto fim = linha.rfind(')');
            return fim != std::string::npos && linha.compare(fim, 3, ") R") == 0;
          }};
}

// An interrupt ends the run at once, whether the filter gave something or not.
TEST_F(FiltroJq, InterrupcaoParaFiltroSemFim) {
  struct Caso {
    int sinal;
    std::string expressao;
    bool daSaida;
  };
  const Caso casos[] = {
      {SIGINT, "last(range(1e18))", false},
      {SIGTERM, "last(range(1e18))", false},
      {SIGINT, ".s, last(range(1e18))", true},
  };
  for (const Caso& c : casos) {
    // Given nothing, the filter runs once the answer came; given a line, once that line shows.
    Condicao quando = filtroRodando();
    if (c.daSaida) quando = saidaContem("linha\n");
    auto pedido = requisitado("GET", "/api/v1/eco");
    Rodada r;
    r.sinais.push_back(
        Sinal{c.sinal,
              {quando.descricao,
               [=](const Execucao& ex) { return quando.cumprida(ex) && pedido.cumprida(ex); },
               std::chrono::milliseconds(20)}});
    auto ex = tarvJq(c.expressao, r);
    EXPECT_EQ(ex.saida, c.daSaida ? "linha\n" : "") << c.expressao;
    EXPECT_EQ(ex.erro, "\ninterrompido\n") << c.expressao;
    EXPECT_EQ(ex.codigo, 130) << c.expressao;
    ASSERT_TRUE(ex.aposInterrupcao.has_value()) << c.expressao;
    EXPECT_LT(*ex.aposInterrupcao, PrazoAposInterrupcao) << c.expressao;
  }
}

// Results that never end go out as they come: a reader that takes one line and leaves ends
// the run, by SIGPIPE as any command's closed output does, or, with SIGPIPE ignored, at the
// failed write, without a word.
TEST_F(FiltroJq, LeitorQueSaiCedo) {
  struct Caso {
    std::string sigpipe;
    std::string status;
  };
  const Caso casos[] = {{"", "141"}, {"trap '' PIPE; ", "1"}};
  for (const Caso& c : casos) {
    Rodada r;
    r.envoltorio = {"/bin/bash", "-c",
                    c.sigpipe + "\"$0\" \"$@\" | /usr/bin/head -n 1; echo \"${PIPESTATUS[0]}\""};
    r.limite = std::chrono::seconds(10);
    auto ex = tarvJq(".s | repeat(.)", r);
    EXPECT_FALSE(ex.estourou) << c.sigpipe;
    EXPECT_EQ(ex.saida, "linha\n" + c.status + "\n") << c.sigpipe;
    EXPECT_EQ(ex.erro, "") << c.sigpipe;
  }
}

// Under the bound a large filter runs to its end; past it, the filter is stopped.
TEST_F(FiltroJq, LimiteDeMemoria) {
  auto r = tarvJq("\"x\" | until(length >= 268435456; . + .) | length");
  EXPECT_EQ(r.saida, "268435456\n");
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.codigo, 0);
  r = tarvJq("\"x\" | until(length >= 1e12; . + .) | length");
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erro, "erro: --jq: o filtro passou do limite de 1024 MiB de memória\n");
  EXPECT_EQ(r.codigo, 1);
}

// A module directive is a usage error before any request, even with the module at hand; a
// function of ~/.jq is unknown to a filter, and so is HOME.
TEST_F(FiltroJq, NadaLidoDeArquivos) {
  std::ofstream(home() / "m.jq") << "def m: \"do módulo\";";
  std::ofstream(home() / ".jq") << "def segredo: \"do home\";";
  ASSERT_EQ(raiz("DELETE", "/_plataforma/requisicoes").status, 200);
  for (const std::string expressao :
       {"import \"m\" as m; m::m", "include \"m\"; m", "# só\nmodule {}; ."}) {
    Rodada r;
    r.diretorio = home().string();
    auto ex = tarvJq(expressao, r);
    EXPECT_EQ(ex.erro,
              "tarv api: --jq: o filtro não lê arquivos: import, include e module não são "
              "aceitos\n\n");
    EXPECT_EQ(ex.codigo, 2);
  }
  auto ex = tarvJq("segredo");
  EXPECT_TRUE(
      ex.erro.starts_with("tarv api: --jq: a expressão não compila\n      jq: error: "
                          "segredo/0 is not defined"))
      << ex.erro;
  EXPECT_EQ(ex.codigo, 2);
  EXPECT_TRUE(requisicoes().empty());

  ex = tarvJq("env | has(\"HOME\")");
  EXPECT_EQ(ex.saida, "false\n");
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
}

// halt_error ends the run with its message as jq prints it (made safe to show) and jq's
// code; halt ends it as a success; what came before either stays written.
TEST_F(FiltroJq, HaltEHaltError) {
  struct Caso {
    std::string expressao, saida, erro;
    int codigo;
  };
  const Caso casos[] = {
      {".s, (\"falhou\\n\" | halt_error), .n", "linha\n", "falhou\n", 5},
      {"{n} | halt_error(1)", "", "{\"n\":10}\n", 1},
      {"\"\\u001b[31mvermelho\" | halt_error(4)", "", "^[[31mvermelho", 4},
      {".n, halt, .s", "10\n", "", 0},
  };
  for (const Caso& c : casos) {
    auto ex = tarvJq(c.expressao);
    EXPECT_EQ(ex.saida, c.saida) << c.expressao;
    EXPECT_EQ(ex.erro, c.erro) << c.expressao;
    EXPECT_EQ(ex.codigo, c.codigo) << c.expressao;
  }
}

}  // namespace
}  // namespace e2e
