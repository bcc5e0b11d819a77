// What a run says of the requests it sends again: TARV_RETRIES, each pause's line and the
// attempts an error adds.
#include "cli/repeticoes.h"

#include <gtest/gtest.h>

namespace tarv::cli {
namespace {

using namespace std::chrono;

TEST(Repeticoes, TarvRetries) {
  EXPECT_EQ(repeticoesPedidas({}), 3);
  const struct {
    const char* valor;
    int repeticoes;  // -1: refused
  } casos[] = {{"", 3},    {"0", 0},   {"1", 1},    {"10", 10},  {"11", -1},
               {"-1", -1}, {"3 ", -1}, {"abc", -1}, {"007", -1}, {"1e1", -1}};
  for (const auto& c : casos) {
    auto r = repeticoesPedidas({{"TARV_RETRIES", c.valor}});
    if (c.repeticoes >= 0) {
      EXPECT_EQ(r, c.repeticoes) << c.valor;
      continue;
    }
    ASSERT_FALSE(r) << c.valor;
    EXPECT_EQ(
        r.error().mensagem(),
        std::string("TARV_RETRIES precisa de um número de 0 a 10, e não \"") + c.valor + "\"");
  }
}

TEST(Repeticoes, LinhaDeCadaPausa) {
  using tarv::Desfecho;
  const struct {
    tarv::AvisoDeRepeticao aviso;
    const char* linha;
  } casos[] = {
      {{Desfecho::Recusada, 503, false, 1234ms, 2, 4},
       "  … a API respondeu 503; tentando de novo em 1,2s (tentativa 2 de 4)\n"},
      {{Desfecho::Recusada, 429, false, 2000ms, 3, 4},
       "  … a API pediu uma pausa (429); tentando de novo em 2,0s (tentativa 3 de 4)\n"},
      {{Desfecho::NaoSaiu, 0, false, 49ms, 2, 11},
       "  … a conexão não abriu; tentando de novo em 0,0s (tentativa 2 de 11)\n"},
      {{Desfecho::Perdida, 0, false, 50ms, 4, 4},
       "  … a conexão caiu; tentando de novo em 0,1s (tentativa 4 de 4)\n"},
      {{Desfecho::Perdida, 0, true, 60000ms, 2, 4},
       "  … a API não respondeu a tempo; tentando de novo em 60,0s (tentativa 2 de 4)\n"},
  };
  for (const auto& c : casos) EXPECT_EQ(linhaDaRepeticao(c.aviso), c.linha);
}

TEST(Repeticoes, OQueUmErroAcrescenta) {
  EXPECT_EQ(textoDasTentativas({}), "");
  EXPECT_EQ(textoDasTentativas({2, {}, std::nullopt}), "\n      2 tentativas");
  EXPECT_EQ(textoDasTentativas({4, {"req_1", "req_\x1b[2J"}, std::nullopt}),
            "\n      4 tentativas; requisições: req_1, req_^[[2J");
  EXPECT_EQ(textoDasTentativas({1, {"req_1"}, seconds(120)}),
            "\n      a API pediu uma pausa de 2m0s antes de outra tentativa; tente de novo mais "
            "tarde");
}

}  // namespace
}  // namespace tarv::cli
