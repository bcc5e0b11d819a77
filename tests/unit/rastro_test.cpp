#include "tarv/http/rastro.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "tarv/descritor.h"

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
      {"secret, e só o nome inteiro", "application/json",
       R"({"secret":"s","Secret":1,"secrets":"v","secreto":"v"})",
       R"({"secret":"***","Secret":"***","secrets":"v","secreto":"v"})"},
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

// What a trace wrote into a pipe, times taken out.
class NoCano {
 public:
  NoCano() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(pipe(fds), 0);
    leitura_ = tarv::Descritor(fds[0]);
    escrita_ = tarv::Descritor(fds[1]);
  }
  int escrita() const { return escrita_.fd(); }
  std::string lido() {
    std::string r;
    char b[4096];
    for (ssize_t n; (n = read(leitura_.fd(), b, sizeof b)) > 0;) {
      r.append(b, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof b) break;
    }
    r = std::regex_replace(r, std::regex(R"( em [0-9.]+(ns|µs|ms|s)\n)"), " em T\n");
    return std::regex_replace(r, std::regex(R"(\(após [0-9.]+(ns|µs|ms|s)\))"), "(após T)");
  }

 private:
  tarv::Descritor leitura_, escrita_;
};

TEST(Rastro, FluxoLinhaALinhaComoChega) {
  NoCano cano;
  std::size_t total = 0;
  {
    Rastro r(cano.escrita());
    r.resposta(200, {{"Content-Type", "text/event-stream"}}, "");
    // The chunk stops inside the word data, so da must be held until the next one brings the rest.
    // The \r before the first \n is dropped from the output.
    const std::string primeiro = ": oi\r\nid: 1\nda";
    r.corpo(primeiro.data(), primeiro.size());
    // Nothing of a line shows before it ends.
    EXPECT_EQ(cano.lido(),
              "tarv-debug: < 200 em T\ntarv-debug: < Content-Type: text/event-stream\n"
              "tarv-debug: <\ntarv-debug: < : oi\ntarv-debug: < id: 1\n");
    // Completes the held line, then brings an empty line, which prints nothing, and a line of 5000
    // bytes, which is cut at 4096. The escape byte must come out as the two characters ^[, so a
    // terminal does not act on it.
    const std::string resto =
        "ta: {\"token\":\"t\",\"m\":\"\x1b[2J\"}\n\n" + std::string(5000, 'x') + "\nevent: fim\n";
    r.corpo(resto.data(), resto.size());
    total = primeiro.size() + resto.size();
  }
  EXPECT_EQ(cano.lido(),
            "tarv-debug: < data: {\"token\":\"***\",\"m\":\"^[[2J\"}\n"
            "tarv-debug: < " +
                std::string(4096, 'x') +
                "\n"
                "tarv-debug: < … linha cortada em 4096 bytes\n"
                "tarv-debug: < event: fim\n"
                "tarv-debug: < fim do corpo: " +
                std::to_string(total) + " bytes em T\n");
}

// Where a redirect led is an address like the request's: password and credentials in its
// query hidden.
TEST(Rastro, DestinoDoRedirecionamentoSemCredenciais) {
  NoCano cano;
  {
    Rastro r(cano.escrita());
    r.resposta(204, {}, "https://ana:senha@h/y?access_token=t1&q=a&token=t2#f");
  }
  EXPECT_EQ(
      cano.lido(),
      "tarv-debug: < 204 em T\n"
      "tarv-debug: < (redirecionado para https://ana:***@h/y?access_token=***&q=a&token=***#f)\n"
      "tarv-debug: < fim do corpo: 0 bytes em T\n");
}

TEST(Rastro, CorpoCortadoEFalha) {
  NoCano cano;
  {
    Rastro r(cano.escrita());
    r.pedido(
        {"POST", "http://h/x", {{"Content-Type", "application/json"}}, "{\"password\":\"p\"}"});
    r.resposta(500, {{"Content-Type", "application/json"}}, "http://h/y");
    // 6 bytes of opening, 5000 of y and 2 of closing make 5008. The 4096 shown include the
    // opening, hence the 4096 - 6 letters expected below.
    const std::string corpo = "{\"a\":\"" + std::string(5000, 'y') + "\"}";
    r.corpo(corpo.data(), corpo.size());
    r.fim();
    // fim has already written the closing line, so neither falhou nor the destructor writes it
    // again.
    r.falhou(Erro::novo("caiu"));
  }
  EXPECT_EQ(cano.lido(),
            "tarv-debug: > POST http://h/x\n"
            "tarv-debug: > Content-Type: application/json\n"
            "tarv-debug: >\n"
            "tarv-debug: > {\"password\":\"***\"}\n"
            "tarv-debug: < 500 em T\n"
            "tarv-debug: < (redirecionado para http://h/y)\n"
            "tarv-debug: < Content-Type: application/json\n"
            "tarv-debug: <\n"
            "tarv-debug: < {\"a\":\"" +
                std::string(4096 - 6, 'y') +
                "\n"
                "tarv-debug: < … corpo cortado: 4096 de 5008 bytes\n"
                "tarv-debug: < fim do corpo: 5008 bytes em T\n"
                "tarv-debug: ! caiu (após T)\n");
}

}  // namespace
}  // namespace tarv
