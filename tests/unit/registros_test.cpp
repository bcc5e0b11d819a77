#include <gtest/gtest.h>

#include "tarv/json_leitura.h"
#include "tarv/problema.h"
#include "tarv/registro.h"

namespace tarv {
namespace {

OpcoesDeEscrita comoEmitir() {
  return {.indentar = true, .escaparHTML = false, .novaLinhaFinal = true};
}

// Decodes `entrada` as T and writes it back the way --json output does.
template <class T>
std::string reescrito(std::string_view entrada) {
  auto r = decodificarJSON<T>(entrada);
  if (!r) return "ERRO: " + r.error().mensagem();
  return paraJSON(*r, comoEmitir()).value();
}

TEST(Problem, CompletoVoltaIgual) {
  const std::string completo = R"({
  "code": "USUARIO_EXISTE",
  "title": "Já existe <alguém> & outro",
  "detail": "d",
  "action": "a",
  "operation_id": "op1",
  "request_id": "r1",
  "retryable": false,
  "help": "h",
  "existing_user": {
    "id": "u1",
    "username": "ana",
    "email": null,
    "first_name": "Ana",
    "last_name": null,
    "name": null,
    "enabled": true,
    "email_verified": null,
    "password_setup_pending": false,
    "access": {
      "user_id": "u1",
      "state": "active",
      "role": null,
      "project_ids": []
    }
  },
  "fields": [
    {
      "field": "email",
      "message": "inválido"
    },
    {
      "field": "name",
      "message": ""
    }
  ]
}
)";
  EXPECT_EQ(reescrito<Problem>(completo), completo);
}

TEST(Problem, MinimoDeixaDeForaOsAusentes) {
  auto p = decodificarJSON<Problem>(R"({"code":"C","title":"T","fields":[],"extra":{"a":[1]}})");
  ASSERT_TRUE(p.has_value());
  EXPECT_FALSE(p->Detail.has_value());
  EXPECT_FALSE(p->Retryable.has_value());
  EXPECT_EQ(paraJSON(*p, {.indentar = false}).value(), R"({"code":"C","title":"T"})");
}

}  // namespace
}  // namespace tarv
