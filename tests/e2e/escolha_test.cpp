// A name left out at a person's terminal is chosen from a numbered list of the platform's, the
// equivalent command line is shown, and the command goes on as if it had been typed; piped, in
// CI, with TARV_NO_PROMPT or with --json/--jq, the usage error of before, byte for byte.
#include <regex>
#include <sstream>

#include "plataforma_observada.h"

namespace e2e {
namespace {

using Args = std::vector<std::string>;

const std::string kPergunta = "escolha o número: ";

// Dates past a month depend on the day the platform started.
std::string semDias(const std::string& s) {
  return std::regex_replace(s, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"), "<data>");
}

const std::string kServicos =
    "qual serviço?\n"
    "  1) api         svc-api · em execução · 12d atrás\n"
    "  2) worker      svc-worker · em execução · 12d atrás\n"
    "  3) site        svc-site · nunca publicado · 2d atrás\n"
    "  4) relatorios  svc-relatorios · em execução · <data>\n"
    "\n" +
    kPergunta;

const std::string kProjetos =
    "qual projeto?\n"
    "  1) loja    prj-loja · Loja virtual · active · 12d atrás\n"
    "  2) blog    prj-blog · active · <data>\n"
    "  3) legado  prj-legado · deletion_failed · <data>\n"
    "\n" +
    kPergunta;

class Escolha : public PlataformaObservada {
 protected:
  // Standard input and error on terminals (standard output piped), in org-acme, without colour
  // (the words are what these tests read).
  static Rodada aUmaPessoa(Rodada r = {}) {
    r.erroEmTerminal = true;
    if (r.entrada == ModoDeEntrada::Nula) r.entrada = ModoDeEntrada::Terminal;
    r.ambiente.insert(r.ambiente.begin(), {"TARV_ORGANIZATION=org-acme", "NO_COLOR=1"});
    return r;
  }

  // `texto` typed once the question shows.
  Execucao escolhendo(Args args, std::string texto) {
    Rodada r = comEntrada(ModoDeEntrada::Terminal, std::move(texto));
    r.digitarQuando = erroContem(kPergunta);
    return tarvNaPlataforma(std::move(args), aUmaPessoa(std::move(r)));
  }

  void semRequisicoes() { raiz("DELETE", "/_plataforma/requisicoes"); }

  Execucao digitado(Args args) {
    return tarvNaPlataforma(std::move(args), comAmbiente({"TARV_ORGANIZATION=org-acme"}));
  }

  // The service requests (lists and one service's) since the last `semRequisicoes`.
  std::size_t listasDeServicos() {
    std::size_t n = 0;
    for (const auto& q : requisicoes("GET")) n += q.corresponde("GET", "/api/v1/services");
    return n;
  }
};

// The chosen name runs the command as if typed: the same output and exit as the typed command,
// after the list and the line to type next time.
TEST_F(Escolha, ONumeroEscolhidoRodaOComandoDigitado) {
  struct Caso {
    Args args;
    std::string texto;
    std::string lista;
    std::string linha;
  };
  const std::vector<Caso> casos = {
      {{"status"}, "2\n", kProjetos, "tarv status blog"},
      {{"releases"}, "1\n", kServicos, "tarv releases api"},
      {{"artifacts"}, "worker\n", kServicos, "tarv artifacts worker"},
      // In any order the last name is the one read: it goes at the end.
      {{"security", "--findings", "--severity", "high"},
       "1\n",
       kServicos,
       "tarv security --findings --severity high api"},
      {{"logs", "--build"},
       "2\n",
       "qual publicação?\n"
       "  1) dep-api-3         api · no ar · 2h atrás\n"
       "  2) dep-relatorios-1  relatorios · falhou · 1d atrás\n"
       "  3) dep-api-2         api · no ar · 3d atrás\n"
       "  4) dep-worker-2      worker · no ar · 5d atrás\n"
       "  5) dep-api-1         api · no ar · <data>\n"
       "  6) dep-longa         worker · no ar · <data>\n"
       "\n" +
           kPergunta,
       "tarv logs --build dep-relatorios-1"},
      {{"orgs", "use"},
       "2\n",
       "qual organização?\n"
       "  1) org-acme    Acme Comércio · owner · <data>\n"
       "  2) org-boreal  Boreal Dados · developer · <data>\n"
       "\n" +
           kPergunta,
       "tarv orgs use org-boreal"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linha);
    auto ex = escolhendo(c.args, c.texto);
    Args palavras;
    for (std::stringstream ss(c.linha.substr(5)); !ss.eof();) ss >> palavras.emplace_back();
    auto esperado = digitado(palavras);
    EXPECT_EQ(semDias(ex.erro), c.lista + "  → " + c.linha + "\n" + esperado.erro);
    EXPECT_EQ(ex.saida, esperado.saida);
    EXPECT_EQ(ex.codigo, esperado.codigo);
    EXPECT_EQ(ex.codigo, 0);
  }
}

// A wrong answer asks again; an empty line too, without a verdict.
TEST_F(Escolha, RespostaErradaPerguntaDeNovo) {
  auto ex = escolhendo({"deploy"}, "9\n\nlojas\n0\n3\n");
  EXPECT_EQ(semDias(ex.erro).substr(0, kServicos.size()), kServicos);
  const std::string depois = ex.erro.substr(std::min(ex.erro.size(), ex.erro.rfind(kPergunta)));
  EXPECT_EQ(semIdentificadores(depois.substr(0, depois.find("publicação dep"))),
            kPergunta +
                "\"9\" não está na lista; digite um número de 1 a 4: "
                "digite um número de 1 a 4: "
                "\"lojas\" não está na lista; digite um número de 1 a 4: "
                "\"0\" não está na lista; digite um número de 1 a 4: "
                "  → tarv deploy site\n"
                "publicação enfileirada (operação op-N)\n");
  EXPECT_EQ(ex.codigo, 0) << ex.erro;
  const auto pedidos = requisicoes("POST");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_TRUE(pedidos[0].corresponde("POST", "/api/v1/services/site/deployments"))
      << pedidos[0].alvo;
}

// The end of the input and Ctrl-C end the run at the question; nothing is sent.
TEST_F(Escolha, FimDaEntradaOuInterrupcao) {
  auto fim = escolhendo({"deploy"}, "\x04");
  EXPECT_EQ(semDias(fim.erro), kServicos + "\nerro: nenhum serviço escolhido\n");
  EXPECT_EQ(fim.saida, "");
  EXPECT_EQ(fim.codigo, 1);

  auto ctrlC = tarvNaPlataforma(
      {"deploy"}, aUmaPessoa(interrompidaQuando(erroContem(kPergunta),
                                                comEntrada(ModoDeEntrada::Terminal, ""))));
  EXPECT_EQ(semDias(ctrlC.erro), kServicos + "\ninterrompido\n");
  EXPECT_EQ(ctrlC.codigo, 130);
  EXPECT_TRUE(requisicoes("POST").empty());
}

// A fresh completion cache answers the list: the platform is asked once for two choices.
TEST_F(Escolha, CacheDaCompletacaoDaALista) {
  ASSERT_EQ(escolhendo({"releases"}, "1\n").codigo, 0);
  semRequisicoes();
  auto ex = escolhendo({"artifacts"}, "1\n");
  EXPECT_EQ(semDias(ex.erro).substr(0, kServicos.size()), kServicos);
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_EQ(listasDeServicos(), 0u);
}

// Nothing to choose from: the usage error, as without a terminal.
TEST_F(Escolha, ListaVaziaDaOErroDeUso) {
  responderCom("GET", "/api/v1/services", 200, R"({"items":[]})");
  auto ex = escolhendo({"deploy"}, "1\n");
  auto hoje = digitado({"deploy"});
  EXPECT_EQ(ex.erro, hoje.erro);
  EXPECT_EQ(ex.saida, hoje.saida);
  EXPECT_EQ(ex.codigo, 2);
}

// Where nobody can answer, each command's usage error of before, byte for byte, and no request.
TEST_F(Escolha, SemPessoaOErroDeUsoDeHoje) {
  const std::vector<Args> comandos = {{"deploy"},   {"logs"},     {"orgs", "use"}, {"status"},
                                      {"security"}, {"releases"}, {"artifacts"}};
  struct Variante {
    std::string nome;
    Args extras;
    Rodada rodada;
  };
  Rodada entradaEmCano = comEntrada(ModoDeEntrada::Texto, "1\n");
  entradaEmCano.erroEmTerminal = true;
  Rodada erroEmCano = comEntrada(ModoDeEntrada::Terminal, "1\n");
  erroEmCano.ambiente = {"TARV_ORGANIZATION=org-acme"};
  const std::vector<Variante> variantes = {
      {"CI", {}, aUmaPessoa(comAmbiente({"CI=true"}))},
      {"TARV_NO_PROMPT", {}, aUmaPessoa(comAmbiente({"TARV_NO_PROMPT=1"}))},
      {"--json", {"--json"}, aUmaPessoa()},
      {"--jq", {"--jq", ".[0]"}, aUmaPessoa()},
      {"entrada num cano", {}, aUmaPessoa(entradaEmCano)},
      {"stderr num cano", {}, erroEmCano},
  };
  for (const Args& comando : comandos) {
    for (const Variante& v : variantes) {
      SCOPED_TRACE(comando[0] + " · " + v.nome);
      Args args = comando;
      args.insert(args.end(), v.extras.begin(), v.extras.end());
      const auto cano = digitado(args);
      semRequisicoes();
      const auto ex = tarvNaPlataforma(args, v.rodada);
      EXPECT_EQ(cano.codigo, 2);
      EXPECT_EQ(ex.erro, cano.erro);
      EXPECT_EQ(ex.saida, cano.saida);
      EXPECT_EQ(ex.codigo, cano.codigo);
      EXPECT_TRUE(requisicoes().empty());
    }
  }
}

// At 40 columns a long line of the list is cut, never wrapped.
TEST_F(Escolha, ListaCabeNaLargura) {
  Rodada r = comEntrada(ModoDeEntrada::Terminal, "1\n");
  r.digitarQuando = erroContem(kPergunta);
  r.colunas = 40;
  auto ex = tarvNaPlataforma({"status"}, aUmaPessoa(std::move(r)));
  // The day a date is cut at depends on when the platform started.
  const std::string lista = ex.erro.substr(0, ex.erro.find("\n\n"));
  EXPECT_EQ(std::regex_replace(lista, std::regex("[0-9]{4}-[0-9]…"), "AAAA-M…"),
            "qual projeto?\n"
            "  1) loja    prj-loja · Loja virtual · …\n"
            "  2) blog    prj-blog · active · AAAA-M…\n"
            "  3) legado  prj-legado · deletion_fail…");
  EXPECT_EQ(ex.codigo, 0);
}

}  // namespace
}  // namespace e2e
