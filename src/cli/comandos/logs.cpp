// `tarv logs`: a deployment's narrative, build output and application output, followed live
// with --follow.
#include <ostream>
#include <tuple>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/escolha.h"
#include "cli/saida.h"
#include "cli/seguimento.h"
#include "cli/texto.h"
#include "tarv/json/leitura_impl.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kBuild{"--build"};
constexpr Opcao kFollow{"--follow"};
constexpr Opcao kProject{"--project"};
constexpr Opcao kSince{"--since"};

}  // namespace

namespace {

struct PedidoDeLogs {
  std::string implantacao;
  std::string projeto;
  std::optional<std::string> desde;
  bool build = false;
  bool seguir = false;
  bool json = false;
};

// The last deployment named is the one read.
PedidoDeLogs lerPedido(const Lidos& lidos) {
  PedidoDeLogs p;
  p.json = lidos.Json;
  if (!lidos.Posicionais.empty()) p.implantacao = lidos.Posicionais.back();
  p.projeto = lidos.valor(kProject).value_or("");
  p.desde = lidos.valor(kSince);
  p.build = lidos.tem(kBuild);
  p.seguir = lidos.tem(kFollow);
  return p;
}

bool semOrigem(const Lidos& lidos) {
  const PedidoDeLogs p = lerPedido(lidos);
  return p.implantacao.empty() && p.projeto.empty();
}

const NomeQueFalta kOrigem{"logs", Lista::Implantacoes,
                           "diga de onde: `tarv logs <deployment>` ou `tarv logs --project <id>`",
                           semOrigem};

Resultado<void> conferirLogs(const Execucao& run, const Lidos& lidos) {
  TRYV(conferirNome(run, lidos, kOrigem));
  const PedidoDeLogs p = lerPedido(lidos);
  if (!p.projeto.empty() && p.seguir)
    return usoInvalido(
        "a saída da aplicação não tem fluxo ao vivo; `--follow` só vale para a publicação");
  return {};
}

// Where a one-shot page starts: after the cursor given with --since, or at the beginning.
tarv::CallOption cursor(const PedidoDeLogs& p) {
  if (!p.desde || p.desde->empty()) return WithQuery("cursor", std::nullopt);
  return WithQuery("cursor", p.desde);
}

Resultado<void> escrita(const std::ostream& saida) {
  if (!saida) return falha("escrever a saída: falha de escrita");
  return {};
}

// "at  message", each as the API sent it or the dash.
template <class Linha>
void linhaDatada(std::ostream& saida, const Linha& l) {
  saida << ouVazio(l.At) << "  " << ouVazio(l.Message) << '\n';
}

Resultado<void> saidaDaAplicacao(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                                 const tarv::CallOption& org, const PedidoDeLogs& p) {
  TRY(pagina, cliente.GetRuntimeLogs(ctx, p.projeto, {org}));
  if (p.json) return emitirJSON(*run.Saida, pagina.Items);
  for (const auto& l : pagina.Items) linhaDatada(*run.Saida, l);
  return escrita(*run.Saida);
}

Resultado<void> saidaDoBuild(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                             const tarv::CallOption& org, const PedidoDeLogs& p) {
  TRY(pagina, cliente.GetBuildLogs(ctx, p.implantacao, {org, cursor(p)}));
  if (p.json) return emitirJSON(*run.Saida, pagina.Items);
  for (const auto& l : pagina.Items) *run.Saida << ouVazio(l.Message) << '\n';
  return escrita(*run.Saida);
}

Resultado<void> narrativa(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                          const tarv::CallOption& org, const PedidoDeLogs& p) {
  TRY(pagina, cliente.ListDeploymentLogs(ctx, p.implantacao, {org, cursor(p)}));
  if (p.json) return emitirJSON(*run.Saida, pagina.Items);
  for (const auto& l : pagina.Items) linhaDatada(*run.Saida, l);
  TRYV(escrita(*run.Saida));
  if (pagina.NextCursor) {
    // What the person asked for is on standard output before the hint shows.
    run.Saida->flush();
    *run.SaidaDeErro << "\nhá mais: `tarv logs " << inerte(p.implantacao) << " --since "
                     << inerte(*pagina.NextCursor) << "`\n";
  }
  return {};
}

// The data of a live event, as far as the text output goes.
struct MensagemDoEvento {
  std::string Message;
  static constexpr auto campos = std::tuple{campo("message", &MensagemDoEvento::Message)};
};

// Prints each event until "fim", through broken connections; output is flushed only when the
// stream has nothing more at hand, so a fast stream is not written line by line.
Resultado<void> acompanhar(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                           const tarv::CallOption& org, const PedidoDeLogs& p) {
  std::ostream& saida = *run.Saida;
  LeitorJSON leitor;
  MensagemDoEvento dados;
  // Each line is made here, in memory kept from one event to the next.
  std::string linha;
  Seguimento s;
  s.abrir = [&](const std::string& ultimoEvento) {
    tarv::Opcoes opcoes{org};
    if (!ultimoEvento.empty()) opcoes.push_back(WithLastEventID(ultimoEvento));
    return p.build ? cliente.StreamBuildLogs(ctx, p.implantacao, opcoes)
                   : cliente.StreamDeploymentEvents(ctx, p.implantacao, opcoes);
  };
  s.aoEvento = [&](const tarv::Event& e) -> Resultado<void> {
    if (p.json) {
      saida << eventoEmUmaLinha(e.Data);
      return {};
    }
    if (!e.Decode(leitor, dados) || dados.Message.empty()) return {};
    linha.clear();
    acrescentarInerte(linha, dados.Message);
    linha += '\n';
    saida << linha;
    return {};
  };
  s.antesDeEsperar = [&saida] { saida.flush(); };
  auto seguido = seguirFluxo(ctx, run, s, p.desde.value_or(""));
  saida.flush();
  if (!seguido) return seguido;
  return escrita(saida);
}

Resultado<void> executarLogs(const Contexto& ctx, Execucao& run, const Lidos& digitados) {
  TRY(lidos, escolherSeFaltar(ctx, run, digitados, kOrigem));
  const PedidoDeLogs p = lerPedido(lidos);
  TRY(api, clienteComEscopo(ctx, run));
  const auto& [cliente, org, orgID] = api;
  if (!p.projeto.empty()) return saidaDaAplicacao(ctx, run, cliente, org, p);
  if (p.seguir) return acompanhar(ctx, run, cliente, org, p);
  if (p.build) return saidaDoBuild(ctx, run, cliente, org, p);
  return narrativa(ctx, run, cliente, org, p);
}

}  // namespace

Comando comandoLogs() {
  return {
      .Nome = "logs",
      .Resumo = "acompanha a saída de uma publicação ou da aplicação",
      .Uso = "logs <deployment|--project ID> [--build] [--follow] [--json]",
      .Detalhe =
          "Três origens, e a CLI não as confunde:\n"
          "\n"
          "  narrativa    o que a PLATAFORMA registrou publicando (padrão)\n"
          "  --build      o que o CONSTRUTOR produziu montando a imagem\n"
          "  --project    o que a APLICAÇÃO escreveu em stdout/stderr\n"
          "\n"
          "A terceira é a que mais causa confusão: \"a plataforma disse que está no ar\" e\n"
          "\"a aplicação disse que não conectou no banco\" são frases de autores diferentes.\n"
          "\n"
          "  --follow   acompanha ao vivo, por SSE, até a publicação terminar\n"
          "  --since ID retoma de um evento específico (o `id` da linha anterior)",
      .Subcomandos = {{.Posicionais = {{"deployment", Lista::Implantacoes}},
                       .Flags = {{.Nome = kProject,
                                  .ComValor = true,
                                  .Nomeia = Lista::Projetos,
                                  .SemValor = "%s precisa do identificador"},
                                 {.Nome = kBuild},
                                 {.Nome = kFollow},
                                 {.Nome = kSince,
                                  .ComValor = true,
                                  .SemValor = "%s precisa do identificador do evento"},
                                 {.Nome = "--json"}},
                       .Leitura = Ordem::Livre,
                       .Conferir = conferirLogs,
                       .Rodar = executarLogs}},
      .Json = true,
  };
}

}  // namespace tarv::cli
