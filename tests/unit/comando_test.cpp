#include "cli/comando.h"

#include <gtest/gtest.h>

namespace tarv::cli {
namespace {

TEST(FlagJSON, Recorte) {
  auto [resto, json] = recortarFlagJSON({"--json", "a", "--JSON", "--json", "--json=true", "-j"});
  EXPECT_TRUE(json);
  EXPECT_EQ(resto, (std::vector<std::string>{"a", "--JSON", "--json=true", "-j"}));
  auto [resto2, json2] = recortarFlagJSON({"a"});
  EXPECT_FALSE(json2);
  EXPECT_EQ(resto2, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace tarv::cli
