// `tarv security`: the vulnerability scan of the running digest, and its findings.
#include "cli/comandos/security.h"

#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/escolha.h"
#include "cli/saida.h"
#include "cli/tempo.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kCursor{"--cursor"};
constexpr Opcao kFindings{"--findings"};
constexpr Opcao kLimit{"--limit"};
constexpr Opcao kSeverity{"--severity"};

}  // namespace

// Both conditions are needed: a scan may have been made and still have ended in failure, and its
// counts then say nothing. The summary relies on this test before it presents any number as a
// result.
bool analiseConcluiu(const tarv::SecurityScan& analise) {
  return analise.Scanned && analise.Status == "succeeded";
}

// Words for the scan's status. A status not listed here falls to the plain "não concluiu", so a
// new one is never mistaken for a finished scan.
std::string estadoDaAnalise(std::string_view status) {
  if (status == "succeeded") return "concluída";
  if (status == "failed" || status == "scanner_error") return "não concluiu — a ferramenta falhou";
  if (status == "timed_out") return "não concluiu — passou do tempo";
  if (status == "invalid_report") return "não concluiu — o relatório não pôde ser lido";
  if (status == "registry_unavailable") return "não concluiu — não foi possível ler a imagem";
  return "não concluiu";
}

// Splits a comma-separated list, trims each piece and drops the blank ones: "1.2.3, , 2.0.1" gives
// "1.2.3" and "2.0.1", and an empty text gives no versions. The pieces are copied into strings, so
// the result may outlive the text it was cut from.
std::vector<std::string> versoesCorrigidas(std::string_view corrigidas) {
  std::vector<std::string> versoes;
  while (true) {
    const auto virgula = corrigidas.find(',');
    // Without a comma `virgula` is `npos`, and `substr` then takes all that remains: the last
    // piece goes through the same path as the others.
    const std::string_view peca = apararEspacosUnicode(corrigidas.substr(0, virgula));
    if (!peca.empty()) versoes.emplace_back(peca);
    // Must come before the cut below: `npos + 1` wraps round to 0, nothing would be removed, and
    // the loop would not end.
    if (virgula == std::string_view::npos) break;
    corrigidas.remove_prefix(virgula + 1);
  }
  return versoes;
}

namespace {

// Joins versions for display, as in "1.2.3 / 2.0.1"; no versions give an empty text.
std::string juntar(const std::vector<std::string>& versoes) {
  std::string r;
  for (const auto& v : versoes) {
    if (!r.empty()) r += " / ";
    r += v;
  }
  return r;
}

}  // namespace

// The text of the fix column. The state decides first and the versions only add to it: "available"
// shows them, or "disponível" when none is named; "unavailable" hides any that came along; any
// other state counts as unknown.
std::string correcao(const tarv::SecurityFinding& achado) {
  const auto versoes = versoesCorrigidas(achado.FixedVersion.value_or(""));
  if (achado.FixState == "available")
    return versoes.empty() ? "disponível" : inerte(juntar(versoes));
  if (achado.FixState == "unavailable") return "sem correção";
  // A single version under an uncertain state is not shown: it would read as a sure fix.
  if (versoes.size() < 2) return "desconhecida";
  // With two or more versions the list is shown beside the doubt, as in "desconhecida (1.2.3 /
  // 2.0.1)", so the reader can compare them without taking one as certain.
  return "desconhecida (" + inerte(juntar(versoes)) + ")";
}

namespace {

// The common ending of the summary paths where no scan concluded. The help promises exit code 3
// for them, apart from the 0 of a scan that concluded, with or without findings.
tarv::Erro saidaDeAnaliseIncompleta() {
  return indefinicao(
      "a análise de vulnerabilidades não concluiu; não há o que afirmar sobre esta imagem");
}

// The command line after its check: `Servico` is not empty. The other texts matter only to the
// list of findings, and an empty one means that the flag was not given.
struct PedidoDeAnalise {
  std::string Servico;
  bool Achados = false;
  // Kept as typed, the limit included: it is not turned into a number here but sent on as text.
  std::string Severidade, Cursor, Limite;
};

// The last service named is the one read.
std::string servicoLido(const Lidos& lidos) {
  return lidos.Posicionais.empty() ? std::string() : lidos.Posicionais.back();
}

bool semServico(const Lidos& lidos) {
  return servicoLido(lidos).empty();
}

const NomeQueFalta kServico{"security", Lista::Servicos,
                            "diga qual serviço: `tarv security <serviço>`", semServico};

Resultado<void> conferirSecurity(const Execucao& run, const Lidos& lidos) {
  return conferirNome(run, lidos, kServico);
}

PedidoDeAnalise lerPedido(const Lidos& lidos) {
  PedidoDeAnalise p;
  p.Servico = servicoLido(lidos);
  p.Achados = lidos.tem(kFindings);
  p.Severidade = lidos.valor(kSeverity).value_or("");
  p.Limite = lidos.valor(kLimit).value_or("");
  p.Cursor = lidos.valor(kCursor).value_or("");
  return p;
}

void imprimirContagens(Execucao& run, const tarv::SecurityScan& a) {
  *run.Saida << '\n';
  const std::vector<std::vector<std::string>> contagens{
      {numero(a.CriticalCount), numero(a.HighCount), numero(a.MediumCount), numero(a.LowCount),
       numero(a.UnknownCount), numero(a.FixableCount), numero(a.FindingsTotal)}};
  tabela(run, {"CRÍTICAS", "ALTAS", "MÉDIAS", "BAIXAS", "SEM CLASSE", "COM CORREÇÃO", "TOTAL"},
         contagens);
}

// Reads the latest answer for the service and keeps three cases apart: no scan, a scan that did
// not conclude, and one that did. Only the last prints counts and succeeds; the other two explain
// themselves on standard error and fail.
Resultado<void> resumirVarredura(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                                 const std::string& servico, const tarv::CallOption& org,
                                 bool json) {
  TRY(analise, cliente.GetServiceScan(ctx, servico, {org}));
  const bool concluiu = analiseConcluiu(analise);
  if (json) {
    // The JSON is written before the outcome is judged, so a script receives the data even when
    // the exit code says that the scan did not conclude. A failure to write it comes first.
    TRYV(emitirJSON(*run.Saida, analise));
    if (concluiu) return {};
    return falha(saidaDeAnaliseIncompleta());
  }
  if (!analise.Scanned) {
    *run.SaidaDeErro << "nenhuma análise deste artefato.\n";
    // Tells apart two reasons for having no scan: without a digest there is no active publication
    // to look at, and with one the artifact is named.
    if (analise.ArtifactDigest.empty())
      *run.SaidaDeErro << "este serviço não tem publicação ativa.\n";
    else
      *run.SaidaDeErro << "artefato: " << inerte(analise.ArtifactDigest) << '\n';
    return falha(saidaDeAnaliseIncompleta());
  }
  *run.Saida << "artefato:  " << inerte(analise.ArtifactDigest) << '\n'
             << "análise:   " << estadoDaAnalise(analise.Status) << '\n'
             << "quando:    " << quando(run, analise.ScannedAt.value_or("")) << '\n'
             << "ferramenta: " << texto(analise.Scanner) << ' ' << texto(analise.ScannerVersion)
             << " (base " << texto(analise.VulnerabilityDbVersion) << ")\n";
  if (!concluiu) {
    // The lines above went to standard output and the reason goes to standard error; without this
    // flush the reason could appear first on a terminal.
    run.Saida->flush();
    if (analise.FailureReason && !analise.FailureReason->empty())
      *run.SaidaDeErro << '\n' << inerte(*analise.FailureReason) << '\n';
    *run.SaidaDeErro << "as contagens abaixo não existem: não houve relatório.\n";
    return falha(saidaDeAnaliseIncompleta());
  }
  imprimirContagens(run, analise);
  // The help promises it: zero counts of a scan that did conclude are a clean image.
  if (analise.FindingsTotal == 0)
    *run.Saida << "\nnenhuma vulnerabilidade encontrada nesta análise.\n";
  // The platform's reason for its decision, shown when there is one, whether or not there were
  // findings.
  if (analise.DecisionReason && !analise.DecisionReason->empty())
    *run.Saida << '\n' << inerte(*analise.DecisionReason) << '\n';
  // A total of 3 leads to this hint and a total of 0 to the sentence above. An absent total counts
  // as 0 here but does not equal 0 there, so it prints neither.
  if (analise.FindingsTotal.value_or(0) > 0) {
    run.Saida->flush();
    *run.SaidaDeErro << "\nPara a lista: tarv security " << inerte(servico) << " --findings\n";
  }
  // Findings do not make the command fail: its result says whether the scan concluded, not whether
  // the image has vulnerabilities.
  return {};
}

Resultado<void> listarAchados(const Contexto& ctx, Execucao& run, const tarv::Client& cliente,
                              const std::string& servico, const tarv::CallOption& org, bool json,
                              const std::string& severidade, const std::string& cursor,
                              const std::string& limite) {
  tarv::Opcoes opcoes{org};
  if (!severidade.empty()) opcoes.push_back(tarv::WithQuery("severity", severidade));
  if (!cursor.empty()) opcoes.push_back(tarv::WithQuery("cursor", cursor));
  if (!limite.empty()) opcoes.push_back(tarv::WithQuery("limit", limite));
  TRY(resposta, cliente.ListServiceFindings(ctx, servico, opcoes));
  const auto& achados = resposta.Items;
  if (json) return emitirJSON(*run.Saida, achados);
  if (achados.empty()) {
    *run.SaidaDeErro << "nenhuma vulnerabilidade nesta lista.\n"
                     << "Confira o estado da análise: tarv security " << inerte(servico) << '\n';
    return {};
  }
  std::vector<std::vector<std::string>> linhas;
  for (const auto& f : achados)
    linhas.push_back({inerte(f.VulnerabilityID), inerte(f.Severity), inerte(f.PackageName),
                      inerte(f.InstalledVersion), correcao(f), inerte(f.Target)});
  tabela(
      run,
      {identificador("VULNERABILIDADE"), "SEVERIDADE", "PACOTE", "INSTALADA", "CORREÇÃO", "ONDE"},
      linhas);
  if (resposta.NextCursor && !resposta.NextCursor->empty()) {
    run.Saida->flush();
    *run.SaidaDeErro << "\nHá mais: --cursor " << inerte(*resposta.NextCursor) << '\n';
  }
  return {};
}

Resultado<void> executarSecurity(const Contexto& ctx, Execucao& run, const Lidos& digitados) {
  TRY(lidos, escolherSeFaltar(ctx, run, digitados, kServico));
  const PedidoDeAnalise pedido = lerPedido(lidos);
  const bool json = lidos.Json;
  TRY(api, clienteComEscopo(ctx, run));
  const auto& [cliente, org, orgID] = api;
  if (pedido.Achados)
    return listarAchados(ctx, run, cliente, pedido.Servico, org, json, pedido.Severidade,
                         pedido.Cursor, pedido.Limite);
  return resumirVarredura(ctx, run, cliente, pedido.Servico, org, json);
}

}  // namespace

Comando comandoSeguranca() {
  return {
      .Nome = "security",
      .Resumo = "a análise de vulnerabilidades da imagem que está no ar",
      .Uso = "security <serviço> [--findings] [--severity NÍVEL] [--limit N] [--json]",
      .Detalhe =
          "  security <serviço>             o resumo da análise do digest que está executando\n"
          "  security <serviço> --findings  a lista de vulnerabilidades encontradas\n"
          "\n"
          "A análise é sempre do DIGEST publicado, nunca de uma tag: tag é apelido, e\n"
          "apelido muda. O que se lê aqui descreve exatamente os bytes que estão rodando.\n"
          "\n"
          "Três respostas diferentes, que este comando nunca mistura:\n"
          "\n"
          "  análise concluída, nada encontrado   sai 0, e diz \"nenhuma vulnerabilidade\n"
          "                                       encontrada NESTA análise\"\n"
          "  análise concluída, com achados       sai 0, e mostra as contagens\n"
          "  análise não concluiu                 sai 3, e diz por quê\n"
          "\n"
          "Contagem zero com análise que não concluiu NÃO é imagem sem vulnerabilidade —\n"
          "é ausência de informação.\n"
          "\n"
          "Opções de --findings:\n"
          "  --severity NÍVEL   critical, high, medium, low ou unknown\n"
          "  --limit N          quantos por página (1 a 200; padrão 50)\n"
          "  --cursor MARCADOR  continua da página anterior",
      .Subcomandos = {{.Posicionais = {{"serviço", Lista::Servicos}},
                       .Flags = {{.Nome = kFindings},
                                 {.Nome = kSeverity,
                                  .ComValor = true,
                                  .Palavras = {"critical", "high", "medium", "low", "unknown"}},
                                 {.Nome = kLimit, .ComValor = true},
                                 {.Nome = kCursor, .ComValor = true},
                                 {.Nome = "--json"}},
                       .Leitura = Ordem::Livre,
                       .Desconhecido = "opção desconhecida: %s",
                       .Conferir = conferirSecurity,
                       .Rodar = executarSecurity}},
      .Json = true,
  };
}

}  // namespace tarv::cli
