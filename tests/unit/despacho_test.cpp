#include "cli/despacho.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/comandos.h"
#include "cli/erros_de_uso.h"

namespace tarv::cli {
namespace {

// Runs one command line in-process against the real table and records what it printed.
struct Execucao {
  int codigo;
  std::string saida, erro;
};

const Tabela& tabelaReal() {
  static const Tabela t = [] {
    if (tabelaDeComandos().empty()) registrarComandos();
    return tabelaDeComandos();
  }();
  return t;
}

Execucao rodar(const Tabela& tabela, std::vector<std::string> args) {
  std::ostringstream saida, erro;
  Ambiente amb;
  amb.Saida = &saida;
  amb.Erro = &erro;
  amb.Entrada = std::make_shared<EntradaDeTexto>("");
  amb.Args = std::move(args);
  Contexto ctx;
  const int codigo = executarCom(tabela, ctx, amb);
  return {codigo, saida.str(), erro.str()};
}

Execucao rodar(std::vector<std::string> args) {
  return rodar(tabelaReal(), std::move(args));
}

const char* const kAjudaGeral =
    "tarv — a linha de comando da plataforma Tarv.\n\n"
    "  Ela fala com a MESMA API que o console, a mesma que os agentes. Não existe\n"
    "  caminho privado: nenhum comando aqui alcança Kubernetes, OpenStack ou o banco.\n\n"
    "Uso:\n"
    "  tarv <comando> [argumentos]\n\n"
    "Comandos:\n"
    "  access       concede, altera e revoga o acesso de alguém ao Tarv\n"
    "  artifacts    as versões já construídas de um serviço, com o digest de cada uma\n"
    "  auth         guarda a credencial e prova que ela funciona\n"
    "  deploy       publica um serviço e acompanha até o fim\n"
    "  environments lista, cria e detalha ambientes\n"
    "  logs         acompanha a saída de uma publicação ou da aplicação\n"
    "  orgs         lista as organizações e escolhe a que fica em escopo\n"
    "  projects     lista, cria e exclui projetos\n"
    "  promote      sobe num serviço a versão já construída e verificada de outro\n"
    "  releases     o histórico imutável de ativações de um serviço\n"
    "  security     a análise de vulnerabilidades da imagem que está no ar\n"
    "  services     lista e cria serviços\n"
    "  source       de onde o projeto publica\n"
    "  status       o retrato de um projeto: ambientes, serviços e o que está no ar\n"
    "  users        as pessoas do realm da organização, e o acesso de cada uma\n"
    "  version      a procedência deste binário\n"
    "\nAmbiente:\n"
    "  TARV_API_BASE_URL   endereço da API; sobrescreve o configurado\n"
    "  TARV_TOKEN          credencial; sobrescreve a gravada e NÃO é gravada\n"
    "  TARV_ORGANIZATION   organização em escopo\n"
    "  TARV_CONFIG         caminho do arquivo de configuração\n\n"
    "Rode `tarv <comando> --help` para o detalhe de um comando.\n";

TEST(Despacho, AjudaGeral) {
  for (auto args : std::vector<std::vector<std::string>>{
           {}, {"help"}, {"-h"}, {"--help"}, {"help", "projects"}, {"--help", "xyz"}}) {
    const auto r = rodar(args);
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.saida, kAjudaGeral);
    EXPECT_EQ(r.erro, "");
  }
}

TEST(Despacho, AjudaDoComandoEmQualquerPosicao) {
  const std::string ajudaStatus =
      "tarv status — o retrato de um projeto: ambientes, serviços e o que está no ar\n\n"
      "Uso:\n  tarv status <projeto> [--json]\n";
  EXPECT_EQ(rodar({"status", "--help"}).saida, ajudaStatus);
  const auto deploy = rodar({"deploy", "api", "--ref", "-h"});
  EXPECT_EQ(deploy.codigo, 0);
  EXPECT_TRUE(deploy.saida.starts_with(
      "tarv deploy — publica um serviço e acompanha até o fim\n\nUso:\n"
      "  tarv deploy <serviço> [--ref NOME] [--subdir CAMINHO] [--detach] [--json]\n\n"
      "Publicar é assíncrono e durável"));
  EXPECT_TRUE(deploy.saida.ends_with("num\npipeline sem inspecionar a saída.\n"));
  const auto auth = rodar({"auth", "--help"});
  EXPECT_NE(auth.saida.find("    tarv auth login --email maria@empresa.example\n"),
            std::string::npos);
}

TEST(Despacho, ComandoDesconhecido) {
  struct Caso {
    std::string digitado, esperado;
  };
  const Caso casos[] = {
      {"projcts",
       "tarv: comando desconhecido: \"projcts\"\n      você quis dizer \"projects\"?\n\n"
       "Rode `tarv --help` para a lista.\n"},
      {"vresion",
       "tarv: comando desconhecido: \"vresion\"\n      você quis dizer \"version\"?\n\n"
       "Rode `tarv --help` para a lista.\n"},
      {"xyz", "tarv: comando desconhecido: \"xyz\"\n\nRode `tarv --help` para a lista.\n"},
      {"ambientes",
       "tarv: comando desconhecido: \"ambientes\"\n\nRode `tarv --help` para a lista.\n"},
      {"--HELP", "tarv: comando desconhecido: \"--HELP\"\n\nRode `tarv --help` para a lista.\n"},
      {"Deploy",
       "tarv: comando desconhecido: \"Deploy\"\n      você quis dizer \"deploy\"?\n\n"
       "Rode `tarv --help` para a lista.\n"},
  };
  for (const auto& c : casos) {
    const auto r = rodar({c.digitado});
    EXPECT_EQ(r.codigo, 2) << c.digitado;
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erro, c.esperado);
  }
}

TEST(Despacho, DistanciaEmBytes) {
  EXPECT_EQ(distancia("projcts", "projects"), 1u);
  EXPECT_EQ(distancia("vresion", "version"), 2u);
  EXPECT_EQ(distancia("", "abc"), 3u);
  EXPECT_EQ(distancia("abc", ""), 3u);
  EXPECT_EQ(distancia("kitten", "sitting"), 3u);
  // Each two-byte letter substituted for an ASCII one costs 2.
  EXPECT_EQ(distancia("lógs", "logs"), 2u);
  EXPECT_EQ(maisParecidoEm(tabelaReal(), "ambientes"), "");
  const std::string lorgs = maisParecidoEm(tabelaReal(), "lorgs");
  EXPECT_TRUE(lorgs == "logs" || lorgs == "orgs");
}

Resultado<void> devolveUso(const Contexto&, Ambiente&, Args) {
  return usoInvalido("subcomando desconhecido: %q", {"x y"});
}
Resultado<void> devolveIndefinicao(const Contexto&, Ambiente&, Args) {
  return falha(Erro::embrulhar(indefinicao("a análise não concluiu"), "por fora: "));
}
Resultado<void> devolveCancelamento(const Contexto&, Ambiente&, Args) {
  return falha(Erro::embrulhar(ErrCancelado, "tarv: GET /x: "));
}
Resultado<void> devolvePrazo(const Contexto&, Ambiente&, Args) {
  return falha(Erro::embrulhar(ErrPrazoEsgotado, "tarv: GET /x: "));
}
Resultado<void> devolveComum(const Contexto&, Ambiente&, Args) {
  return falha("linha um\n      linha dois");
}
Resultado<void> recebeArgs(const Contexto&, Ambiente& amb, Args args) {
  for (const auto& a : args) *amb.Saida << a << ';';
  return {};
}

Tabela tabelaDeTeste() {
  Tabela t;
  for (auto [nome, fn] :
       std::initializer_list<std::pair<const char*, Manipulador>>{{"uso", devolveUso},
                                                                  {"indef", devolveIndefinicao},
                                                                  {"cancel", devolveCancelamento},
                                                                  {"prazo", devolvePrazo},
                                                                  {"comum", devolveComum},
                                                                  {"eco", recebeArgs}})
    EXPECT_TRUE(registrarEm(t, {nome, "resumo de " + std::string(nome), std::string(nome) + " <x>",
                                "detalhe\n\n", fn}));
  return t;
}

TEST(Despacho, RelatoPorTipoDeErro) {
  const Tabela t = tabelaDeTeste();
  struct Caso {
    std::string nome;
    int codigo;
    std::string saida, erro;
  };
  const std::string ajudaUso = "tarv uso — resumo de uso\n\nUso:\n  tarv uso <x>\n\ndetalhe\n";
  const Caso casos[] = {
      {"uso", 2, ajudaUso, "tarv uso: subcomando desconhecido: \"x y\"\n\n"},
      {"indef", 3, "", "a análise não concluiu\n"},
      {"cancel", 130, "", "\ninterrompido\n"},
      {"prazo", 1, "", "erro: tarv: GET /x: prazo esgotado\n"},
      {"comum", 1, "", "erro: linha um\n      linha dois\n"},
  };
  for (const auto& c : casos) {
    const auto r = rodar(t, {c.nome});
    EXPECT_EQ(r.codigo, c.codigo) << c.nome;
    EXPECT_EQ(r.saida, c.saida) << c.nome;
    EXPECT_EQ(r.erro, c.erro) << c.nome;
  }
}

TEST(Despacho, HelpComoArgumentoChegaAoManipulador) {
  const auto r = rodar(tabelaDeTeste(), {"eco", "help", "a"});
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.saida, "help;a;");
  EXPECT_TRUE(
      rodar({"auth", "help"}).erro.starts_with("tarv auth: subcomando desconhecido: \"help\"\n\n"));
}

TEST(Despacho, NomeDuplicado) {
  Tabela t;
  ASSERT_TRUE(registrarEm(t, {"orgs", "", "", "", devolveComum}));
  const auto r = registrarEm(t, {"orgs", "", "", "", devolveComum});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem(), "cli: comando duplicado: orgs");
}

TEST(Despacho, Versao) {
  std::ostringstream saida, erro;
  Ambiente amb;
  amb.Saida = &saida;
  amb.Erro = &erro;
  amb.Versao = "2026-12-14+abcdef0";
  amb.Revisao = " ";
  amb.Args = {"version", "ignorado", "--json"};
  Contexto ctx;
  EXPECT_EQ(executarCom(tabelaReal(), ctx, amb), 0);
  EXPECT_EQ(saida.str(),
            "{\n  \"revisao\": \"desconhecida\",\n  \"versao\": \"2026-12-14+abcdef0\"\n}\n");
  const auto simples = rodar({"version"});
  EXPECT_EQ(simples.saida, "tarv desconhecida (desconhecida)\n");
}

}  // namespace
}  // namespace tarv::cli
