#include "cli/emitir_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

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

}  // namespace
}  // namespace tarv::cli
