// The HTTP and cryptography libraries are loaded only by runs that use them, while the C++ runtime
// and the JSON library are linked, and so in every run, once: what the dynamic loader reports
// (LD_DEBUG=files lists every object it maps, those opened later included) for runs that send
// nothing, for runs that make a request or open an encrypted session, and what a broken
// installation of libcurl does to each.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "cenario.h"
#include "tarv/cofres/base64.h"
#include "tarv/cofres/cifra.h"
#include "tarv/sessao/sessao.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The names of the objects the dynamic loader mapped, in the order it mapped them, from its
// LD_DEBUG=files report: one name for each copy mapped.
std::vector<std::string> carregados(std::string_view relato) {
  static const std::regex linha(R"(file=(\S+?)\s+\[\d+\];\s+generating link map)");
  std::vector<std::string> nomes;
  for (std::cregex_iterator i(relato.begin(), relato.end(), linha), fim; i != fim; ++i)
    nomes.push_back(fs::path((*i)[1].str()).filename().string());
  return nomes;
}

// The same, from the report written to `base`.PID (LD_DEBUG_OUTPUT): a completion sends its own
// standard error nowhere.
std::vector<std::string> carregadosEm(const fs::path& base, const Execucao& r) {
  std::ifstream arquivo(base.string() + "." + std::to_string(r.pid));
  const std::string relato{std::istreambuf_iterator<char>(arquivo), {}};
  return carregados(relato);
}

// Where `nome` first appears in `nomes`; past the end when it never does.
std::ptrdiff_t posicao(const std::vector<std::string>& nomes, const std::string& nome) {
  return std::ranges::find(nomes, nome) - nomes.begin();
}

bool contem(const std::vector<std::string>& nomes, const std::string& nome) {
  return posicao(nomes, nome) < std::ssize(nomes);
}

bool carregouRedeOuCifra(const std::vector<std::string>& nomes) {
  return std::ranges::any_of(nomes, [](const std::string& n) {
    return n.starts_with("libcurl.") || n.starts_with("libcrypto.") || n.starts_with("libssl.");
  });
}

std::string juntos(const std::vector<std::string>& nomes) {
  std::string s;
  for (const std::string& n : nomes) s += n + " ";
  return s;
}

// How many copies of the objects whose names start with `prefixo` were mapped.
std::ptrdiff_t copias(const std::vector<std::string>& nomes, std::string_view prefixo) {
  return std::ranges::count_if(nomes, [&](const std::string& n) { return n.starts_with(prefixo); });
}

// One C++ runtime and one unwinder, the shared ones (the binary carries neither itself:
// RuntimeCompartilhado below), and the JSON library, linked.
void umRuntime(const std::vector<std::string>& nomes, const std::string& rotulo) {
  EXPECT_EQ(copias(nomes, "libstdc++."), 1) << rotulo << ": " << juntos(nomes);
  EXPECT_TRUE(contem(nomes, "libstdc++.so.6")) << rotulo << ": " << juntos(nomes);
  EXPECT_EQ(copias(nomes, "libgcc_s."), 1) << rotulo << ": " << juntos(nomes);
  EXPECT_EQ(copias(nomes, "libsimdjson."), 1) << rotulo << ": " << juntos(nomes);
}

const char* const kRelatorio = "LD_DEBUG=files";
const char* const kOrganizacao = "TARV_ORGANIZATION=org-acme";

class CargaTardia : public Cenario {};

TEST_F(CargaTardia, QuemNadaEnviaNaoCarregaRedeNemCifra) {
  // The cache of names is filled by a first completion, which asks the platform.
  const std::vector<std::string> completar{"__completar", "zsh", "deploy", ""};
  auto primeira = tarvNaPlataforma(completar, comAmbiente({kOrganizacao}));
  ASSERT_EQ(primeira.codigo, 0) << primeira.erro;
  ASSERT_NE(primeira.saida, "");

  struct Caso {
    std::vector<std::string> args;
    int codigo;
  };
  const Caso casos[] = {
      {{"version"}, 0},       {{"--help"}, 0},     {{"deploy", "--help"}, 0},
      {{"projects", "x"}, 2}, {{"nada-disso"}, 2}, {completar, 0},
  };
  for (const auto& c : casos) {
    const fs::path relato = home() / "ld";
    auto r = tarvNaPlataforma(
        c.args, comAmbiente({kRelatorio, kOrganizacao, "LD_DEBUG_OUTPUT=" + relato.string()}));
    const auto nomes = carregadosEm(relato, r);
    const std::string rotulo = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.codigo, c.codigo) << rotulo;
    EXPECT_TRUE(contem(nomes, "libc.so.6")) << rotulo << ": " << juntos(nomes);
    EXPECT_FALSE(carregouRedeOuCifra(nomes)) << rotulo << ": " << juntos(nomes);
    umRuntime(nomes, rotulo);
    if (c.args == completar) {
      EXPECT_EQ(r.saida, primeira.saida);
    }
  }
}

// A followed publication's events are read by the JSON library as they arrive, over libcurl: the
// runtime is still the one.
TEST_F(CargaTardia, PedidoCarregaARedeEFunciona) {
  struct Caso {
    std::vector<std::string> args;
    std::string trecho;
  };
  const Caso casos[] = {
      {{"projects", "get", "loja", "--json"}, R"("id": "prj-loja")"},
      {{"logs", "dep-api-3", "--follow", "--json"}, R"("state":"queued")"},
  };
  for (const auto& c : casos) {
    auto r = tarvNaPlataforma(c.args, comAmbiente({kRelatorio, kOrganizacao}));
    EXPECT_EQ(r.codigo, 0) << c.args[0] << ": " << r.erro;
    EXPECT_NE(r.saida.find(c.trecho), std::string::npos) << r.saida;
    const auto nomes = carregados(r.erro);
    EXPECT_TRUE(contem(nomes, "libcurl.so.4")) << c.args[0] << ": " << juntos(nomes);
    EXPECT_TRUE(contem(nomes, "libssl.so.3")) << c.args[0] << ": " << juntos(nomes);
    umRuntime(nomes, c.args[0]);
  }
}

// The files a completion reads are read by the JSON library, and nothing of the network is
// loaded for them; a large cache entry with a key nobody reads gives the same names.
TEST_F(CargaTardia, CompletarLeComABibliotecaDeJSONSemARede) {
  const std::vector<std::string> completar{"__completar", "zsh", "deploy", ""};
  auto primeira = tarvNaPlataforma(completar, comAmbiente({kOrganizacao}));
  ASSERT_EQ(primeira.codigo, 0) << primeira.erro;
  ASSERT_NE(primeira.saida, "");
  std::vector<fs::path> entradas;
  for (const auto& e : fs::directory_iterator(home() / ".cache" / "tarv")) entradas.push_back(e);
  ASSERT_EQ(entradas.size(), 1u);
  std::ifstream lida(entradas[0]);
  const std::string entrada{std::istreambuf_iterator<char>(lida), {}};
  ASSERT_EQ(entrada.back(), '}');

  // The entry with a key nobody reads, padded to `tamanho` bytes.
  const auto com = [&](std::size_t tamanho) {
    const std::string abre = entrada.substr(0, entrada.size() - 1) + R"(,"preenchimento":")";
    return abre + std::string(tamanho - abre.size() - 2, 'x') + "\"}";
  };
  for (const std::size_t tamanho : {entrada.size() + 32, std::size_t{100 * 1024}}) {
    const std::string texto = com(tamanho);
    ASSERT_EQ(texto.size(), tamanho);
    std::ofstream(entradas[0], std::ios::trunc) << texto;
    const fs::path relato = home() / "ld";
    auto r = tarvNaPlataforma(
        completar, comAmbiente({kRelatorio, kOrganizacao, "LD_DEBUG_OUTPUT=" + relato.string()}));
    EXPECT_EQ(r.saida, primeira.saida) << tamanho;
    EXPECT_EQ(r.codigo, 0) << tamanho;
    const auto nomes = carregadosEm(relato, r);
    umRuntime(nomes, std::to_string(tamanho));
    EXPECT_FALSE(carregouRedeOuCifra(nomes)) << tamanho << ": " << juntos(nomes);
  }
}

// The platform's token, sealed in the session file with a key from a stand-in keychain: the
// request goes out with it only if the file was opened, and the cipher is loaded for that,
// before the HTTP library.
TEST_F(CargaTardia, SessaoCifradaCarregaACifraEAbre) {
  const std::string chave = tarv::BytesAleatorios(32).value();
  const fs::path chaveiro = bin() / "secret-tool";
  std::ofstream(chaveiro) << "#!/bin/sh\n[ \"$1\" = lookup ] && echo "
                          << tarv::CodificarBase64(chave) << "\n";
  fs::permissions(chaveiro, fs::perms::owner_all);
  tarv::Sessao s;
  s.Contexto = "ses-1";
  s.BaseAPI = plataforma().api();
  s.ClientID = "tarv-cli";
  s.AccessToken = plataforma().token();
  const fs::path arquivo = configuracao() / "tarv" / "sessao.json";
  fs::create_directories(arquivo.parent_path());
  std::ofstream(arquivo) << tarv::Cifrar(chave, tarv::paraJSON(s).value()).value();
  fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write);

  auto r = tarvNaPlataforma({"orgs", "list", "--json"}, comAmbiente({"TARV_TOKEN", kRelatorio}));
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_NE(r.saida.find(R"("id": "org-acme")"), std::string::npos) << r.saida;
  const auto nomes = carregados(r.erro);
  EXPECT_LT(posicao(nomes, "libcrypto.so.3"), posicao(nomes, "libcurl.so.4")) << juntos(nomes);
  EXPECT_TRUE(contem(nomes, "libcurl.so.4")) << juntos(nomes);
}

// A libcurl that cannot be loaded, or lacks a function, is said in one line when the first request
// needs it; runs that send nothing never notice. (The JSON library and the C++ runtime are
// linked: a broken copy of either stops every run at exec, in the dynamic loader.)
TEST_F(CargaTardia, InstalacaoQuebrada) {
  const fs::path pasta = bin() / "bibliotecas";
  fs::create_directories(pasta);
  const std::string prefixo = "tarv: não foi possível carregar uma biblioteca: ";
  const std::string curl = (pasta / "libcurl.so.4").string();
  struct Caso {
    const char* nome;
    std::function<void()> preparo;
    std::string erro;
  };
  const Caso casos[] = {
      {"libcurl vazia", [&] { std::ofstream(curl).flush(); },
       prefixo + curl + ": file too short\n"},
      {"libcurl sem as funções",
       [&] {
         fs::remove(curl);
         fs::copy_file("/lib/x86_64-linux-gnu/libz.so.1", curl);
       },
       prefixo + curl + ": undefined symbol: curl_url, version CURL_OPENSSL_4\n"},
  };
  const std::string ld = "LD_LIBRARY_PATH=" + pasta.string();
  for (const auto& c : casos) {
    c.preparo();
    auto pedido = tarvNaPlataforma({"projects", "get", "loja"}, comAmbiente({ld, kOrganizacao}));
    EXPECT_EQ(pedido.erro, c.erro) << c.nome;
    EXPECT_EQ(pedido.saida, "") << c.nome;
    EXPECT_EQ(pedido.codigo, 1) << c.nome;

    auto versao = tarv({"version"}, comAmbiente({ld}));
    EXPECT_EQ(versao.erro, "") << c.nome;
    EXPECT_EQ(versao.codigo, 0) << c.nome;
  }
}

// The program never defines a function of those libraries: it calls them through its tables, so
// nothing it offers could stand in for one when libcurl calls into itself or libssl into
// libcrypto.
TEST(CargaTardiaNoBinario, NaoOfereceAsFuncoesDasBibliotecas) {
  Pedido p;
  p.programa = "/usr/bin/nm";
  p.args = {"-D", "--defined-only", TARV_BINARIO};
  p.ambiente = {"LC_ALL=C"};
  auto r = executar(p);
  ASSERT_EQ(r.codigo, 0) << r.erro;
  EXPECT_NE(r.saida, "");  // the C library's variables, at least
  static const std::regex funcao(R"( (curl|EVP|RAND)_\w+)");
  std::smatch m;
  EXPECT_FALSE(std::regex_search(r.saida, m, funcao)) << m.str();
}

// The binary carries no C++ runtime or unwinder of its own (its full symbol table would name
// them): the shared ones above are the only ones, and an exception thrown by a library it loads
// is caught by the same runtime that threw it.
TEST(CargaTardiaNoBinario, RuntimeCompartilhado) {
  Pedido p;
  p.programa = "/usr/bin/nm";
  p.args = {"--defined-only", TARV_BINARIO};
  p.ambiente = {"LC_ALL=C"};
  auto r = executar(p);
  ASSERT_EQ(r.codigo, 0) << r.erro;
  ASSERT_NE(r.saida.find(" main\n"), std::string::npos) << "sem tabela de símbolos";
  static const std::regex runtime(
      R"( (__cxa_throw|__gxx_personality_v0|_Unwind_RaiseException)\n)");
  std::smatch m;
  EXPECT_FALSE(std::regex_search(r.saida, m, runtime)) << m.str();
}

// A C++ exception thrown inside a library loaded at run time reaches the program's handler, in a
// program linked as the shipped binary is (tests/e2e/excecao).
TEST(CargaTardiaNoBinario, ExcecaoDeBibliotecaCarregadaEPega) {
  Pedido p;
  p.programa = PEGAR_EXCECAO_BINARIO;
  p.args = {BIBLIOTECA_QUE_LANCA};
  auto r = executar(p);
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_EQ(r.saida, "pegou: lançada pela biblioteca\n");
  EXPECT_EQ(r.erro, "");
}

}  // namespace
}  // namespace e2e
