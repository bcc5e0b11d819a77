// The pure pieces of completion: which list a position names, the cache entry and its
// freshness, and the lines each shell reads.
#include "cli/completar_nomes.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>

#include "arquivos_de_teste.h"
#include "cli/alvo_da_completacao.h"
#include "cli/cache_de_nomes.h"
#include "cli/comandos.h"

namespace tarv::cli {
namespace {

using namespace std::chrono;
using Palavras = std::vector<std::string>;
namespace fs = std::filesystem;

const Tabela& tabelaReal() {
  static const Tabela tabela = tabelaDoPrograma();
  return tabela;
}

// Read by each command's declaration: the subcommand, the positional argument's place and the
// flag before. Projects and services are offered by name, except where the value goes out as
// an identifier.
TEST(AlvoDaCompletacao, PelaDeclaracaoDoComando) {
  struct Caso {
    Palavras palavras;
    std::optional<Lista> lista;
    std::string servico = "";
    bool porNome = false;
  };
  constexpr bool kNome = true;
  const Caso casos[] = {
      {{"orgs", "use", ""}, Lista::Organizacoes},
      {{"orgs", "use", "org-a", ""}, std::nullopt},
      {{"orgs", "list", ""}, std::nullopt},
      {{"orgs", ""}, std::nullopt},
      {{"orgs", "usar", ""}, std::nullopt},
      {{"projects", "get", "lo"}, Lista::Projetos, "", kNome},
      {{"projects", "--json", "delete", ""}, Lista::Projetos, "", kNome},
      {{"projects", "get", "--jq", ".name", ""}, Lista::Projetos, "", kNome},
      {{"projects", "--jq=.id", "get", ""}, Lista::Projetos, "", kNome},
      {{"projects", "get", "--jq", ""}, std::nullopt},
      {{"projects", "delete", "--yes", ""}, Lista::Projetos, "", kNome},
      {{"projects", "create", ""}, std::nullopt},
      {{"environments", "list", ""}, Lista::Projetos, "", kNome},
      {{"environments", "route", ""}, Lista::Ambientes},
      {{"environments", "get", ""}, Lista::Ambientes},
      {{"environments", "create", "qa", "--project", ""}, Lista::Projetos, "", kNome},
      {{"environments", "create", "qa", "--kind", ""}, std::nullopt},
      {{"services", "list", "--env", ""}, Lista::Ambientes},
      {{"services", "create", "fila", "--env", ""}, Lista::Ambientes},
      {{"services", "get", ""}, Lista::Servicos, "", kNome},
      {{"source", "set", ""}, Lista::Projetos, "", kNome},
      {{"source", "set", "prj-a", "--repo", ""}, std::nullopt},
      {{"status", ""}, Lista::Projetos, "", kNome},
      {{"status", "prj-a", ""}, std::nullopt},
      {{"deploy", ""}, Lista::Servicos, "", kNome},
      {{"deploy", "--detach", ""}, Lista::Servicos, "", kNome},
      {{"deploy", "--ref", ""}, std::nullopt},
      {{"deploy", "--ref", "main", ""}, Lista::Servicos, "", kNome},
      {{"deploy", "--branch", "main", ""}, Lista::Servicos, "", kNome},
      {{"deploy", "svc-a", ""}, std::nullopt},
      {{"deploy", "-"}, std::nullopt},
      {{"artifacts", ""}, Lista::Servicos, "", kNome},
      {{"security", ""}, Lista::Servicos, "", kNome},
      {{"security", "--severity", "high", ""}, Lista::Servicos, "", kNome},
      {{"releases", ""}, Lista::Servicos, "", kNome},
      {{"releases", "--get", ""}, std::nullopt},
      {{"logs", ""}, Lista::Implantacoes},
      {{"logs", "--follow", "--since", "ev-1", ""}, Lista::Implantacoes},
      {{"logs", "--project", ""}, Lista::Projetos, "", kNome},
      {{"promote", ""}, Lista::Servicos, "", kNome},
      {{"promote", "svc-p", "--from", ""}, Lista::Servicos, "", kNome},
      {{"promote", "svc-p", "--from", "svc-s", "--release", ""}, Lista::Releases, "svc-s"},
      {{"promote", "--from", "svc-s", "svc-p", "--json", "--artifact", ""},
       Lista::Artefatos,
       "svc-s"},
      {{"promote", "--artifact", ""}, std::nullopt},
      {{"promote", "svc-p", "--artifact", ""}, Lista::Artefatos, "svc-p"},
      {{"promote", "svc-p", "--detach", "--release", ""}, Lista::Releases, "svc-p"},
      {{"users", "get", ""}, Lista::Pessoas},
      {{"users", "resend-password-setup", ""}, Lista::Pessoas},
      {{"users", "search", ""}, std::nullopt},
      {{"users", "create", "--project", ""}, Lista::Projetos},
      {{"users", "create", "--role", "member", "--project", "prj-a", "--project", ""},
       Lista::Projetos},
      {{"access", "revoke", ""}, Lista::Pessoas},
      {{"access", "grant", "usr-a", "--project", ""}, Lista::Projetos},
      {{"access", "update", "usr-a", "--project", ""}, Lista::Projetos},
      {{"access", "grant", "usr-a", "--role", ""}, std::nullopt},
      {{"auth", "login", "--api", ""}, std::nullopt},
      {{"version", ""}, std::nullopt},
      {{"nada", ""}, std::nullopt},
      {{"deploy"}, std::nullopt},
  };
  for (const auto& c : casos) {
    const auto alvo = alvoDaCompletacao(tabelaReal(), c.palavras);
    const std::string nome = ::testing::PrintToString(c.palavras);
    ASSERT_EQ(alvo.has_value(), c.lista.has_value()) << nome;
    if (!alvo) continue;
    EXPECT_EQ(alvo->lista, *c.lista) << nome;
    EXPECT_EQ(alvo->servico, c.servico) << nome;
    EXPECT_EQ(alvo->porNome, c.porNome) << nome;
  }
}

// A flag that counts only as the first word, and a declared value flag with nothing named.
TEST(AlvoDaCompletacao, FlagSoNoComecoEValorSemLista) {
  Tabela tabela;
  tabela["cmd"] = Comando{
      .Nome = "cmd",
      .Resumo = "",
      .Uso = "",
      .Detalhe = "",
      .Subcomandos = {{.Posicionais = {{"serviço", Lista::Servicos}, {"outro", Lista::Pessoas}},
                       .Flags = {{.Nome = "--get",
                                  .ComValor = true,
                                  .Nomeia = Lista::Implantacoes,
                                  .SoNoComeco = true},
                                 {.Nome = "--texto", .ComValor = true}}}}};
  EXPECT_EQ(alvoDaCompletacao(tabela, {"cmd", "--get", ""})->lista, Lista::Implantacoes);
  // Not first: an unknown dash word, passed over; the next word is the first positional.
  EXPECT_EQ(alvoDaCompletacao(tabela, {"cmd", "svc", "--get", ""})->lista, Lista::Pessoas);
  // A flag's value is no positional argument, even one that names nothing.
  EXPECT_FALSE(alvoDaCompletacao(tabela, {"cmd", "--texto", ""}));
  EXPECT_EQ(alvoDaCompletacao(tabela, {"cmd", "--texto", "x", ""})->lista, Lista::Servicos);
  EXPECT_EQ(alvoDaCompletacao(tabela, {"cmd", "--texto", "x", "svc", ""})->lista, Lista::Pessoas);
  EXPECT_FALSE(alvoDaCompletacao(tabela, {"cmd", "a", "b", ""}));
}

TEST(CacheDeNomes, EntradaIdaEVolta) {
  const ListaDeNomes lista{"https://api.x/api/v1", "org-a", Lista::Releases, "svc/../x"};
  const EntradaDeNomes e{chaveDe(lista), 1797249600, {{"rel-1", "revisão 1", "active", ""}}};
  auto json = codificarEntrada(e);
  ASSERT_TRUE(json.has_value());
  auto lida = decodificarEntrada(*json, chaveDe(lista));
  ASSERT_TRUE(lida.has_value());
  EXPECT_EQ(lida->BuscadoEm, e.BuscadoEm);
  ASSERT_EQ(lida->Itens.size(), 1u);
  EXPECT_EQ(lida->Itens[0].Titulo, "revisão 1");
  // Another list's key, or text that is not an entry, counts as missing.
  EXPECT_FALSE(decodificarEntrada(*json, chaveDe({lista.api, "org-b", Lista::Releases, ""})));
  EXPECT_FALSE(decodificarEntrada("{\"chave\":", chaveDe(lista)));
  // Outside text never reaches the file name.
  const std::string arquivo = arquivoDe(lista);
  EXPECT_EQ(arquivo.find('/'), std::string::npos) << arquivo;
  EXPECT_EQ(arquivo.find(".."), std::string::npos) << arquivo;
  EXPECT_TRUE(arquivo.ends_with(".json"));
}

// The password an address may carry stays out of the key and of the file name; the rest of
// the address still tells installations apart.
TEST(CacheDeNomes, SemSenhaDoEndereco) {
  const ListaDeNomes comSenha{"https://ana:segredo@api.x/api/v1", "org-a", Lista::Projetos, ""};
  const ListaDeNomes semSenha{"https://ana@api.x/api/v1", "org-a", Lista::Projetos, ""};
  EXPECT_EQ(chaveDe(comSenha).find("segredo"), std::string::npos) << chaveDe(comSenha);
  EXPECT_EQ(chaveDe(comSenha), chaveDe(semSenha));
  EXPECT_EQ(arquivoDe(comSenha), arquivoDe(semSenha));
  EXPECT_NE(arquivoDe(comSenha),
            arquivoDe({"https://bia@api.x/api/v1", "org-a", Lista::Projetos, ""}));
}

std::vector<NomeOferecido> nomesDeTamanho(std::size_t quantos, std::size_t bytes = 5) {
  std::vector<NomeOferecido> nomes;
  for (std::size_t i = 0; i < quantos; ++i) {
    std::string nome = "n" + std::to_string(i);
    nome.resize(std::max(bytes, nome.size()), 'x');
    nomes.push_back({nome, "", "", ""});
  }
  return nomes;
}

TEST(CacheDeNomes, LimitesDosNomes) {
  EXPECT_EQ(limitarNomes(nomesDeTamanho(10000)).size(), 10000u);
  const auto demais = limitarNomes(nomesDeTamanho(10001));
  ASSERT_EQ(demais.size(), 10000u);
  EXPECT_EQ(demais.back().Nome, "n9999");

  // A name too long is dropped whole, never cut into another name.
  auto nomes = nomesDeTamanho(1, 256);
  nomes.push_back(nomesDeTamanho(1, 257)[0]);
  nomes.push_back({"fim", "", "", ""});
  const auto limitados = limitarNomes(nomes);
  ASSERT_EQ(limitados.size(), 2u);
  EXPECT_EQ(limitados[0].Nome.size(), 256u);
  EXPECT_EQ(limitados[1].Nome, "fim");

  // So is an item whose name people type is too long, though its identifier is short.
  std::vector<NomeOferecido> legiveis;
  for (const std::size_t bytes : {256u, 257u})
    legiveis.push_back({"id-" + std::to_string(bytes), "", "", "", std::string(bytes, 'x')});
  const auto legiveisLimitados = limitarNomes(legiveis);
  ASSERT_EQ(legiveisLimitados.size(), 1u);
  EXPECT_EQ(legiveisLimitados[0].Nome, "id-256");
}

// Read back, an entry gives its names within the bounds, and one larger than its cap is not
// read at all.
TEST(CacheDeNomes, EntradaLidaDentroDosLimites) {
  teste::DiretorioTemporario dir;
  const PastaAberta pasta(open(dir.caminho().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const ListaDeNomes lista{"https://api.x/api/v1", "org-a", Lista::Servicos, ""};
  auto nomes = nomesDeTamanho(10001);
  nomes.insert(nomes.begin(), nomesDeTamanho(1, 257)[0]);
  ASSERT_TRUE(gravarEntrada(pasta, lista, {chaveDe(lista), 1797249600, nomes}));
  auto lida = lerEntrada(pasta, lista);
  ASSERT_TRUE(lida.has_value());
  ASSERT_EQ(lida->Itens.size(), 10000u);
  EXPECT_EQ(lida->Itens.front().Nome, "n0xxx");

  const fs::path arquivo = dir.caminho() / arquivoDe(lista);
  const std::string json = *codificarEntrada({chaveDe(lista), 1797249600, {{"svc-a", "", "", ""}}});
  for (std::size_t tamanho : {kMaximoDaEntrada, kMaximoDaEntrada + 1}) {
    std::ofstream(arquivo, std::ios::trunc) << json << std::string(tamanho - json.size(), ' ');
    ASSERT_EQ(fs::file_size(arquivo), tamanho);
    EXPECT_EQ(lerEntrada(pasta, lista).has_value(), tamanho == kMaximoDaEntrada) << tamanho;
  }
}

TEST(CacheDeNomes, Frescor) {
  EXPECT_TRUE(fresca(1000, 1000));
  EXPECT_TRUE(fresca(1000, 1059));
  EXPECT_FALSE(fresca(1000, 1060));
  EXPECT_FALSE(fresca(1000, 999));  // fetched "in the future": the clock went back
}

TEST(Ofertas, CadaShellSuaLinha) {
  // 2026-12-14T12:00:00Z
  const system_clock::time_point agora{seconds(1797249600)};
  const std::vector<NomeOferecido> nomes = {
      {"svc-a", "api", "no ar", "2026-12-14T11:00:00Z"},
      {"a:b", "", "", ""},
      {"x\ty\n", "fim\nde\tlinha \x1b[31m", "", ""},
      {"", "sem nome", "", ""},
  };
  EXPECT_EQ(ofertas(nomes, "bash", agora), "svc-a\na:b\nx y \n");
  EXPECT_EQ(ofertas(nomes, "fish", agora),
            "svc-a\tapi · no ar · 1h atrás\na:b\t\nx y \tfim de linha ^[[31m\n");
  EXPECT_EQ(ofertas(nomes, "zsh", agora),
            "svc-a:api · no ar · 1h atrás\na\\:b:\nx y :fim de linha ^[[31m\n");
  EXPECT_EQ(ofertas(nomes, "tcsh", agora), "");
}

// By the names people type, the identifier opens the description; a title that only repeats
// the name is left out, and an item without such a name keeps its identifier.
TEST(Ofertas, PelosNomes) {
  const system_clock::time_point agora{seconds(1797249600)};
  const auto nomes = pelosNomes({
      {"prj-loja", "Loja virtual", "active", "2026-12-14T11:00:00Z", "loja"},
      {"svc-api", "api", "no ar", "", "api"},
      {"prj-velho", "velho", "", "", ""},
      {"prj-b:c", "", "", "", "b:c"},
  });
  EXPECT_EQ(ofertas(nomes, "bash", agora), "loja\napi\nprj-velho\nb:c\n");
  EXPECT_EQ(ofertas(nomes, "fish", agora),
            "loja\tprj-loja · Loja virtual · active · 1h atrás\napi\tsvc-api · no ar\n"
            "prj-velho\tvelho\nb:c\tprj-b:c\n");
  EXPECT_EQ(ofertas(nomes, "zsh", agora),
            "loja:prj-loja · Loja virtual · active · 1h atrás\napi:svc-api · no ar\n"
            "prj-velho:velho\nb\\:c:prj-b:c\n");
}

}  // namespace
}  // namespace tarv::cli
