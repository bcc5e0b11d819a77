// Who and where, for a person: `auth status` names the account the session says it is and shows
// the address before calling it; hints that name a sign-in keep the profile in force; a
// profile without a credential is listed as such; a flag a command ignores is named. Piped,
// every byte as before.
#include <filesystem>
#include <fstream>

#include "cenario.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

using QuemEOnde = Cenario;

TEST_F(QuemEOnde, StatusDizAContaDaSessaoEOEnderecoAntesDaChamada) {
  const fs::path sessao = configuracao() / "tarv" / "sessao.json";
  fs::create_directories(sessao.parent_path());
  std::ofstream(sessao) << R"({"contexto": "ses_1", "base_api": ")" << plataforma().api()
                        << R"(", "client_id": "tarv-cli", "access_token": ")"
                        << plataforma().token() << R"(", "nome": "maria@acme.example"})";
  fs::permissions(sessao, fs::perms::owner_read | fs::perms::owner_write);
  const std::vector<std::string> ambiente{"TARV_API_BASE_URL=" + plataforma().api()};
  const std::string antes = "API:          " + plataforma().api() +
                            "\ncredencial:   válida (sessão em " + sessao.string() + ")\n";
  const std::string depois = "organizações: 2\nem escopo:    nenhuma — rode `tarv orgs use <id>`\n";
  const auto cano = tarv({"auth", "status"}, comAmbiente(ambiente));
  EXPECT_EQ(cano.saida, antes + depois);
  EXPECT_EQ(cano.codigo, 0) << cano.erro;
  const auto terminal = tarv({"auth", "status"}, noTerminalSemCor(80, ambiente));
  EXPECT_EQ(terminal.saida, antes + "conta:        maria@acme.example\n" + depois);
  EXPECT_EQ(terminal.erro, "");
  EXPECT_EQ(terminal.codigo, 0);

  // The address, before a call that cannot reach it.
  const std::vector<std::string> fechada{"TARV_API_BASE_URL=http://127.0.0.1:1", "TARV_TOKEN=t",
                                         "TARV_RETRIES=0"};
  EXPECT_EQ(tarv({"auth", "status"}, comAmbiente(fechada)).saida, "");
  const auto semServidor = tarv({"auth", "status"}, noTerminalSemCor(80, fechada));
  EXPECT_EQ(semServidor.saida, "API:          http://127.0.0.1:1\n");
  EXPECT_TRUE(semServidor.erro.starts_with("erro: nenhum servidor atendeu em 127.0.0.1"))
      << semServidor.erro;
  EXPECT_EQ(semServidor.codigo, 1);
}

// After `auth logout --profile dois`, the sign-in a hint names is that profile's; `auth
// profiles` lists it without a credential.
TEST_F(QuemEOnde, DicasMantemOPerfilEPerfilSemCredencial) {
  Rodada comToken = comEntrada(ModoDeEntrada::Texto, plataforma().token() + "\n");
  auto ex = tarv({"auth", "login", "--token", "--api", plataforma().api(), "--profile", "dois"},
                 comToken);
  ASSERT_EQ(ex.codigo, 0) << ex.erro;
  ex = tarv({"auth", "logout", "--profile", "dois"});
  ASSERT_EQ(ex.codigo, 0) << ex.erro;

  const auto cano = tarv({"orgs", "--profile", "dois"});
  const std::string semCredencial =
      "erro: nenhuma credencial configurada.\n      Rode `%s`, ou "
      "defina TARV_TOKEN.\n";
  const auto com = [&](const std::string& comando) {
    std::string s = semCredencial;
    return s.replace(s.find("%s"), 2, comando);
  };
  EXPECT_EQ(cano.erro, com("tarv auth login"));
  EXPECT_EQ(cano.codigo, 1);
  const auto terminal = tarv({"orgs", "--profile", "dois"}, noTerminalSemCor(80));
  EXPECT_EQ(terminal.erro, com("tarv auth login --profile dois"));
  EXPECT_EQ(terminal.codigo, 1);
  // The profile chosen by the variable is kept the same way; the default one needs no flag.
  EXPECT_EQ(tarv({"orgs"}, noTerminalSemCor(80, {"TARV_PROFILE=dois"})).erro,
            com("tarv auth login --profile dois"));
  EXPECT_EQ(tarv({"orgs"}, noTerminalSemCor(80)).erro, com("tarv auth login"));

  const std::string api = plataforma().api();
  const std::string cabecalho =
      "   PERFIL    API" + std::string(api.size() - 3, ' ') + "  ORGANIZAÇÃO  CREDENCIAL  ESTADO\n";
  const std::string padrao =
      "*  (padrão)  —" + std::string(api.size() - 1, ' ') + "  —            nenhuma     vazio\n";
  const std::string dois = "   dois      " + api + "  —            nenhuma     ";
  EXPECT_EQ(tarv({"auth", "profiles"}).saida, cabecalho + padrao + dois + "ok\n");
  // Wide enough for the whole table (a narrower terminal cuts the address: another test's).
  EXPECT_EQ(tarv({"auth", "profiles"}, noTerminalSemCor(120)).saida,
            cabecalho + padrao + dois + "sem credencial\n");
  EXPECT_EQ(tarv({"auth", "profiles"}, noTerminalSemCor(80, {"CI=1"})).saida,
            cabecalho + padrao + dois + "ok\n");
}

TEST_F(QuemEOnde, FlagIgnoradaENomeada) {
  const Rodada escopo = comAmbiente({"TARV_ORGANIZATION=org-acme"});
  const std::vector<std::string> args{"projects", "list", "--foo", "bar", "-v", "--json"};
  const auto cano = tarvNaPlataforma(args, escopo);
  EXPECT_EQ(cano.erro, "");
  EXPECT_EQ(cano.codigo, 0);
  ASSERT_FALSE(cano.saida.empty());
  const auto terminal =
      tarvNaPlataforma(args, noTerminalSemCor(80, {"TARV_ORGANIZATION=org-acme"}));
  EXPECT_EQ(terminal.erro,
            "atenção: \"--foo\" não é uma opção de `tarv projects list` e foi ignorada.\n"
            "atenção: \"-v\" não é uma opção de `tarv projects list` e foi ignorada.\n");
  EXPECT_EQ(terminal.saida, cano.saida);
  EXPECT_EQ(terminal.codigo, 0);

  // A command without subcommands, and a word that is no flag: only the flag-like one is named.
  const auto versao = tarv({"version", "extra", "--x=1"}, noTerminalSemCor(80));
  EXPECT_EQ(versao.erro, "atenção: \"--x=1\" não é uma opção de `tarv version` e foi ignorada.\n");
  EXPECT_EQ(versao.saida, tarv({"version"}).saida);
  EXPECT_EQ(tarv({"version", "extra", "--x=1"}).erro, "");
}

}  // namespace
}  // namespace e2e
