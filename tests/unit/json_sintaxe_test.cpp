#include "tarv/json/sintaxe.h"

#include <gtest/gtest.h>

#include <string>

namespace tarv::json {
namespace {

// A string token whose bytes are plain but for `especial` at `i`, in strings as long as three
// words, so the byte falls at every place of a word and on each side of a word's edge.
TEST(FimDoTexto, ByteEspecialEmCadaPosicaoDaPalavra) {
  enum class Efeito { Fecha, Passa, Recusa };
  struct CasoDeByte {
    std::string_view nome;
    std::string_view especial;
    Efeito efeito;
  };
  const CasoDeByte casos[] = {
      {"aspas", "\"", Efeito::Fecha},
      {"escape", "\\n", Efeito::Passa},
      {"escape de aspas", "\\\"", Efeito::Passa},
      {"escape de barra", "\\\\", Efeito::Passa},
      {"controle", "\x1F", Efeito::Recusa},
      {"nulo", std::string_view("\0", 1), Efeito::Recusa},
      {"espaço", " ", Efeito::Passa},
      {"DEL", "\x7F", Efeito::Passa},
      {"UTF-8", "\xC3\xA9", Efeito::Passa},
      {"byte alto", "\xFF", Efeito::Passa},
  };
  for (const auto& c : casos) {
    for (std::size_t n = 0; n <= 24; ++n) {
      for (std::size_t i = 0; i <= n; ++i) {
        // The x after the closing quote keeps the end of the token apart from the end of the
        // input.
        const std::string texto =
            "\"" + std::string(i, 'a') + std::string(c.especial) + std::string(n - i, 'b') + "\"x";
        // Counts the opening quote: with i = 3 the special byte is at offset 4. Positions here
        // start at zero.
        const std::size_t onde = 1 + i;
        const std::string contexto =
            std::string(c.nome) + " em " + std::to_string(i) + " de " + std::to_string(n);
        ErroDeSintaxe erro;
        const std::size_t fim = detalhe::fimDoTexto(texto, 0, erro);
        switch (c.efeito) {
          case Efeito::Fecha:
            // A bare quote closes the token early, so for i = 3 the end is 5 and the bytes after
            // it are not looked at.
            EXPECT_EQ(fim, onde + 1) << contexto;
            break;
          case Efeito::Passa:
            // The scan must go on to the last quote, whose end is the offset of the x. An escaped
            // quote therefore does not close the token.
            EXPECT_EQ(fim, texto.size() - 1) << contexto;
            break;
          case Efeito::Recusa:
            EXPECT_EQ(fim, std::string_view::npos) << contexto;
            EXPECT_EQ(erro.posicao, onde) << contexto;
            EXPECT_EQ(erro.motivo, "caractere de controle dentro de um texto") << contexto;
            break;
        }
      }
    }
  }
}

TEST(FimDoTexto, SemAspasQueFechem) {
  // Seventeen plain bytes are two eight-byte words and one more, so the input runs out within a
  // word and at its edges.
  for (std::size_t n = 0; n <= 17; ++n) {
    const std::string texto = "\"" + std::string(n, 'a');
    ErroDeSintaxe erro;
    EXPECT_EQ(detalhe::fimDoTexto(texto, 0, erro), std::string_view::npos) << n;
    EXPECT_EQ(erro.posicao, texto.size()) << n;
    EXPECT_EQ(erro.motivo, "fim inesperado do JSON") << n;
  }
}

}  // namespace
}  // namespace tarv::json
