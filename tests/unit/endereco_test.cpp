#include "tarv/http/endereco.h"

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
      // Only a ":" before the "@" starts a password; the one after it starts the port.
      {"http://ana@host:8080/x", "http://ana@host:8080/x"},
      {"http://ana:s@host:8080/x", "http://ana:***@host:8080/x"},
      {"https://ana:@h", "https://ana:@h"},
      {"https://h/p?u=ana:segredo@x", "https://h/p?u=ana:segredo@x"},
      {"https://h#ana:segredo@x", "https://h#ana:segredo@x"},
      {"ana:segredo@h", "ana:segredo@h"},
      {"", ""},
  };
  for (const auto& [endereco, mostrado] : casos) EXPECT_EQ(mascararSenha(endereco), mostrado);
}

TEST(Endereco, SemSenha) {
  const std::pair<const char*, const char*> casos[] = {
      {"https://ana:segredo@api.tarv.dev/api/v1", "https://ana@api.tarv.dev/api/v1"},
      {"https://ana:a@b@h/c@d", "https://ana@h/c@d"},
      {"https://:segredo@h", "https://@h"},
      {"https://ana@h/x:y@z", "https://ana@h/x:y@z"},
      {"https://h/p?u=ana:segredo@x", "https://h/p?u=ana:segredo@x"},
      {"ana:segredo@h", "ana:segredo@h"},
  };
  for (const auto& [endereco, sem] : casos) EXPECT_EQ(semSenha(endereco), sem);
}

TEST(Endereco, NormalizarBaseGaranteOPrefixoDaAPI) {
  const std::pair<const char*, const char*> casos[] = {
      {"https://api.x", "https://api.x/api/v1"},
      {"https://api.x/", "https://api.x/api/v1"},
      {"https://api.x/api/v1", "https://api.x/api/v1"},
      {"https://api.x/api/v1///", "https://api.x/api/v1"},
      {"https://api.x/api", "https://api.x/api/api/v1"},
      {"https://api.x/API/V1", "https://api.x/API/V1/api/v1"},
      {" https://api.x ", " https://api.x /api/v1"},
  };
  for (const auto& [entrada, esperado] : casos)
    EXPECT_EQ(NormalizarBase(entrada), esperado) << entrada;
}

TEST(Endereco, RaizDaAPI) {
  const std::pair<const char*, const char*> casos[] = {
      {"https://api.x/api/v1", "https://api.x"},
      {" https://api.x/api/v1/// \n", "https://api.x"},
      {"https://api.x/tarv/api/v1", "https://api.x/tarv"},
      {"https://api.x", "https://api.x"},
      {"https://api.x/api/v2", "https://api.x/api/v2"},
  };
  for (const auto& [base, raiz] : casos) {
    auto r = raizDaAPI(base);
    ASSERT_TRUE(r) << base;
    EXPECT_EQ(*r, raiz) << base;
  }
  for (const char* vazia : {"", " \t", "///", " / "})
    EXPECT_EQ(raizDaAPI(vazia).error().mensagem(), "tarv: endereço da API vazio") << vazia;
}

TEST(Endereco, SemBarrasFinais) {
  EXPECT_EQ(semBarrasFinais("https://h//"), "https://h");
  EXPECT_EQ(semBarrasFinais("https://h/a/"), "https://h/a");
  EXPECT_EQ(semBarrasFinais("/"), "");
  EXPECT_EQ(semBarrasFinais("a/ "), "a/ ");
}

TEST(Endereco, SegmentoEscapaUmSegmentoSo) {
  const std::pair<const char*, const char*> casos[] = {
      {"proj-123", "proj-123"},
      {"a/b", "a%2Fb"},
      {"com espaço", "com%20espa%C3%A7o"},
      {"q?x#y", "q%3Fx%23y"},
      {"$&+:=@._~", "$&+:=@._~"},
      {",;%", "%2C%3B%25"},
      {"..", ".."},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(segmento(entrada), esperado) << entrada;
}

TEST(Endereco, ConsultaEFormularioCodificados) {
  EXPECT_EQ(codificarConsulta({{"z", {"1"}}, {"a b", {"x y&z=ç", "~-_."}}, {"B", {""}}}),
            "B=&a+b=x+y%26z%3D%C3%A7&a+b=~-_.&z=1");
  EXPECT_EQ(codificarConsulta({}), "");
  EXPECT_EQ(valorDeConsulta("a b&c=d/é~"), "a+b%26c%3Dd%2F%C3%A9~");
  EXPECT_EQ(codificarFormulario({{"token", "a+b/c=="}, {"client_id", "tarv-cli"}}),
            "client_id=tarv-cli&token=a%2Bb%2Fc%3D%3D");
}

TEST(Endereco, EsquemaDoEndereco) {
  const struct {
    const char* endereco;
    const char* esquema;  // nullptr: the error below
    const char* erro;
  } casos[] = {
      {"https://h", "https", ""},
      {"HtTp://h", "http", ""},
      {"svn+ssh://h", "svn+ssh", ""},
      {"api.x", "", ""},
      {"api.x/a:b", "", ""},
      {"1http://h", nullptr, "o primeiro segmento do caminho não pode ter \":\""},
      {"h:8080", "h", ""},
      {"://h", nullptr, "falta o esquema do endereço"},
      {"https://h\t", nullptr, "caractere de controle no endereço"},
      {"https://h\x7f", nullptr, "caractere de controle no endereço"},
  };
  for (const auto& c : casos) {
    auto r = esquemaDoEndereco(c.endereco);
    if (c.esquema) {
      ASSERT_TRUE(r) << c.endereco << ": " << r.error().mensagem();
      EXPECT_EQ(*r, c.esquema) << c.endereco;
    } else {
      ASSERT_FALSE(r) << c.endereco;
      EXPECT_EQ(r.error().mensagem(), c.erro) << c.endereco;
    }
  }
}

TEST(Endereco, PartesDaBase) {
  const struct {
    const char* endereco;
    PartesDaBase partes;
  } casos[] = {
      {"https://api.x", {"https://api.x", "", ""}},
      {"https://api.x/", {"https://api.x", "/", ""}},
      {"http://ana:s%40@api.x:8080/a/../b?x=1&y",
       {"http://ana:s%40@api.x:8080", "/a/../b", "x=1&y"}},
      {"https://ana@api.x/api/v1", {"https://ana@api.x", "/api/v1", ""}},
      {"https://api.x?k=v", {"https://api.x", "", "k=v"}},
  };
  for (const auto& c : casos) {
    auto r = partesDaBase(c.endereco);
    ASSERT_TRUE(r) << c.endereco << ": " << r.error().mensagem();
    EXPECT_EQ(r->raiz, c.partes.raiz) << c.endereco;
    EXPECT_EQ(r->caminho, c.partes.caminho) << c.endereco;
    EXPECT_EQ(r->consulta, c.partes.consulta) << c.endereco;
  }
  EXPECT_FALSE(partesDaBase("https://api x"));
}

TEST(Endereco, HostEEnderecoHTTP) {
  const struct {
    const char* endereco;
    bool host, http;
  } casos[] = {
      {"https://api.x/api/v1", true, true},
      {"HTTP://127.0.0.1:8080", true, true},
      {"ftp://api.x", true, false},
      {"https://", false, false},
      // Without a scheme the parser sees no host.
      {"api.x", false, false},
      {"nada aqui", false, false},
      {"https://api.x/a b", false, false},
      {"https://api.x/\x7f", false, false},
      {"", false, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(temHost(c.endereco), c.host) << c.endereco;
    EXPECT_EQ(ehEnderecoHTTP(c.endereco), c.http) << c.endereco;
  }
}

// What a person typed: only what a URL cannot carry is escaped; delimiters and escapes already
// written stay, so the target says what was typed.
TEST(Endereco, EscaparDigitado) {
  const std::pair<std::string, std::string> casos[] = {
      {"projects/prj-1?limit=5&q=a+b", "projects/prj-1?limit=5&q=a+b"},
      {"a b", "a%20b"},
      {"a\tb\nc", "a%09b%0Ac"},
      {std::string("a\0b", 3), "a%00b"},
      {"\x1f\x20\x21", "%1F%20!"},
      {"\x7e\x7f", "~%7F"},
      {"é", "%C3%A9"},
      {"!$&'()*+,;=:@/?[]", "!$&'()*+,;=:@/?[]"},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"a#b", "a%23b"},
      // An escape already typed stays; a "%" that begins none is escaped itself.
      {"%41%2f%Fa", "%41%2f%Fa"},
      {"%", "%25"},
      {"%4", "%254"},
      {"%4g", "%254g"},
      {"%zz", "%25zz"},
      {"%%41", "%25%41"},
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& [entrada, esperado] : casos)
    EXPECT_EQ(escaparDigitado(entrada), esperado) << entrada;
}

TEST(Endereco, SegmentoDePonto) {
  const std::pair<const char*, std::optional<std::string>> casos[] = {
      {".", "."},
      {"..", ".."},
      {"/a/./b", "."},
      {"a/../b", ".."},
      {"a/..", ".."},
      {"./a", "."},
      {"%2e", "%2e"},
      {"a/%2E%2e/b", "%2E%2e"},
      {"a/.%2E", ".%2E"},
      {"...", std::nullopt},
      {"%2e%2e%2e", std::nullopt},
      {"..a/a..", std::nullopt},
      {"%2f/%2", std::nullopt},
      {"%2e%", std::nullopt},
      {"/a//b/", std::nullopt},
      {"a?x=../..", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [caminho, esperado] : casos)
    EXPECT_EQ(segmentoDePonto(caminho), esperado) << caminho;
}

// The origin and the target come from one reading, whatever the spelling of the scheme's
// slashes: what is checked is what is sent.
TEST(Endereco, LerEndereco) {
  const struct {
    const char* endereco;
    const char* origem;
    const char* alvo;
  } casos[] = {
      {"http://H:1/x", "http://h:1", "/x"},
      {"http:/H:1/x", "http://h:1", "/x"},
      {"http:///H:1/x", "http://h:1", "/x"},
      {"HTTP://ana:s@H:1/a/../b?q=1&r#frag", "http://h:1", "/a/../b?q=1&r"},
      {"http://H:1", "http://h:1", "/"},
      {"http://H:1?q", "http://h:1", "/?q"},
      {"https://h/%2e%2e/x%20y", "https://h:443", "/%2e%2e/x%20y"},
  };
  for (const auto& c : casos) {
    auto lido = lerEndereco(c.endereco);
    ASSERT_TRUE(lido) << c.endereco << ": " << lido.error().mensagem();
    EXPECT_EQ(lido->origem, c.origem) << c.endereco;
    EXPECT_EQ(lido->alvo, c.alvo) << c.endereco;
  }
  for (const char* ilegivel : {"http:////H:1/x", "http:H:1/x", "http://H:1/a b", "http://H:1\\x",
                               "localhost:8080/x", "/x"})
    EXPECT_FALSE(lerEndereco(ilegivel)) << ilegivel;
}

// Two addresses are on one origin when scheme, host and port agree, whatever their case,
// their user information or whether the default port is written.
TEST(Endereco, OrigemDoEndereco) {
  struct Caso {
    const char* endereco;
    const char* origem;
  };
  const Caso casos[] = {
      {"https://api.tarv.example/api/v1", "https://api.tarv.example:443"},
      {"HTTPS://API.Tarv.Example:443/x?y#z", "https://api.tarv.example:443"},
      {"https://ana:segredo@api.tarv.example", "https://api.tarv.example:443"},
      {"http://api.tarv.example", "http://api.tarv.example:80"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://api.tarv.example:8443/", "https://api.tarv.example:8443"},
  };
  for (const Caso& c : casos) {
    auto origem = origemDoEndereco(c.endereco);
    ASSERT_TRUE(origem.has_value()) << c.endereco;
    EXPECT_EQ(*origem, c.origem) << c.endereco;
  }
  EXPECT_FALSE(origemDoEndereco("/projects").has_value());
}

}  // namespace
}  // namespace tarv
