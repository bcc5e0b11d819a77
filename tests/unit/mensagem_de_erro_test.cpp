#include "cli/mensagem_de_erro.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tarv/http/erros_api.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace tarv::cli {
namespace {

// Sets just the code and the title; the tests fill in further members where a case needs them.
Error problema(std::string codigo, std::string titulo) {
  Error e;
  e.Code = std::move(codigo);
  e.Title = std::move(titulo);
  return e;
}

TEST(MensagemDeErro, ErrosDeSessaoPelaCadeia) {
  // Two wrappings put prefixes around the session error. Neither prefix appears in the expected
  // text, so the error is recognised through the chain and not by its message.
  const Erro renovacao = Erro::embrulhar(Erro::embrulhar(ErrSessaoInvalida, "renovar: "),
                                         "tarv: credencial indisponível: ");
  EXPECT_EQ(mensagemDeErro(renovacao),
            "a sua sessão não vale mais — ela expirou ou foi encerrada.\n"
            "      Rode `tarv auth login` para entrar de novo.");
  EXPECT_EQ(mensagemDeErro(Erro::embrulhar(ErrNenhumaSessao, "tarv: credencial indisponível: ")),
            "nenhuma credencial configurada.\n"
            "      Rode `tarv auth login`, ou defina TARV_TOKEN.");
  // The session advice wins over an API record in the same chain.
  EXPECT_EQ(mensagemDeErro(erroDaAPI(problema("X", "Y"), ErrNenhumaSessao)).rfind("nenhuma", 0),
            0u);
}

TEST(MensagemDeErro, OutrosErrosComSuaPropriaMensagem) {
  EXPECT_EQ(mensagemDeErro(Erro::novo("GET \"https://x\": Could not resolve host: x")),
            "GET \"https://x\": Could not resolve host: x");
  // A cause may quote what a server sent, such as the start of a page that was not JSON.
  EXPECT_EQ(mensagemDeErro(Erro::novo("resposta 502 sem JSON: <h1>\x1b[2Jerro</h1>\r")),
            "resposta 502 sem JSON: <h1>^[[2Jerro</h1>^M");
}

TEST(MensagemDeErro, LayoutDoErroDaAPI) {
  struct Caso {
    const char* nome;
    Error erro;
    std::string texto;
  };
  Error soTitulo = problema("NAO_ACHEI", "Projeto não encontrado");
  soTitulo.Detail = "";
  soTitulo.Action = "";
  soTitulo.Retryable = false;

  Error comDetalhe = problema("HTTP_502", "A API respondeu 502");
  comDetalhe.Detail = "Bad gateway";
  comDetalhe.Retryable = true;
  comDetalhe.RequestID = "req-1";

  Error completo = problema("VALIDACAO", "Dados inválidos");
  completo.Detail = "Três campos.";
  completo.Fields = {{"name", "obrigatório"}, {"slug", "curto"}, {"region", "desconhecida"}};
  completo.Action = "Corrija e tente de novo.";
  completo.Retryable = true;
  completo.RequestID = "req-2";

  // An empty title still takes up its line, so the expected text starts with a newline.
  Error semTitulo = problema("C", "");

  // DEL becomes ^?, the two-byte form of U+009B becomes ^[[ and the invalid byte 0xff becomes
  // U+FFFD. The literal is split before 2J because the hex escape would otherwise take the 2 as a
  // digit.
  Error hostil = problema("X\x1b[31m", "T\x1b]8;;https://mal.example\x07");
  hostil.Detail = "d\rD\bx";
  hostil.Fields = {{"n\x7f",
                    "m\xc2\x9b"
                    "2J"}};
  hostil.Action = "a\x1b]52;c;eA==\x07";
  hostil.RequestID = "req-\x1b[2J\xff";

  // Empty parts take no line, apart from the title. A blank line goes before the action when there
  // is one; without it, the retry hint follows the detail directly. The request id joins the code
  // line only when it is set.
  const Caso casos[] = {
      {"só título", soTitulo, "Projeto não encontrado\n\n      código: NAO_ACHEI"},
      {"detalhe e repetir", comDetalhe,
       "A API respondeu 502\n"
       "      Bad gateway\n"
       "      (repetir a mesma chamada pode dar certo)\n"
       "\n"
       "      código: HTTP_502 · requisição: req-1"},
      {"completo", completo,
       "Dados inválidos\n"
       "      Três campos.\n"
       "      · name: obrigatório\n"
       "      · slug: curto\n"
       "      · region: desconhecida\n"
       "\n"
       "      Corrija e tente de novo.\n"
       "      (repetir a mesma chamada pode dar certo)\n"
       "\n"
       "      código: VALIDACAO · requisição: req-2"},
      {"título vazio", semTitulo, "\n\n      código: C"},
      {"tudo vindo de fora, mostrado sem obedecer", hostil,
       "T^[]8;;https://mal.example^G\n"
       "      d^MD^Hx\n"
       "      · n^?: m^[[2J\n"
       "\n"
       "      a^[]52;c;eA==^G\n"
       "\n"
       "      código: X^[[31m · requisição: req-^[[2J\uFFFD"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(mensagemDeErro(erroDaAPI(c.erro)), c.texto) << c.nome;
    // Wrapped, the first record in the chain is what is shown.
    EXPECT_EQ(mensagemDeErro(Erro::embrulhar(erroDaAPI(c.erro), "fora: ")), c.texto) << c.nome;
  }
}

// At a person's terminal the prefixes take colour and the next step is dim; elsewhere, the
// same bytes as without the run.
TEST(MensagemDeErro, CorSoParaUmaPessoa) {
  const Erro sessao = Erro::embrulhar(ErrSessaoInvalida, "renovar: ");
  const Erro outro = Erro::fixo("tarv: Rode `x` não é dica aqui");
  for (const bool terminal : {true, false}) {
    std::ostringstream o;
    Execucao run;
    run.SaidaDeErro = &o;
    run.Terminal = {.Saida = false, .Erro = terminal, .Colunas = 80};
    escreverErro(run, sessao);
    escreverErro(run, outro);
    escreverAtencao(run, "cuidado\n         segunda");
    EXPECT_EQ(o.str(), terminal
                           ? "\x1b[31merro:\x1b[0m a sua sessão não vale mais — ela expirou ou foi "
                             "encerrada.\n"
                             "      \x1b[2mRode `tarv auth login` para entrar de novo.\x1b[0m\n"
                             "\x1b[31merro:\x1b[0m tarv: Rode `x` não é dica aqui\n"
                             "\x1b[33matenção:\x1b[0m cuidado\n         segunda\n"
                           : "erro: a sua sessão não vale mais — ela expirou ou foi encerrada.\n"
                             "      Rode `tarv auth login` para entrar de novo.\n"
                             "erro: tarv: Rode `x` não é dica aqui\n"
                             "atenção: cuidado\n         segunda\n");
  }
}

}  // namespace
}  // namespace tarv::cli
