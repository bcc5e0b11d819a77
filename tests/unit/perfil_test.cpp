#include "cli/perfil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "arquivos_de_teste.h"
#include "cli/config.h"
#include "cli/erros_de_uso.h"

namespace tarv::cli {
namespace {

namespace fs = std::filesystem;

TEST(NomeDePerfil, ComoSeEscreve) {
  // Exactly the longest name allowed; one more character, in the list below, is refused.
  const std::string trintaEDois(32, 'a');
  for (const std::string& bom : {std::string("a"), std::string("0"), std::string("prod"),
                                 std::string("cliente-2_b"), trintaEDois})
    EXPECT_TRUE(ehNomeDePerfil(bom)) << bom;
  // The name becomes a directory in the configuration path, so separators and dots are refused.
  // The NUL case needs its explicit length: without it the string would end at "a", a valid name.
  for (const std::string& ruim :
       {std::string(""), trintaEDois + "a", std::string("-a"), std::string("_a"),
        std::string("Prod"), std::string(".."), std::string("."), std::string("a/b"),
        std::string("/a"), std::string("a b"), std::string(" a"), std::string("a\n"),
        std::string("a\x1b[31m"), std::string("a\0b", 3), std::string("açaí"), std::string("a.b")})
    EXPECT_FALSE(ehNomeDePerfil(ruim)) << ruim;
}

// A scratch configuration directory and a tree of working directories: raiz/a/b.
class PerfilTest : public ::testing::Test {
 protected:
  // Declared before `vars_`, whose initializer asks it for its path.
  teste::DiretorioTemporario dir_;
  Variaveis vars_{{"XDG_CONFIG_HOME", (dir_.caminho() / "xdg").string()}};
  fs::path raiz() const { return dir_.caminho() / "raiz"; }
  std::string fundo() const { return (raiz() / "a" / "b").string(); }

  void SetUp() override { fs::create_directories(raiz() / "a" / "b"); }
  // Replaces any earlier pin in that directory; the temporary stream closes at the end of the
  // statement, so the content is on disk before the next choice.
  void fixar(const fs::path& dir, const std::string& conteudo) {
    std::ofstream(dir / ".tarv-perfil") << conteudo;
  }
  Resultado<Perfil> escolher(std::optional<std::string> flag = std::nullopt) {
    return perfilEmVigor(vars_, flag, fundo());
  }
  // Gives a success or an ordinary error its own marked text, so a failed comparison shows what
  // came instead of a usage error.
  static std::string usoDe(const Resultado<Perfil>& r) {
    if (r) return "(escolheu " + r->Nome + ")";
    const auto* uso = r.error().como<ErroDeUso>();
    return uso ? uso->Mensagem : "(erro comum) " + r.error().mensagem();
  }
};

TEST_F(PerfilTest, FlagDepoisVariavelDepoisArquivoDepoisPadrao) {
  auto p = escolher();
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->padrao());
  EXPECT_EQ(p->origem(), "padrão");

  // Two directories up from where the command runs.
  fixar(raiz(), "fixado\n");
  p = escolher();
  ASSERT_TRUE(p) << p.error().mensagem();
  EXPECT_EQ(p->Nome, "fixado");
  EXPECT_EQ(p->origem(), (raiz() / ".tarv-perfil").string());

  // The nearest one wins.
  fixar(raiz() / "a", "  perto\r\noutra linha\n");
  // Only the first line counts, stripped of the spaces around it and of the carriage return.
  EXPECT_EQ(escolher()->Nome, "perto");

  // An empty variable counts as unset and the search goes on to the file, whereas an empty flag is
  // an error.
  vars_.definir("TARV_PROFILE", "");
  EXPECT_EQ(escolher()->Nome, "perto");
  vars_.definir("TARV_PROFILE", "davariavel");
  p = escolher();
  EXPECT_EQ(p->Nome, "davariavel");
  EXPECT_EQ(p->origem(), "TARV_PROFILE");

  p = escolher("daflag");
  EXPECT_EQ(p->Nome, "daflag");
  EXPECT_EQ(p->origem(), "--profile");

  // Without a working directory no file is looked for.
  vars_.definir("TARV_PROFILE", std::nullopt);
  // Both pins are still on disk, so the default can only come from the search not being made.
  EXPECT_TRUE(perfilEmVigor(vars_, std::nullopt, "")->padrao());
}

TEST_F(PerfilTest, NomeMalFormadoEhErroDeUsoQueDizDeOnde) {
  const std::string regra =
      ": o nome de um perfil tem de 1 a 32 caracteres entre a-z, 0-9, - e _,\n"
      "      e começa por letra ou dígito";
  EXPECT_EQ(usoDe(escolher("..")), "perfil inválido \"..\" (de --profile)" + regra);
  EXPECT_EQ(usoDe(escolher("")), "perfil inválido \"\" (de --profile)" + regra);
  vars_.definir("TARV_PROFILE", "../../etc");
  EXPECT_EQ(usoDe(escolher()), "perfil inválido \"../../etc\" (de TARV_PROFILE)" + regra);
  vars_.definir("TARV_PROFILE", std::nullopt);
  // What a pin holds is never quoted.
  for (const char* conteudo : {"Prod\n", "\n", "ghp_segredo:x@h\n"}) {
    fixar(raiz(), conteudo);
    EXPECT_EQ(usoDe(escolher()),
              (raiz() / ".tarv-perfil").string() + " não traz um nome de perfil válido" + regra);
  }
  // A first line longer than any name is refused, not read to its end.
  fixar(raiz(), std::string(1 << 20, 'a'));
  EXPECT_FALSE(escolher());
  fixar(raiz(), std::string(32, 'a') + "\n" + std::string(1 << 20, 'b'));
  EXPECT_EQ(escolher()->Nome, std::string(32, 'a'));
  fixar(raiz(), std::string(33, 'a') + "\n");
  EXPECT_FALSE(escolher());
  EXPECT_FALSE(fs::exists(dir_.caminho() / "xdg"));
}

TEST_F(PerfilTest, PerfilNomeadoComTarvConfigEhErroDeUso) {
  vars_.definir("TARV_CONFIG", (dir_.caminho() / "outra.json").string());
  // The variable conflicts only with a named profile; the default goes along with it.
  EXPECT_TRUE(escolher()->padrao());
  EXPECT_EQ(usoDe(escolher("prod")),
            "TARV_CONFIG não combina com um perfil (\"prod\", de --profile): ela já diz qual "
            "configuração usar.\n      Tire TARV_CONFIG do ambiente, ou não nomeie o perfil.");
  fixar(raiz(), "prod\n");
  EXPECT_NE(usoDe(escolher()).find("de " + (raiz() / ".tarv-perfil").string()), std::string::npos);
}

TEST_F(PerfilTest, ArquivoQueNaoEhDoUsuarioNaoEscolhe) {
  if (geteuid() != 0) GTEST_SKIP() << "só root troca o dono de um arquivo";
  fixar(raiz(), "prod\n");
  ASSERT_EQ(chown((raiz() / ".tarv-perfil").c_str(), 65534, 65534), 0);
  const auto p = escolher();
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().como<ErroDeUso>(), nullptr);
  EXPECT_EQ(p.error().mensagem(), (raiz() / ".tarv-perfil").string() +
                                      " é de outro usuário: ele não escolhe o perfil.\n"
                                      "      Escolha o perfil com --profile ou TARV_PROFILE.");
  // A directory or a pipe in its place is no pin either.
  fs::remove(raiz() / ".tarv-perfil");
  fs::create_directory(raiz() / ".tarv-perfil");
  EXPECT_FALSE(escolher());
}

TEST_F(PerfilTest, PerfilSemDiretorioDizComoCriar) {
  const Perfil prod{"prod", Perfil::Origem::Variavel};
  auto cfg = CarregarConfig(vars_, prod);
  ASSERT_FALSE(cfg);
  EXPECT_EQ(cfg.error().mensagem(),
            "o perfil \"prod\" não existe (de TARV_PROFILE).\n"
            "      Crie-o entrando nele: `tarv auth login --profile prod`.");
  EXPECT_FALSE(fs::exists(dir_.caminho() / "xdg"));

  // An empty directory is enough for the profile to exist; neither `config.json` nor `sessao.json`
  // has to be there.
  fs::create_directories(dir_.caminho() / "xdg" / "tarv" / "perfis" / "prod");
  cfg = CarregarConfig(vars_, prod);
  ASSERT_TRUE(cfg) << cfg.error().mensagem();
  EXPECT_EQ(cfg->Caminho(),
            (dir_.caminho() / "xdg" / "tarv" / "perfis" / "prod" / "config.json").string());
  EXPECT_EQ(cfg->CaminhoDaSessao(),
            (dir_.caminho() / "xdg" / "tarv" / "perfis" / "prod" / "sessao.json").string());
  // Without a profile argument the default is loaded, even though "prod" now exists.
  EXPECT_TRUE(CarregarConfig(vars_)->perfil.padrao());
}

}  // namespace
}  // namespace tarv::cli
