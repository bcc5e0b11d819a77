// Tables and errors at a person's terminal: cut to its width with identifiers whole, states and
// prefixes in colour where colour is on, and the same commands piped as they always were.
#include <regex>

#include "cenario.h"
#include "servicos_da_acme.h"

namespace e2e {
namespace {

const char* const ServicosEm80 =
    "ID              NOME        TIPO          ESTADO        ENDEREÇO     MUDANÇA PE…\n"
    "svc-api         api         web           \x1b[32mem execução\x1b[0m   https://ap…\n"
    "svc-worker      worker      worker        \x1b[32mem execução\x1b[0m   —\n"
    "svc-site        site        web           nunca publi…  —            sim\n"
    "svc-relatorios  relatorios  scheduled_j…  \x1b[32mem execução\x1b[0m   —\n";

const char* const ServicosEm40 =
    "ID              NOME  TI…  ES…  EN…  MU…\n"
    "svc-api         api   web  \x1b[32mem…\x1b[0m  ht…\n"
    "svc-worker      wor…  wo…  \x1b[32mem…\x1b[0m  —\n"
    "svc-site        site  web  nu…  —    sim\n"
    "svc-relatorios  rel…  sc…  \x1b[32mem…\x1b[0m  —\n";

const char* const ServicosEm40SemCor =
    "ID              NOME  TI…  ES…  EN…  MU…\n"
    "svc-api         api   web  em…  ht…\n"
    "svc-worker      wor…  wo…  em…  —\n"
    "svc-site        site  web  nu…  —    sim\n"
    "svc-relatorios  rel…  sc…  em…  —\n";

const char* const ServicosNoCanoComCor =
    "ID              NOME        TIPO           ESTADO           ENDEREÇO                   "
    "MUDANÇA PENDENTE\n"
    "svc-api         api         web            \x1b[32mem execução\x1b[0m      "
    "https://api-loja.tarv.app\n"
    "svc-worker      worker      worker         \x1b[32mem execução\x1b[0m      —\n"
    "svc-site        site        web            nunca publicado  —                          sim\n"
    "svc-relatorios  relatorios  scheduled_job  \x1b[32mem execução\x1b[0m      —\n";

class CoresELarguras : public Cenario {
 protected:
  Execucao naAcme(std::vector<std::string> args, Rodada rodada = {}) {
    rodada.ambiente.insert(rodada.ambiente.begin(), "TARV_ORGANIZATION=org-acme");
    return tarvNaPlataforma(std::move(args), std::move(rodada));
  }
};

TEST_F(CoresELarguras, TabelaDeServicos) {
  const auto cano = naAcme({"services"});
  EXPECT_EQ(cano.saida, TabelaDeServicosDaAcme);

  struct Caso {
    Rodada rodada;
    const char* saida;
  };
  const auto soSaida = [](std::vector<std::string> ambiente) {
    Rodada r = noTerminal(40, std::move(ambiente));
    r.erroEmTerminal = false;
    return r;
  };
  for (const auto& [rodada, saida] : {
           Caso{noTerminal(80), ServicosEm80},
           Caso{noTerminal(40), ServicosEm40},
           Caso{noTerminal(40, {"NO_COLOR=1"}), ServicosEm40SemCor},
           Caso{noTerminal(40, {"NO_COLOR="}), ServicosEm40SemCor},
           Caso{noTerminal(40, {"TERM=dumb"}), ServicosEm40SemCor},
           // A terminal wider than the table: the whole of it.
           Caso{noTerminal(120, {"NO_COLOR=1"}), TabelaDeServicosDaAcme},
           // In CI nothing is for a person, whatever the streams are.
           Caso{noTerminal(40, {"CI=true"}), TabelaDeServicosDaAcme},
           // Forced colour reaches a pipe, never its width; NO_COLOR still wins.
           Caso{comAmbiente({"CLICOLOR_FORCE=1"}), ServicosNoCanoComCor},
           Caso{comAmbiente({"CLICOLOR_FORCE=1", "CI=true"}), ServicosNoCanoComCor},
           Caso{comAmbiente({"CLICOLOR_FORCE=1", "NO_COLOR=1"}), TabelaDeServicosDaAcme},
           Caso{comAmbiente({"CLICOLOR_FORCE=0"}), TabelaDeServicosDaAcme},
           Caso{noTerminal(40, {"CLICOLOR_FORCE=1", "TERM=dumb"}), ServicosEm40},
           // Standard error at a terminal says nothing of standard output.
           Caso{[] {
                  Rodada r;
                  r.erroEmTerminal = true;
                  r.colunas = 40;
                  return r;
                }(),
                TabelaDeServicosDaAcme},
           Caso{soSaida({}), ServicosEm40},
       }) {
    const auto ex = naAcme({"services"}, rodada);
    EXPECT_EQ(ex.saida, saida) << ::testing::PrintToString(rodada.ambiente) << " " << rodada.colunas
                               << " " << rodada.saidaEmTerminal;
    EXPECT_EQ(ex.erro, "");
    EXPECT_EQ(ex.codigo, 0);
  }
}

TEST_F(CoresELarguras, TabelaDePessoas) {
  const auto cano = naAcme({"users", "list"});
  EXPECT_EQ(cano.saida,
            "ID         NOME          E-MAIL                  USUÁRIO    REALM           ACESSO AO "
            "TARV\n"
            "usr-ana    Ana Souza     ana.souza@acme.example  ana.souza  habilitado      admin\n"
            "usr-bruno  Bruno Lima    bruno@acme.example      bruno      senha pendente  member (1 "
            "Space)\n"
            "usr-carla  Carla Mendes  carla@acme.example      carla.m    desabilitado    sem "
            "acesso\n"
            "usr-davi   —             —                       davi       não lido        sem "
            "acesso\n");
  EXPECT_EQ(naAcme({"users", "list"}, noTerminal(80)).saida,
            "ID         NOME          E-MAIL          USUÁRIO    REALM          ACESSO AO TA…\n"
            "usr-ana    Ana Souza     ana.souza@acm…  ana.souza  habilitado     admin\n"
            "usr-bruno  Bruno Lima    bruno@acme.ex…  bruno      senha penden…  member (1 Sp…\n"
            "usr-carla  Carla Mendes  carla@acme.ex…  carla.m    desabilitado   sem acesso\n"
            "usr-davi   —             —               davi       não lido       sem acesso\n");
  EXPECT_EQ(naAcme({"users", "list"}, noTerminal(40)).saida,
            "ID         NOME   E-M…  USU…  REA…  ACE…\n"
            "usr-ana    Ana…   ana…  ana…  hab…  adm…\n"
            "usr-bruno  Brun…  bru…  bru…  sen…  mem…\n"
            "usr-carla  Carl…  car…  car…  des…  sem…\n"
            "usr-davi   —      —     davi  não…  sem…\n");
}

TEST_F(CoresELarguras, EstadoDeUmaRelease) {
  const std::string cano = naAcme({"releases", "--get", "rel-api-3"}).saida;
  EXPECT_EQ(cano.substr(0, cano.find('\n') + 1), "rel-api-3  revisão 3  active\n");
  const std::string terminal = naAcme({"releases", "--get", "rel-api-3"}, noTerminal(40)).saida;
  EXPECT_EQ(terminal,
            "rel-api-3  revisão 3  \x1b[32mactive\x1b[0m\n" + cano.substr(cano.find('\n') + 1));
  EXPECT_EQ(naAcme({"releases", "api"}, noTerminal(40)).saida,
            "ID         REVIS…  ESTADO  ROLLB…  ATIV…\n"
            "rel-api-3  3       \x1b[32mactive\x1b[0m  não:…   2h a…\n"
            "rel-api-2  2       super…  elegí…  3d a…\n"
            "rel-api-1  1       super…  não:…   12d…\n");
}

// A state on a line of its own takes the colour of its code, on the stream it is written to.
TEST_F(CoresELarguras, EstadosEmLinhas) {
  struct Caso {
    std::vector<std::string> args;
    std::string estado;
    bool noErro;
  };
  for (const Caso& c :
       {Caso{{"services", "get", "api"}, "em execução", false},
        Caso{{"environments", "get", "env-loja-prod"}, "ativo", true},
        Caso{{"environments", "route", "env-loja-prod"}, "ativa — tráfego externo medido", true}}) {
    const auto cano = naAcme(c.args);
    std::string esperado = c.noErro ? cano.erro : cano.saida;
    const auto onde = esperado.find(" " + c.estado + "\n");
    ASSERT_NE(onde, std::string::npos) << esperado;
    esperado.replace(onde + 1, c.estado.size(), "\x1b[32m" + c.estado + "\x1b[0m");
    const auto terminal = naAcme(c.args, noTerminal(80));
    EXPECT_EQ(c.noErro ? terminal.erro : terminal.saida, esperado) << c.args[0];
    EXPECT_EQ(c.noErro ? terminal.saida : terminal.erro, c.noErro ? cano.saida : cano.erro);
    const auto semCor = naAcme(c.args, noTerminal(80, {"NO_COLOR=1"}));
    EXPECT_EQ(semCor.saida, cano.saida);
    EXPECT_EQ(semCor.erro, cano.erro);
  }
}

// The state a followed deploy ends in takes its tone too, on the error stream where it is told.
TEST_F(CoresELarguras, EstadoAoFimDaPublicacao) {
  const auto cano = naAcme({"deploy", "api"});
  ASSERT_EQ(cano.codigo, 0) << cano.erro;
  std::smatch estado;
  ASSERT_TRUE(std::regex_search(cano.erro, estado, std::regex("\nestado:    ([^\n]+)\n")))
      << cano.erro;
  Rodada soOErro;
  soOErro.erroEmTerminal = true;
  const auto terminal = naAcme({"deploy", "api"}, soOErro);
  EXPECT_EQ(terminal.codigo, 0) << terminal.erro;
  EXPECT_NE(terminal.erro.find("\nestado:    \x1b[32m" + estado[1].str() + "\x1b[0m\n"),
            std::string::npos)
      << terminal.erro;
}

TEST_F(CoresELarguras, JSONNuncaMuda) {
  for (const auto& args : {std::vector<std::string>{"services", "--json"},
                           {"services", "--json", "--jq", ".[0].status"}}) {
    const auto cano = naAcme(args);
    EXPECT_EQ(cano.codigo, 0);
    for (const Rodada& rodada :
         {noTerminal(40), noTerminal(80, {"CLICOLOR_FORCE=1"}), comAmbiente({"CLICOLOR_FORCE=1"})})
      EXPECT_EQ(naAcme(args, rodada).saida, cano.saida) << args.back();
  }
}

TEST_F(CoresELarguras, ErroEmCorSoNoTerminal) {
  const std::string semCor =
      "erro: nenhuma organização em escopo.\n"
      "      Rode `tarv orgs list` para ver as suas e `tarv orgs use <id>` para escolher.\n";
  const std::string comCor =
      "\x1b[31merro:\x1b[0m nenhuma organização em escopo.\n"
      "      \x1b[2mRode `tarv orgs list` para ver as suas e `tarv orgs use <id>` para "
      "escolher.\x1b[0m\n";
  Rodada soSaida = noTerminal(80);
  soSaida.erroEmTerminal = false;
  struct Caso {
    Rodada rodada;
    std::string erro;
  };
  for (const auto& [rodada, erro] :
       {Caso{{}, semCor}, Caso{noTerminal(40), comCor},
        Caso{noTerminal(80, {"NO_COLOR=1"}), semCor}, Caso{noTerminal(80, {"TERM=dumb"}), semCor},
        Caso{noTerminal(80, {"CI=1"}), semCor}, Caso{comAmbiente({"CLICOLOR_FORCE=1"}), comCor},
        Caso{soSaida, semCor}}) {
    const auto ex = tarvNaPlataforma({"services"}, rodada);
    EXPECT_EQ(ex.erro, erro) << ::testing::PrintToString(rodada.ambiente);
    EXPECT_EQ(ex.saida, "");
    EXPECT_EQ(ex.codigo, 1);
  }
}

}  // namespace
}  // namespace e2e
