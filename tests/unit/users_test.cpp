#include "cli/comandos/users.h"

#include <gtest/gtest.h>

#include "cli/erros_de_uso.h"

namespace tarv::cli {
namespace {

TEST(DescreverAviso, PeloEstado) {
  using Caso = std::pair<std::string, std::string>;
  // State matching is case-sensitive and has a fallback: "Sent" is not "sent", so it reads as a
  // failure, with a dash for the absent error. A mistyped attempts rejects the whole notice, even
  // when its state is valid.
  for (const auto& [json, texto] : {
           Caso{"", "—"},
           Caso{"null", "—"},
           // Not an AccessNotification at all.
           Caso{"[1]", "—"},
           Caso{R"({"kind":"x","state":"sent","attempts":"um"})", "—"},
           Caso{R"({"kind":"access_granted","state":"sent","attempts":1})",
                "aceito pelo servidor de e-mail"},
           Caso{R"({"kind":"k","state":"queued","attempts":0})", "na fila"},
           Caso{R"({"kind":"k","state":"sending","attempts":1})", "na fila"},
           Caso{R"({"kind":"k","state":"suppressed","attempts":0,"error":"descadastrado"})",
                "não enviado (descadastrado)"},
           Caso{R"({"kind":"k","state":"suppressed","attempts":0})", "não enviado (—)"},
           Caso{R"({"kind":"k","state":"failed","attempts":3})", "falhou (—)"},
           Caso{R"({"kind":"k","state":"bounced","attempts":1,"error":"caixa cheia"})",
                "falhou (caixa cheia)"},
           Caso{R"({"kind":"k","state":"Sent","attempts":1})", "falhou (—)"},
       }) {
    EXPECT_EQ(descreverAviso(json), texto) << json;
  }
}

TEST(DescreverAcesso, PapelESpaces) {
  auto acesso = [](std::string estado, std::optional<std::string> papel,
                   std::vector<std::string> projetos) {
    UserAccess a;
    a.State = std::move(estado);
    a.Role = std::move(papel);
    a.ProjectIds = ListaOuNulo<std::string>(std::move(projetos));
    return a;
  };
  EXPECT_EQ(descreverAcesso(acesso("granted", "admin", {})), "admin");
  EXPECT_EQ(descreverAcesso(acesso("granted", "member", {"prj-a"})), "member (1 Space)");
  EXPECT_EQ(descreverAcesso(acesso("granted", "member", {"prj-a", "prj-b"})), "member (2 Spaces)");
  // A missing role still leaves the Space count in place; an empty role reads the same as a
  // missing one.
  EXPECT_EQ(descreverAcesso(acesso("granted", std::nullopt, {"a", "b", "c"})), "— (3 Spaces)");
  EXPECT_EQ(descreverAcesso(acesso("granted", "", {})), "—");
  // Without the exact state "granted", a filled-in role and project list count for nothing.
  for (const char* estado : {"revoked", "none", "Granted", ""})
    EXPECT_EQ(descreverAcesso(acesso(estado, "admin", {"prj-a"})), "sem acesso") << estado;
}

TEST(EstadoNoRealm, HabilitadaESenha) {
  struct Caso {
    std::optional<bool> habilitada, pendente;
    std::string texto;
  };
  // Enabled decides first: unset or false hides a pending password, and an unset pending flag
  // counts as not pending.
  for (const auto& c : {
           Caso{std::nullopt, true, "não lido"},
           Caso{std::nullopt, std::nullopt, "não lido"},
           Caso{false, true, "desabilitado"},
           Caso{true, true, "senha pendente"},
           Caso{true, false, "habilitado"},
           Caso{true, std::nullopt, "habilitado"},
       }) {
    RealmUser u;
    u.Enabled = c.habilitada;
    u.PasswordSetupPending = c.pendente;
    EXPECT_EQ(estadoNoRealm(u), c.texto);
  }
}

TEST(FlagsDeAcesso, LidasAntesDasOutras) {
  Subcomando sub{.Flags = flagsDeAcesso()};
  sub.Flags.push_back({.Nome = "--email", .ComValor = true});
  auto lidos = lerArgumentos(sub, {"--email", "--project", "b", "e@x", "--role", "admin",
                                   "--project", "a", "--role", "member", "--project", "--role"});
  ASSERT_TRUE(lidos.has_value()) << lidos.error().mensagem();
  const UserAccessInput acesso = acessoDe(*lidos);
  EXPECT_EQ(acesso.Role, "member");
  // A flag's value is taken whatever it looks like.
  EXPECT_EQ(acesso.ProjectIds, (std::vector<std::string>{"b", "a", "--role"}));
  EXPECT_EQ(lidos->valor(Opcao{"--email"}), "e@x");
  EXPECT_EQ(acessoDe(*lerArgumentos(sub, {})).Role, "");

  for (const char* flag : {"--role", "--project"}) {
    auto erro = lerArgumentos(sub, {"--bogus", "--role", "admin", flag});
    ASSERT_FALSE(erro.has_value());
    const auto* uso = erro.error().como<ErroDeUso>();
    ASSERT_NE(uso, nullptr);
    EXPECT_EQ(uso->Mensagem, std::string(flag) + " precisa de um valor");
  }
}

}  // namespace
}  // namespace tarv::cli
