#include "cli/emitir_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace tarv::cli {
namespace {

TEST(EmitirJSON, ObjetoAdHocSemEscaparHTMLComNovaLinha) {
  std::ostringstream out;
  ObjetoJSON o{{"organization", "org_<1>"}, {"organization_name", "A & B"}};
  ASSERT_TRUE(emitirJSON(out, o).has_value());
  EXPECT_EQ(out.str(),
            "{\n  \"organization\": \"org_<1>\",\n  \"organization_name\": \"A & B\"\n}\n");
}

TEST(EmitirJSON, ListaAusenteSaiNull) {
  std::ostringstream out;
  ASSERT_TRUE(emitirJSON(out, ListaOuNulo<std::string>{}).has_value());
  EXPECT_EQ(out.str(), "null\n");
}

TEST(EmitirJSON, FalhaDeCodificacaoNaoEscreveNada) {
  std::ostringstream out;
  auto r = emitirJSON(out, std::vector<double>{1, std::nan("")});
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(out.str(), "");
}

TEST(EmitirJSON, FalhaDaSaidaViraErro) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  EXPECT_FALSE(emitirJSON(out, std::string("x")).has_value());
}

TEST(EventoEmUmaLinha, JSONComoVeioOutraCoisaComoTexto) {
  const struct {
    const char* nome;
    std::string dados;
    std::string linha;
  } casos[] = {
      {"objeto, como veio", R"({"message": "a\u001b[2J"})",
       R"({"message": "a\u001b[2J"})"
       "\n"},
      {"escalar", "42", "42\n"},
      {"quebras entre os tokens viram espaço", "{\"a\":\r\n[1,\n2]}", "{\"a\":  [1, 2]}\n"},
      {"texto cru", "pronto \x1b[2J", "\"pronto \\u001b[2J\"\n"},
      {"JSON pela metade", "{\"a\":", "\"{\\\"a\\\":\"\n"},
      {"dois valores", "1 2", "\"1 2\"\n"},
      {"vazio", "", "\"\"\n"},
      {"UTF-8 inválido num texto JSON", "\"caf\xe9\"", "\"\\\"caf\\ufffd\\\"\"\n"},
      {"quebra de linha num texto cru", "a\nb", "\"a\\nb\"\n"},
      {"U+FFFD e U+10FFFF escritos num texto JSON", "\"\xef\xbf\xbd\xf4\x8f\xbf\xbf\"",
       "\"\xef\xbf\xbd\xf4\x8f\xbf\xbf\"\n"},
  };
  for (const auto& c : casos) EXPECT_EQ(eventoEmUmaLinha(c.dados), c.linha) << c.nome;
}

}  // namespace
}  // namespace tarv::cli
