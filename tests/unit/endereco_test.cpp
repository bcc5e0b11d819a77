#include "tarv/endereco.h"

#include <gtest/gtest.h>

namespace tarv {
namespace {

TEST(Endereco, SenhaMascarada) {
  const std::pair<const char*, const char*> casos[] = {
      {"https://ana:segredo@api.tarv.dev/api/v1", "https://ana:***@api.tarv.dev/api/v1"},
      {"http://ana:s%40gr:edo@h:8080?x=1", "http://ana:***@h:8080?x=1"},
      // The last "@" before the path ends the user information.
      {"https://ana:a@b@h/c@d", "https://ana:***@h/c@d"},
      {"https://:segredo@h", "https://:***@h"},
      {"https://ana@h/x:y@z", "https://ana@h/x:y@z"},
      {"https://ana:@h", "https://ana:@h"},
      {"https://h/p?u=ana:segredo@x", "https://h/p?u=ana:segredo@x"},
      {"https://h#ana:segredo@x", "https://h#ana:segredo@x"},
      {"ana:segredo@h", "ana:segredo@h"},
      {"", ""},
  };
  for (const auto& [endereco, mostrado] : casos) EXPECT_EQ(mascararSenha(endereco), mostrado);
}

}  // namespace
}  // namespace tarv
