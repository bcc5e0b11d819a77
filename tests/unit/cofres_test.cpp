#include "tarv/cofres/cofres.h"

#include <gtest/gtest.h>

#include <functional>

#include "arquivos_de_teste.h"
#include "chaveiro_em_memoria.h"
#include "tarv/arquivos.h"
#include "tarv/cofres/base64.h"
#include "tarv/cofres/cifra.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace tarv {
namespace {

namespace fs = std::filesystem;
using teste::escrever;
using teste::lerArquivo;
using teste::modo;

Sessao intermediada(std::string token = "tok-1") {
  Sessao s;
  s.Contexto = "ses-9";
  s.BaseAPI = "https://api.tarv.test";
  s.ClientID = "tarv-cli";
  s.AccessToken = std::move(token);
  s.RefreshToken = "ref-1";
  return s;
}

std::string compacto(const Sessao& s) {
  return paraJSON(s, {.indentar = false}).value();
}

class CofreDeArquivoTest : public ::testing::Test {
 protected:
  teste::DiretorioTemporario dir_;
  fs::path caminho_ = dir_.caminho() / "a" / "b" / "sessao.json";
  std::unique_ptr<Cofre> cofre_ = NovoCofre(caminho_.string());
};

TEST_F(CofreDeArquivoTest, GuardaJSONIndentadoEmArquivoPrivado) {
  EXPECT_EQ(cofre_->Onde(), caminho_.string());
  EXPECT_FALSE(fs::exists(dir_.caminho() / "a"));

  ASSERT_TRUE(cofre_->Guardar(intermediada()));
  EXPECT_EQ(lerArquivo(caminho_),
            "{\n"
            "  \"contexto\": \"ses-9\",\n"
            "  \"base_api\": \"https://api.tarv.test\",\n"
            "  \"client_id\": \"tarv-cli\",\n"
            "  \"access_token\": \"tok-1\",\n"
            "  \"refresh_token\": \"ref-1\",\n"
            "  \"expira_em\": \"0001-01-01T00:00:00Z\"\n"
            "}\n");
  EXPECT_EQ(modo(caminho_), 0600u);
  EXPECT_EQ(modo(caminho_.parent_path()), 0700u);
  EXPECT_EQ(modo(caminho_.parent_path().parent_path()), 0700u);
  EXPECT_FALSE(fs::exists(caminho_.string() + ".novo"));

  auto lida = cofre_->Ler();
  ASSERT_TRUE(lida) << lida.error().mensagem();
  EXPECT_EQ(compacto(*lida), compacto(intermediada()));
}

TEST_F(CofreDeArquivoTest, SemSessaoUtilizavel) {
  auto semArquivo = cofre_->Ler();
  ASSERT_FALSE(semArquivo);
  EXPECT_TRUE(semArquivo.error().contem(ErrNenhumaSessao));

  fs::create_directories(caminho_.parent_path());
  for (const char* conteudo : {
           "{}",
           "não é JSON",
           R"({"contexto":"c","base_api":"b","client_id":"tarv-cli"})",
           R"({"contexto":"c","base_api":"b","access_token":"t"})",
           R"({"contexto":"c","client_id":"tarv-cli","access_token":"t"})",
       }) {
    escrever(caminho_, conteudo);
    auto lida = cofre_->Ler();
    ASSERT_FALSE(lida) << conteudo;
    EXPECT_TRUE(lida.error().contem(ErrNenhumaSessao)) << conteudo;
  }
}

// Works as root too, where permission bits would not stop the read.
TEST_F(CofreDeArquivoTest, FalhaDeLeituraEhDoSistema) {
  fs::create_directories(caminho_);
  auto lida = cofre_->Ler();
  ASSERT_FALSE(lida);
  EXPECT_FALSE(lida.error().contem(ErrNenhumaSessao));
  ASSERT_NE(lida.error().como<ErroDoSistema>(), nullptr) << lida.error().mensagem();
  EXPECT_EQ(lida.error().como<ErroDoSistema>()->codigo, EISDIR);
}

TEST_F(CofreDeArquivoTest, GravacaoQueFalhaNaoTocaNaSessaoGuardada) {
  ASSERT_TRUE(cofre_->Guardar(intermediada("antigo")));
  const std::string antes = lerArquivo(caminho_);
  fs::create_directory(caminho_.string() + ".novo");

  auto r = cofre_->Guardar(intermediada("novo"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().como<ErroDoSistema>(), nullptr) << r.error().mensagem();
  EXPECT_EQ(lerArquivo(caminho_), antes);
  EXPECT_EQ(cofre_->Ler()->AccessToken, "antigo");
}

TEST_F(CofreDeArquivoTest, ApagarDuasVezes) {
  ASSERT_TRUE(cofre_->Guardar(intermediada()));
  escrever(caminho_.string() + ".novo", "sobra");
  EXPECT_TRUE(cofre_->Apagar());
  EXPECT_TRUE(cofre_->Apagar());
  EXPECT_FALSE(fs::exists(caminho_));
  EXPECT_TRUE(fs::exists(caminho_.string() + ".novo"));
  EXPECT_TRUE(cofre_->Ler().error().contem(ErrNenhumaSessao));
}

// The encrypted vault over the unit tests' in-memory keychain.
class CofreCifradoTest : public ::testing::Test {
 protected:
  teste::DiretorioTemporario dir_;
  fs::path caminho_ = dir_.caminho() / "tarv" / "sessao.json";
  std::string conta_ = "sessao:" + caminho_.string();
  std::shared_ptr<ChaveiroDoSistema> chaveiro_ = std::make_shared<teste::ChaveiroEmMemoria>();
  std::unique_ptr<Cofre> cofre_ = NovoCofreCifrado(caminho_.string(), chaveiro_);

  // The sealed bytes of the file: nonce, ciphertext, tag.
  std::string selado() {
    const std::string conteudo = lerArquivo(caminho_);
    EXPECT_EQ(conteudo.back(), '\n');
    auto bytes = DecodificarBase64(std::string_view(conteudo).substr(0, conteudo.size() - 1));
    EXPECT_TRUE(bytes) << conteudo;
    return bytes.value_or("");
  }
};

TEST_F(CofreCifradoTest, PrimeiraGravacaoCriaAChaveECifraAJSONCompacta) {
  EXPECT_EQ(cofre_->Onde(),
            caminho_.string() + " (cifrado; a chave está em um chaveiro de teste, em memória)");
  EXPECT_FALSE(chaveiro_->Ler(conta_));

  ASSERT_TRUE(cofre_->Guardar(intermediada()));
  auto chave = chaveiro_->Ler(conta_);
  ASSERT_TRUE(chave);
  EXPECT_EQ(chave->size(), 32u);
  EXPECT_EQ(modo(caminho_), 0600u);
  EXPECT_EQ(modo(caminho_.parent_path()), 0700u);
  EXPECT_FALSE(fs::exists(caminho_.string() + ".novo"));

  const std::string sel = selado();
  const std::string json = compacto(intermediada());
  ASSERT_EQ(sel.size(), 12 + json.size() + 16);
  EXPECT_EQ(*AEAD::novo(*chave)->abrir(sel.substr(0, 12), sel.substr(12)), json);

  auto lida = cofre_->Ler();
  ASSERT_TRUE(lida) << lida.error().mensagem();
  EXPECT_EQ(compacto(*lida), json);
}

TEST_F(CofreCifradoTest, GravacoesSeguidasReusamAChaveComNonceNovo) {
  ASSERT_TRUE(cofre_->Guardar(intermediada()));
  const std::string chave = *chaveiro_->Ler(conta_);
  const std::string primeiro = selado();
  ASSERT_TRUE(cofre_->Guardar(intermediada()));
  EXPECT_EQ(*chaveiro_->Ler(conta_), chave);
  const std::string segundo = selado();
  EXPECT_NE(primeiro.substr(0, 12), segundo.substr(0, 12));
  EXPECT_NE(primeiro, segundo);
  EXPECT_EQ(cofre_->Ler()->AccessToken, "tok-1");
}

TEST_F(CofreCifradoTest, ArquivoClaroEhLidoEMigrado) {
  ASSERT_TRUE(NovoCofre(caminho_.string())->Guardar(intermediada("claro")));

  auto lida = cofre_->Ler();
  ASSERT_TRUE(lida) << lida.error().mensagem();
  EXPECT_EQ(lida->AccessToken, "claro");
  EXPECT_EQ(chaveiro_->Ler(conta_)->size(), 32u);
  EXPECT_EQ(selado().size(), 12 + compacto(intermediada("claro")).size() + 16);
  EXPECT_EQ(cofre_->Ler()->AccessToken, "claro");
}

// Keychains that fail as real ones do: one refuses every key, one takes a key and loses it.
class Recusa final : public ChaveiroDoSistema {
 public:
  Resultado<void> Apagar(const std::string&) override { return falha(ErrNenhumaChave); }
  Resultado<void> Guardar(const std::string&, std::string_view) override {
    return falha(FalhaNoChaveiro(ErrSemChaveiro, "o chaveiro não aceitou a chave"));
  }
  Resultado<std::string> Ler(const std::string&) override { return falha(ErrNenhumaChave); }
  std::string Nome() const override { return "recusa"; }
};
class Esquece final : public ChaveiroDoSistema {
 public:
  Resultado<void> Apagar(const std::string&) override { return falha(ErrNenhumaChave); }
  Resultado<void> Guardar(const std::string&, std::string_view) override { return {}; }
  Resultado<std::string> Ler(const std::string&) override { return falha(ErrNenhumaChave); }
  std::string Nome() const override { return "esquece"; }
};

// The plain file stays as it was when the keychain takes no key that it also gives back, and
// is read again next time; a renewed session written back to it stays in the clear.
TEST_F(CofreCifradoTest, MigracaoSemChaveiroMantemOArquivoClaro) {
  for (std::shared_ptr<ChaveiroDoSistema> chaveiro :
       {std::shared_ptr<ChaveiroDoSistema>(std::make_shared<Recusa>()),
        std::shared_ptr<ChaveiroDoSistema>(std::make_shared<Esquece>())}) {
    ASSERT_TRUE(NovoCofre(caminho_.string())->Guardar(intermediada("claro")));
    const std::string claro = lerArquivo(caminho_);
    auto cofre = NovoCofreCifrado(caminho_.string(), chaveiro);
    EXPECT_EQ(cofre->Ler()->AccessToken, "claro") << chaveiro->Nome();
    EXPECT_EQ(lerArquivo(caminho_), claro) << chaveiro->Nome();
    EXPECT_EQ(cofre->Onde(), caminho_.string()) << chaveiro->Nome();

    ASSERT_TRUE(cofre->Guardar(intermediada("renovada"))) << chaveiro->Nome();
    auto relida = NovoCofre(caminho_.string())->Ler();
    ASSERT_TRUE(relida) << chaveiro->Nome();
    EXPECT_EQ(relida->AccessToken, "renovada");
    EXPECT_EQ(modo(caminho_), 0600u);
  }
}

// Sign-in chooses the storage again: where the keychain cannot hold the key, the session goes
// to the plain file and the reason comes back; an encrypted session is otherwise never
// rewritten in the clear.
TEST_F(CofreCifradoTest, SemChaveiroAEntradaGuardaEmClaroEDizPorque) {
  struct Caso {
    std::shared_ptr<ChaveiroDoSistema> chaveiro;
    const char* motivo;
  };
  const Caso casos[] = {
      {std::make_shared<Recusa>(), "o chaveiro não aceitou a chave"},
      {std::make_shared<Esquece>(), "o chaveiro aceitou a chave, mas não a devolveu"},
  };
  for (const auto& c : casos) {
    fs::remove(caminho_);
    auto cofre = NovoCofreCifrado(caminho_.string(), c.chaveiro);
    EXPECT_FALSE(cofre->Guardar(intermediada("sem-arquivo"))) << c.motivo;
    EXPECT_FALSE(fs::exists(caminho_)) << c.motivo;

    auto motivo = cofre->GuardarNovaSessao(intermediada("nova"));
    ASSERT_TRUE(motivo) << motivo.error().mensagem();
    EXPECT_EQ(*motivo, c.motivo);
    EXPECT_EQ(lerArquivo(caminho_),
              *paraJSON(intermediada("nova"),
                        {.indentar = true, .escaparHTML = true, .novaLinhaFinal = true}));
    EXPECT_EQ(modo(caminho_), 0600u);
    EXPECT_EQ(cofre->Onde(), caminho_.string());
  }

  // With a keychain that works the answer is empty and the file encrypted; the refusing
  // keychain then leaves that file alone.
  ASSERT_EQ(cofre_->GuardarNovaSessao(intermediada("cifrada")).value_or("?"), "");
  const std::string cifrado = lerArquivo(caminho_);
  EXPECT_NE(cifrado.front(), '{');
  auto r = NovoCofreCifrado(caminho_.string(), std::make_shared<Recusa>())
               ->Guardar(intermediada("em-claro-nunca"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().contem(ErrSemChaveiro));
  EXPECT_EQ(lerArquivo(caminho_), cifrado);
}

// The file is there, encrypted, and cannot be opened: named as such, with the reason, and
// left as it is. The next store makes a new key.
TEST_F(CofreCifradoTest, SessaoCifradaQueNaoAbre) {
  ASSERT_TRUE(cofre_->Guardar(intermediada()));
  const std::string antiga = *chaveiro_->Ler(conta_);
  const std::string cifrado = lerArquivo(caminho_);
  struct Caso {
    const char* nome;
    std::function<void()> preparo;
    const char* motivo;
  };
  const Caso casos[] = {
      {"chave apagada", [&] { ASSERT_TRUE(chaveiro_->Apagar(conta_)); },
       "tarv: nenhuma chave guardada no chaveiro"},
      {"outra chave", [&] { ASSERT_TRUE(chaveiro_->Guardar(conta_, *BytesAleatorios(32))); },
       "a chave do chaveiro não abre este arquivo"},
      {"chave de outro tamanho", [&] { ASSERT_TRUE(chaveiro_->Guardar(conta_, "curta")); },
       "a chave guardada no chaveiro não tem 32 bytes"},
  };
  for (const auto& c : casos) {
    c.preparo();
    auto lida = cofre_->Ler();
    ASSERT_FALSE(lida) << c.nome;
    EXPECT_TRUE(lida.error().contem(ErrSessaoFechada)) << c.nome;
    EXPECT_FALSE(lida.error().contem(ErrNenhumaSessao)) << c.nome;
    const auto* fechada = lida.error().como<SessaoFechada>();
    ASSERT_NE(fechada, nullptr) << c.nome;
    EXPECT_EQ(fechada->caminho, caminho_.string());
    EXPECT_EQ(fechada->motivo, c.motivo);
    EXPECT_EQ(lerArquivo(caminho_), cifrado) << c.nome;
  }

  ASSERT_TRUE(chaveiro_->Apagar(conta_));
  ASSERT_TRUE(cofre_->Guardar(intermediada("tok-2")));
  EXPECT_NE(*chaveiro_->Ler(conta_), antiga);
  EXPECT_EQ(cofre_->Ler()->AccessToken, "tok-2");
}

TEST_F(CofreCifradoTest, ConteudoQueNaoDaSessao) {
  ASSERT_TRUE(cofre_->Guardar(intermediada()));
  const std::string chave = *chaveiro_->Ler(conta_);
  struct Caso {
    const char* nome;
    std::string conteudo;
  };
  const Caso casos[] = {
      {"curto demais", CodificarBase64(std::string(11, 'x')) + "\n"},
      {"não é Base64 nem JSON", "%%%\n"},
      {"sessão inválida", *Cifrar(chave, "{}")},
      {"não é JSON", *Cifrar(chave, "texto")},
      {"JSON claro inválido", R"({"client_id":"tarv-cli"})"},
  };
  for (const auto& c : casos) {
    escrever(caminho_, c.conteudo);
    auto lida = cofre_->Ler();
    ASSERT_FALSE(lida) << c.nome;
    EXPECT_TRUE(lida.error().contem(ErrNenhumaSessao)) << c.nome;
  }
  fs::remove(caminho_);
  EXPECT_TRUE(cofre_->Ler().error().contem(ErrNenhumaSessao));
}

TEST_F(CofreCifradoTest, ChaveGuardadaDeOutroTamanhoNaoEstragaOArquivo) {
  ASSERT_TRUE(cofre_->Guardar(intermediada()));
  const std::string antes = lerArquivo(caminho_);
  ASSERT_TRUE(chaveiro_->Guardar(conta_, std::string(16, 'k')));

  auto r = cofre_->Guardar(intermediada("novo"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(), "tarv: a chave do cofre precisa de 32 bytes");
  EXPECT_EQ(lerArquivo(caminho_), antes);
  EXPECT_FALSE(fs::exists(caminho_.string() + ".novo"));
}

TEST_F(CofreCifradoTest, Apagar) {
  EXPECT_TRUE(cofre_->Apagar());  // nothing stored

  ASSERT_TRUE(cofre_->Guardar(intermediada()));
  EXPECT_TRUE(cofre_->Apagar());
  EXPECT_FALSE(fs::exists(caminho_));
  EXPECT_FALSE(chaveiro_->Ler(conta_));

  class Quebrado final : public ChaveiroDoSistema {
   public:
    Resultado<void> Apagar(const std::string&) override { return falha("chaveiro quebrado"); }
    Resultado<void> Guardar(const std::string&, std::string_view) override { return {}; }
    Resultado<std::string> Ler(const std::string&) override { return falha(ErrNenhumaChave); }
    std::string Nome() const override { return "quebrado"; }
  };
  auto r = NovoCofreCifrado(caminho_.string(), std::make_shared<Quebrado>())->Apagar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(), "chaveiro quebrado");
}

}  // namespace
}  // namespace tarv
