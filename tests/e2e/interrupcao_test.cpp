// Ctrl-C reaches blocked work at once: a request that the platform holds, and the wait between
// polls of an operation.
#include <filesystem>

#include "plataforma_observada.h"

namespace e2e {
namespace {

using testes::PrazoAposInterrupcao;
using Interrupcao = PlataformaObservada;

TEST_F(Interrupcao, PedidoParadoNoServidor) {
  ASSERT_EQ(
      raiz("POST", "/_plataforma/falhas?tipo=lenta&ms=10000&caminho=/api/v1/organizations").status,
      200);
  auto ex = tarvNaPlataforma({"orgs", "list"},
                             interrompidaQuando(requisitado("GET", "/api/v1/organizations")));
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro, "\ninterrompido\n");
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, PrazoAposInterrupcao);
}

TEST_F(Interrupcao, EsperaEntreConsultasDaOperacao) {
  opcoesDaPlataforma.passoMs = 1000;
  // After the first poll, during the two-second wait before the next.
  auto r = interrompidaQuando(erroContem("na fila\n"));
  r.ambiente = {"TARV_ORGANIZATION=org-acme"};
  auto ex = tarvNaPlataforma({"projects", "delete", "blog", "--yes"}, r);
  EXPECT_TRUE(ex.erro.ends_with("      0s  na fila\n\ninterrompido\n")) << ex.erro;
  EXPECT_EQ(ex.codigo, 130);
  ASSERT_TRUE(ex.aposInterrupcao.has_value());
  EXPECT_LT(*ex.aposInterrupcao, PrazoAposInterrupcao);
}

// Started with standard input, output or error closed, the run behaves as with /dev/null there:
// a prompt fails at once with its usual message, and nothing waits on the interrupt pipe.
TEST_F(Interrupcao, DescritoresPadraoFechados) {
  const std::string semEmail =
      "e-mail: erro: nenhum e-mail informado.\n"
      "      Use `tarv auth login --email maria@empresa.example`, ou defina TARV_TOKEN\n"
      "      se isto é uma esteira: lá o lugar da credencial é a variável, não o login. "
      "(fim da entrada)\n";
  struct Caso {
    std::vector<int> fechados;
    std::vector<std::string> args;
    bool naPlataforma;
    std::string saida, erro;
    int codigo;
  };
  const std::string orgs = tarvNaPlataforma({"orgs", "list"}).saida;
  ASSERT_FALSE(orgs.empty());
  const Caso casos[] = {
      {{0}, {"auth", "login"}, false, "", semEmail, 1},
      {{0}, {"orgs", "list"}, true, orgs, "", 0},
      {{1}, {"orgs", "list"}, true, "", "", 0},
      {{1}, {"auth", "login"}, false, "", semEmail, 1},
      {{2}, {"auth", "login"}, false, "", "", 1},
      {{0, 1, 2}, {"orgs", "list"}, true, "", "", 0},
  };
  for (const auto& c : casos) {
    Rodada r;
    r.fechados = c.fechados;
    r.limite = std::chrono::seconds(10);
    auto ex = c.naPlataforma ? tarvNaPlataforma(c.args, r) : tarv(c.args, r);
    const std::string nome = ::testing::PrintToString(c.fechados) + " " + c.args[0];
    EXPECT_FALSE(ex.estourou) << nome;
    EXPECT_LT(ex.duracao, std::chrono::seconds(5)) << nome;
    EXPECT_EQ(ex.saida, c.saida) << nome;
    EXPECT_EQ(ex.erro, c.erro) << nome;
    EXPECT_EQ(ex.codigo, c.codigo) << nome;
  }
}

// Started with standard error closed, descriptor 2 is /dev/null while the run works: nothing it
// opens later (the interrupt pipe, a connection) takes that number and gets its messages.
TEST_F(Interrupcao, ErroPadraoFechadoFicaEmDevNull) {
  ASSERT_EQ(
      raiz("POST", "/_plataforma/falhas?tipo=lenta&ms=10000&caminho=/api/v1/organizations").status,
      200);
  const Condicao pedido = requisitado("GET", "/api/v1/organizations");
  std::string descritor2;
  const Condicao lido{"descritor 2 lido durante o pedido", [&](const Execucao& ex) {
                        if (!pedido.cumprida(ex)) return false;
                        std::error_code erro;
                        const std::string fd = "/proc/" + std::to_string(ex.pid) + "/fd/2";
                        descritor2 = std::filesystem::read_symlink(fd, erro).string();
                        if (erro) descritor2 = "(" + erro.message() + ")";
                        return true;
                      }};
  Rodada r = interrompidaQuando(lido);
  r.fechados = {2};
  auto ex = tarvNaPlataforma({"orgs", "list"}, r);
  EXPECT_EQ(descritor2, "/dev/null");
  EXPECT_EQ(ex.codigo, 130);
}

}  // namespace
}  // namespace e2e
