// A fixture that talks to the platform's API directly and reads its answers with the client's
// own records: a record that decodes and writes back to the very same bytes has exactly the
// shape the client expects.
#pragma once

#include <gtest/gtest.h>

#include "cenario.h"
#include "http_cru.h"
#include "tarv/json/leitura.h"
#include "tarv/registros/registro.h"

namespace e2e {

class ApiDireta : public Cenario {
 protected:
  // A call under /api/v1 with the fixed token and the organization `org` (when not empty).
  RespostaCrua api(const std::string& metodo, const std::string& caminho,
                   std::optional<std::string> corpo = std::nullopt,
                   std::vector<std::string> cabecalhos = {}, const std::string& org = "org-acme");
  // A call at the platform's root (sign-in, provider, admin).
  RespostaCrua raiz(const std::string& metodo, const std::string& caminho,
                    std::optional<std::string> corpo = std::nullopt,
                    std::vector<std::string> cabecalhos = {});

  // The answer as a T, after checking its status and that T writes it back unchanged.
  template <class T>
  T registro(const RespostaCrua& r, long status) {
    EXPECT_EQ(r.status, status) << r.corpo;
    EXPECT_EQ(r.erro, "");
    auto lido = tarv::decodificarJSON<T>(r.corpo);
    if (!lido) {
      ADD_FAILURE() << "não decodifica: " << lido.error().mensagem() << "\n" << r.corpo;
      return T{};
    }
    auto escrito = tarv::paraJSON(*lido, {.indentar = false, .escaparHTML = false});
    EXPECT_TRUE(escrito.has_value());
    if (escrito) {
      EXPECT_EQ(*escrito, r.corpo) << "chaves que o registro não conhece";
    }
    return std::move(*lido);
  }
};

}  // namespace e2e
