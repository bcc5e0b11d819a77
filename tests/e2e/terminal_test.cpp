// Runs at a person's terminal: standard output and error on pseudo-terminals of a given width,
// read back byte for byte, beside the same runs piped.
#include "cenario.h"

namespace e2e {
namespace {

using Terminal = Cenario;

// What the child is given: two terminals of their own, as wide as asked, that change no byte.
TEST_F(Terminal, OChildVeDoisTerminaisDaLarguraPedida) {
  for (const unsigned short colunas : {40, 80}) {
    Pedido p;
    p.programa = "/bin/sh";
    p.args = {"-c",
              "stty size <&1; [ -t 1 ] && echo saída; [ -t 2 ] && echo erro >&2; [ -t 0 ] || "
              "printf 'a\\nb\\n'"};
    p.ambiente = {"PATH=/usr/bin:/bin"};
    p.saidaEmTerminal = p.erroEmTerminal = true;
    p.colunas = colunas;
    auto ex = executar(p);
    EXPECT_EQ(ex.saida, "24 " + std::to_string(colunas) + "\nsaída\na\nb\n") << colunas;
    EXPECT_EQ(ex.erro, "erro\n") << colunas;
    EXPECT_EQ(ex.codigo, 0);
  }
}

// Nothing tarv prints today depends on being at a terminal: the same bytes as piped.
TEST_F(Terminal, OMesmoQueNoCano) {
  using Args = std::vector<std::string>;
  for (const Args& args : {Args{"--help"}, Args{"deploy", "--help"}, Args{"projcts"},
                           Args{"projects", "create"}, Args{"version", "--json"}}) {
    const auto cano = tarv(args);
    for (const unsigned short colunas : {40, 80}) {
      const auto terminal = tarv(args, noTerminal(colunas));
      EXPECT_EQ(terminal.saida, cano.saida) << args[0] << " " << colunas;
      EXPECT_EQ(terminal.erro, cano.erro) << args[0] << " " << colunas;
      EXPECT_EQ(terminal.codigo, cano.codigo) << args[0] << " " << colunas;
    }
  }
}

}  // namespace
}  // namespace e2e
