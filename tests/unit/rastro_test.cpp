#include "tarv/rastro.h"

#include <gtest/gtest.h>

namespace tarv {
namespace {

TEST(Rastro, OcultaCredenciaisNoCorpo) {
  const struct {
    const char* nome;
    std::string tipo;
    std::string corpo;
    std::string esperado;
  } casos[] = {
      {"resposta de token", "application/json",
       R"({"access_token":"a.b.c","refresh_token":"r1","expires_in":3600,"token_type":"Bearer"})",
       R"({"access_token":"***","refresh_token":"***","expires_in":3600,"token_type":"Bearer"})"},
      {"em qualquer profundidade, de qualquer tipo", "application/json; charset=utf-8",
       R"({"source":{"credential":{"kind":"pat","value":"ghp_x"},"repo":"a/b"},"n":[{"password":12}]})",
       R"({"source":{"credential":"***","repo":"a/b"},"n":[{"password":"***"}]})"},
      {"espaços, escapes e nome sem caixa fixa", "application/json",
       R"({ "Access_Token" : "x\"y" , "to\u006ben": null, "ok": "token"})",
       R"({ "Access_Token" : "***" , "to\u006ben": "***", "ok": "token"})"},
      {"o nome só vale como chave", "application/json", R"(["token","password"])",
       R"(["token","password"])"},
      {"cortado no meio do valor", "application/json", R"({"id_token":"eyJhbGciOi)",
       R"({"id_token":"***")"},
      {"cortado logo depois dos dois-pontos", "application/json", R"({"device_code":)",
       R"({"device_code":***)"},
      {"sem tipo, mas JSON", "", R"( {"client_secret":"s"})", R"( {"client_secret":"***"})"},
      {"formulário", "application/x-www-form-urlencoded",
       "grant_type=refresh_token&refresh_token=r%2F1&client_id=tarv",
       "grant_type=refresh_token&refresh_token=***&client_id=tarv"},
      {"formulário com a chave codificada", "application/x-www-form-urlencoded",
       "to%6Ben=abc&token_type_hint=refresh_token&x&=v",
       "to%6Ben=***&token_type_hint=refresh_token&x&=v"},
      {"texto que não é JSON nem formulário passa igual", "text/html", "<p>token=abc</p>",
       "<p>token=abc</p>"},
  };
  for (const auto& c : casos) EXPECT_EQ(ocultarNoCorpo(c.tipo, c.corpo), c.esperado) << c.nome;
}

TEST(Rastro, OcultaCredenciaisNoEnderecoENosCabecalhos) {
  EXPECT_EQ(ocultarNoEndereco("https://ana:segredo@h/x?token=t&q=a+b#frag"),
            "https://ana:***@h/x?token=***&q=a+b#frag");
  EXPECT_EQ(ocultarNoEndereco("http://h/api/v1/projects"), "http://h/api/v1/projects");
  for (const char* nome :
       {"Authorization", "authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"})
    EXPECT_EQ(ocultarNoCabecalho(nome, "Bearer tok"), "***") << nome;
  EXPECT_EQ(ocultarNoCabecalho("X-Tarv-Organization", "org-acme"), "org-acme");
}

}  // namespace
}  // namespace tarv
