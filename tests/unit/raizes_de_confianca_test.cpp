#include "tarv/http/raizes_de_confianca.h"

#include <gtest/gtest.h>

#include <fstream>

#include "arquivos_de_teste.h"

namespace tarv {
namespace {

TEST(RaizesDeConfianca, VariaveisValemComoDadasSenaoODiretorioDoSistema) {
  struct Caso {
    std::string arquivo, diretorio;
    bool sistemaComHashes;
    RaizesDeConfianca esperado;
  };
  const RaizesDeConfianca doSistema{"", "/etc/ssl/certs", true};
  const std::vector<Caso> casos = {
      {"/ca.pem", "", true, {"/ca.pem", "", false}},
      // The directory alone: the bundle is not read beside it.
      {"", "/ca", true, {"", "/ca", true}},
      {"/ca.pem", "/ca", true, {"/ca.pem", "/ca", false}},
      {"/ca.pem", "", false, {"/ca.pem", "", false}},
      {"", "/ca", false, {"", "/ca", true}},
      {"", "", true, doSistema},
      // No hashed directory: libcurl's defaults, as before.
      {"", "", false, {}},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(escolherRaizes(c.arquivo, c.diretorio, c.sistemaComHashes), c.esperado)
        << "\"" << c.arquivo << "\" \"" << c.diretorio << "\" " << c.sistemaComHashes;
}

TEST(RaizesDeConfianca, NomeDeHash) {
  for (const char* nome : {"9d66eef0.0", "00000000.1", "abcdef01.9", "5ad8a5d6.10"})
    EXPECT_TRUE(ehNomeDeHash(nome)) << nome;
  for (const char* nome : {"9d66eef.0",               // 7 digits
                           "9d66eef01.0",             // 9 digits
                           "9d66eef0.",               // no order number
                           "9d66eef0",                // no dot
                           "9d66eef0_0",              // not a dot
                           "9D66EEF0.0",              // upper case: OpenSSL never looks it up
                           "9d66eeg0.0",              // not hexadecimal
                           "9d66eef0.r0",             // a revocation list
                           "9d66eef0.0a",             // trailing text
                           "ca-certificates.crt",     // the bundle
                           "ISRG_Root_X1.pem", "."})  // the rest of /etc/ssl/certs
    EXPECT_FALSE(ehNomeDeHash(nome)) << nome;
}

TEST(RaizesDeConfianca, DiretorioComNomeDeHash) {
  teste::DiretorioTemporario dir;
  const auto criar = [&](const char* nome) { std::ofstream(dir.caminho() / nome) << "x"; };
  EXPECT_FALSE(temNomeDeHash(dir.caminho().c_str()));
  criar("ca-certificates.crt");
  criar("Raiz.pem");
  criar("9d66eef0.r0");
  EXPECT_FALSE(temNomeDeHash(dir.caminho().c_str()));
  criar("9d66eef0.0");
  EXPECT_TRUE(temNomeDeHash(dir.caminho().c_str()));
  EXPECT_FALSE(temNomeDeHash((dir.caminho() / "ausente").c_str()));
}

}  // namespace
}  // namespace tarv
