#include "tarv/cofres/cifra.h"

#include <gtest/gtest.h>

#include "tarv/cofres/base64.h"

namespace tarv {
namespace {

TEST(Base64Test, IdaEVolta) {
  struct Caso {
    std::string bytes, texto;
  };
  // The lengths cover two, one and no padding signs. The last case needs its explicit length
  // because it holds a zero byte, and its slashes show the standard alphabet: ff fe 00 becomes
  // "//4A".
  const Caso casos[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(CodificarBase64(c.bytes), c.texto);
    auto volta = DecodificarBase64(c.texto);
    ASSERT_TRUE(volta) << c.texto;
    EXPECT_EQ(*volta, c.bytes);
  }
}

TEST(Base64Test, TextoInvalido) {
  // Decoding is strict: missing or misplaced padding, whitespace and the URL alphabet's "-" are
  // all refused.
  for (std::string_view texto : {"Zg=", "Zg", "Z===", "Zm9v\n", " Zm9v", "Zm-v", "Z=9v", "Zg=a"})
    EXPECT_FALSE(DecodificarBase64(texto)) << texto;
}

class CifraTest : public ::testing::Test {
 protected:
  std::string chave_ = *BytesAleatorios(kBytesDaChave);
};

TEST_F(CifraTest, ConteudoEhNonceCifradoEtiquetaEmBase64ComNovaLinha) {
  const std::string texto = R"({"client_id":"tarv-cli","access_token":"a"})";
  auto conteudo = Cifrar(chave_, texto);
  ASSERT_TRUE(conteudo) << conteudo.error().mensagem();
  ASSERT_EQ(conteudo->back(), '\n');
  // The final newline is cut off first because DecodificarBase64 refuses it.
  auto selado = DecodificarBase64(std::string_view(*conteudo).substr(0, conteudo->size() - 1));
  ASSERT_TRUE(selado);
  EXPECT_EQ(selado->size(), kBytesDoNonce + texto.size() + kBytesDaEtiqueta);
  EXPECT_EQ(selado->find("access_token"), std::string::npos);

  auto aberto = Decifrar(chave_, *conteudo);
  ASSERT_TRUE(aberto) << aberto.error().mensagem();
  EXPECT_EQ(*aberto, texto);
}

TEST_F(CifraTest, CadaCifragemTemNonceNovo) {
  auto a = Cifrar(chave_, "mesmo texto");
  auto b = Cifrar(chave_, "mesmo texto");
  ASSERT_TRUE(a && b);
  // Sixteen Base64 characters carry the first 12 bytes, which is where the nonce lies. A repeated
  // nonce under the same key would make these equal.
  EXPECT_NE(a->substr(0, 16), b->substr(0, 16));
  EXPECT_EQ(*Decifrar(chave_, *b), "mesmo texto");
}

TEST_F(CifraTest, ChaveDeOutroTamanho) {
  for (std::size_t n : {0, 16, 31, 33}) {
    const std::string chave(n, 'k');
    auto c = Cifrar(chave, "x");
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().mensagem(), "tarv: a chave do cofre precisa de 32 bytes");
  }
  auto conteudo = Cifrar(chave_, "x");
  auto d = Decifrar(std::string(16, 'k'), *conteudo);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().mensagem(), "tarv: a chave do cofre precisa de 32 bytes");
}

TEST_F(CifraTest, ConteudoQueNaoAbre) {
  const std::string conteudo = *Cifrar(chave_, "segredo");
  std::string selado = *DecodificarBase64(conteudo.substr(0, conteudo.size() - 1));
  std::string adulterado = selado;
  // Flips one bit in the first byte after the nonce, which is ciphertext.
  adulterado[kBytesDoNonce] ^= 1;
  // Keeps three of the seven ciphertext bytes and none of the tag.
  std::string semEtiqueta = selado.substr(0, kBytesDoNonce + 3);

  struct Caso {
    std::string nome, chave, conteudo, mensagem;
  };
  // The re-encoded texts have no final newline and still reach the later checks, so Decifrar does
  // not require it. Plain JSON stops earlier, at the Base64 step.
  const Caso casos[] = {
      {"outra chave", *BytesAleatorios(kBytesDaChave), conteudo,
       "tarv: o conteúdo cifrado não confere com a chave"},
      {"adulterado", chave_, CodificarBase64(adulterado),
       "tarv: o conteúdo cifrado não confere com a chave"},
      {"sem etiqueta", chave_, CodificarBase64(semEtiqueta),
       "tarv: o conteúdo cifrado não confere com a chave"},
      {"curto", chave_, CodificarBase64(std::string(11, 'n')),
       "tarv: conteúdo cifrado curto demais"},
      {"não é Base64", chave_, "{\"client_id\":\"x\"}\n", "tarv: texto Base64 inválido"},
  };
  for (const auto& c : casos) {
    auto d = Decifrar(c.chave, c.conteudo);
    ASSERT_FALSE(d) << c.nome;
    EXPECT_EQ(d.error().mensagem(), c.mensagem) << c.nome;
  }
}

}  // namespace
}  // namespace tarv
