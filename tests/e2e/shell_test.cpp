// The shell end to end: help, version, unknown commands and a command not built yet, byte for
// byte.
#include <string_view>

#include "cenario.h"

namespace tarv::build {
extern const std::string_view Versao;
extern const std::string_view Revisao;
}  // namespace tarv::build

namespace e2e {
namespace {

const char* const AjudaGeral =
    "tarv — a linha de comando da plataforma Tarv.\n"
    "\n"
    "  Ela fala com a MESMA API que o console, a mesma que os agentes. Não existe\n"
    "  caminho privado: nenhum comando aqui alcança Kubernetes, OpenStack ou o banco.\n"
    "\n"
    "Uso:\n"
    "  tarv <comando> [argumentos]\n"
    "\n"
    "Comandos:\n"
    "  access       concede, altera e revoga o acesso de alguém ao Tarv\n"
    "  api          faz uma chamada qualquer à API com a credencial em uso\n"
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
    "\n"
    "Ambiente:\n"
    "  TARV_API_BASE_URL   endereço da API; sobrescreve o configurado\n"
    "  TARV_TOKEN          credencial; sobrescreve a gravada e NÃO é gravada\n"
    "  TARV_ORGANIZATION   organização em escopo\n"
    "  TARV_CONFIG         caminho do arquivo de configuração\n"
    "  TARV_PROFILE        perfil desta execução, como `--profile NOME` em qualquer\n"
    "                      comando; sem os dois, vale o `.tarv-perfil` do diretório\n"
    "                      atual ou de um pai, e por fim o perfil padrão\n"
    "  TARV_RETRIES        quantas vezes repetir um pedido que falhou no caminho, quando\n"
    "                      repetir é seguro (0 a 10; sem ela, 3)\n"
    "  TARV_NO_PROMPT      com qualquer valor, nada é perguntado: um nome que falta é\n"
    "                      erro de uso, como fora de um terminal\n"
    "  NO_COLOR            com qualquer valor, sem cores (CLICOLOR_FORCE=1 as força)\n"
    "\n"
    "Rode `tarv <comando> --help` para o detalhe de um comando.\n";

std::string ouDesconhecida(std::string_view v) {
  return v.find_first_not_of(" \t\n") == std::string_view::npos ? "desconhecida" : std::string(v);
}

using Shell = Cenario;

// Every way of asking for help, every unknown word and every usage error is a case in
// tests/unit/despacho_test.cpp; here, one of each through the real binary.
TEST_F(Shell, AjudaGeral) {
  auto ex = tarv({});
  EXPECT_EQ(ex.saida, AjudaGeral);
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);
}

TEST_F(Shell, ComandoDesconhecido) {
  auto ex = tarv({"projcts"});
  EXPECT_EQ(ex.saida, "");
  EXPECT_EQ(ex.erro,
            "tarv: comando desconhecido: \"projcts\"\n"
            "      você quis dizer \"projects\"?\n"
            "\n"
            "Rode `tarv --help` para a lista.\n");
  EXPECT_EQ(ex.codigo, 2);
}

TEST_F(Shell, Versao) {
  const std::string versao = ouDesconhecida(tarv::build::Versao);
  const std::string revisao = ouDesconhecida(tarv::build::Revisao);
  auto ex = tarv({"version"});
  EXPECT_EQ(ex.saida, "tarv " + versao + " (" + revisao + ")\n");
  EXPECT_EQ(ex.erro, "");
  EXPECT_EQ(ex.codigo, 0);

  auto json = tarv({"version", "--json", "ignorado"});
  EXPECT_EQ(json.saida,
            "{\n  \"revisao\": \"" + revisao + "\",\n  \"versao\": \"" + versao + "\"\n}\n");
  EXPECT_EQ(json.codigo, 0);
}

// Output that cannot be written is a failure, not a success with the output lost.
TEST_F(Shell, SaidaQueNaoPodeSerEscrita) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"version"}, {"version", "--json"}, {"--help"}}) {
    auto ex = tarv(args, comSaidaPara("/dev/full"));
    EXPECT_EQ(ex.erro, "erro: não foi possível escrever a saída: No space left on device\n")
        << ::testing::PrintToString(args);
    EXPECT_EQ(ex.codigo, 1);
  }
}

}  // namespace
}  // namespace e2e
