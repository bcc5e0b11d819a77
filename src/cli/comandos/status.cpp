// `tarv status`: one project's overview, summarised for a person, followed with --watch and
// waited on with --until.
#include <chrono>
#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/comandos.h"
#include "cli/comandos/status_resumo.h"
#include "cli/emitir_json.h"
#include "cli/erros_de_uso.h"
#include "cli/escolha.h"
#include "cli/pessoa.h"
#include "cli/saida.h"
#include "cli/seguimento.h"
#include "cli/texto.h"
#include "tarv/duracao.h"

namespace tarv::cli {

namespace {

// The flags it reads, declared with these names.
constexpr Opcao kTimeout{"--timeout"};
constexpr Opcao kUntil{"--until"};
constexpr Opcao kWatch{"--watch"};

// The overview is shown as the platform composed it; without --json the document is the same,
// only with "<", ">" and "&" escaped.
constexpr OpcoesDeEscrita OpcoesDoRetrato{
    .indentar = true, .escaparHTML = true, .novaLinhaFinal = true};

// How often --watch and --until read the overview again.
constexpr std::chrono::milliseconds kIntervalo{2000};
// How long --until waits without --timeout.
constexpr std::chrono::seconds kTimeoutPadrao{600};

Resultado<void> validarEstado(std::string_view, std::string_view valor) {
  if (vazioOuEspacos(valor)) return usoInvalido("--until precisa de um estado, como ready");
  return {};
}

const NomeQueFalta kProjeto{"status", Lista::Projetos,
                            "diga qual projeto: `tarv status <projeto>`"};

Resultado<void> conferirStatus(const Execucao& run, const Lidos& lidos) {
  TRYV(conferirNome(run, lidos, kProjeto));
  const bool ate = lidos.tem(kUntil);
  if (lidos.tem(kTimeout) && !ate) return usoInvalido("--timeout só vale com --until <estado>");
  if (!lidos.tem(kWatch) || ate) return {};
  // A redrawn summary means nothing to a pipe or a file: there only --until ends the wait.
  if (lidos.Json)
    return usoInvalido(
        "--watch redesenha o resumo, não o JSON; para esperar, use --until <estado>");
  if (!paraUmaPessoa(run, Fluxo::Saida))
    return usoInvalido("--watch redesenha o resumo num terminal; fora dele, use --until <estado>");
  return {};
}

// The overview as it has always been printed: the JSON document.
Resultado<void> imprimirDocumento(Execucao& run, const Lidos& lidos,
                                  const tarv::ProjectOverview& retrato) {
  if (lidos.Json) return emitirJSON(*run.Saida, retrato);
  // JSON escapes C0 but lets DEL and C1 through; for a person they go through `inerte`.
  TRY(texto, paraJSON(retrato, OpcoesDoRetrato));
  *run.Saida << inerte(texto);
  if (const int f = falhaDaSaida(*run.Saida)) return falha(erroDeSaida(f));
  return {};
}

// The rows `texto` takes on a terminal `colunas` wide (0: unknown, one per line).
unsigned linhasNaTela(std::string_view texto, unsigned colunas) {
  unsigned linhas = 0;
  for (std::size_t inicio = 0; inicio < texto.size();) {
    auto fim = texto.find('\n', inicio);
    if (fim == std::string_view::npos) fim = texto.size();
    const std::size_t largura = contarCaracteres(texto.substr(inicio, fim - inicio));
    linhas +=
        colunas == 0 || largura == 0 ? 1 : static_cast<unsigned>((largura + colunas - 1) / colunas);
    inicio = fim + 1;
  }
  return linhas;
}

// The summary on a terminal, each drawing over the one before it.
class Quadro {
 public:
  explicit Quadro(Execucao& run) : run_(run) {}

  Resultado<void> desenhar(const std::string& texto) {
    std::string tudo;
    if (linhas_ > 0) tudo = "\x1b[" + std::to_string(linhas_) + "A\x1b[J";
    tudo += texto;
    linhas_ = linhasNaTela(texto, colunasParaUmaPessoa(run_, Fluxo::Saida));
    *run_.Saida << tudo;
    run_.Saida->flush();
    if (const int f = falhaDaSaida(*run_.Saida)) return falha(erroDeSaida(f));
    return {};
  }

  // Erases the last `n` rows drawn (the line that said what the wait is).
  void apagarUltimas(unsigned n) {
    *run_.Saida << "\x1b[" << n << "A\x1b[J";
    run_.Saida->flush();
  }

 private:
  Execucao& run_;
  unsigned linhas_ = 0;
};

struct Acompanhamento {
  std::string projeto;
  // Empty: --watch alone, until interrupted.
  std::string estado;
  LimiteDaEspera espera;
};

std::string rodape(const Acompanhamento& a) {
  if (a.estado.empty())
    return formatar("\natualiza a cada %s · Ctrl-C para sair\n",
                    {tarv::textoDaDuracao(kIntervalo)});
  return formatar("\nesperando todos os serviços em %s (até %s) · Ctrl-C para sair\n",
                  {inerte(a.estado), tarv::textoDaDuracao(a.espera.duracao)});
}

tarv::Erro falhou(const Chegada& c) {
  if (c.publicacao.empty())
    return tarv::Erro::novo(formatar("o serviço %s falhou", {inerte(c.servico)}));
  return tarv::Erro::novo(
      formatar("o serviço %s falhou na publicação %s.\n"
               "      Veja o que houve com `tarv logs %s`.",
               {inerte(c.servico), inerte(c.publicacao), inerte(c.publicacao)}));
}

tarv::Erro esgotada(const Acompanhamento& a) {
  return tarv::Erro::comCausa(formatar("o projeto %s não chegou a %q em %s.\n"
                                       "      Veja como está com `tarv status %s`.",
                                       {inerte(a.projeto), a.estado,
                                        tarv::textoDaDuracao(a.espera.duracao), inerte(a.projeto)}),
                              ErrEsperaEsgotada);
}

// Reads the overview every few seconds: redrawn for a person, and with --until until every
// service is in the state (0) or one failed (1), within the bound. Off a terminal only the
// document that ended the wait is printed.
Resultado<void> acompanhar(const Contexto& ctx, Execucao& run, const Lidos& lidos,
                           const ClienteComEscopo& api, const Acompanhamento& a) {
  const bool pessoa = !lidos.Json && paraUmaPessoa(run, Fluxo::Saida);
  const std::string fim = pessoa ? rodape(a) : "";
  Quadro quadro(run);
  // The wait is over: the line that told it goes, or the last document is printed.
  const auto encerrar = [&](const tarv::ProjectOverview& retrato,
                            const Chegada& c) -> Resultado<void> {
    if (pessoa)
      quadro.apagarUltimas(linhasNaTela(fim, colunasParaUmaPessoa(run, Fluxo::Saida)));
    else
      TRYV(imprimirDocumento(run, lidos, retrato));
    if (c.tipo == Chegada::Tipo::Chegou) return {};
    return falha(c.tipo == Chegada::Tipo::Falhou ? falhou(c) : esgotada(a));
  };
  for (;;) {
    auto lido = api.Cliente.GetProjectOverview(ctx, a.projeto, a.espera.opcoes({api.Organizacao}));
    if (!lido) {
      const tarv::Erro e = a.espera.visto(std::move(lido.error()));
      return falha(e.contem(ErrEsperaEsgotada) ? esgotada(a) : e);
    }
    const tarv::ProjectOverview& retrato = *lido;
    if (pessoa)
      TRYV(quadro.desenhar(resumoDoProjeto(retrato, run.Relogio(), formaParaUmaPessoa(run)) + fim));
    const Chegada c = a.estado.empty() ? Chegada{} : chegada(retrato, a.estado);
    if (!a.estado.empty() && (c.tipo != Chegada::Tipo::Ainda || a.espera.passou()))
      return encerrar(retrato, c);
    auto pausa = a.espera.pausar(ctx, run, kIntervalo);
    if (!pausa && pausa.error().contem(ErrEsperaEsgotada)) return encerrar(retrato, c);
    if (!pausa) return pausa;
  }
}

Resultado<void> executarStatus(const Contexto& ctx, Execucao& run, const Lidos& digitados) {
  TRY(lidos, escolherSeFaltar(ctx, run, digitados, kProjeto));
  Acompanhamento a;
  a.projeto = lidos.posicional(0);
  a.estado = lidos.valor(kUntil).value_or("");
  std::chrono::seconds limite = a.estado.empty() ? std::chrono::seconds::zero() : kTimeoutPadrao;
  if (const auto timeout = lidos.valor(kTimeout)) {
    TRY(d, lerTimeout(*timeout));
    limite = d;
  }
  // The bound covers the whole wait, from before the first request.
  a.espera = LimiteDaEspera::aPartirDeAgora(limite);
  TRY(api, clienteComEscopo(ctx, run));
  if (lidos.tem(kWatch) || !a.estado.empty()) return acompanhar(ctx, run, lidos, api, a);
  TRY(retrato, api.Cliente.GetProjectOverview(ctx, a.projeto, {api.Organizacao}));
  if (!lidos.Json && paraUmaPessoa(run, Fluxo::Saida)) {
    *run.Saida << resumoDoProjeto(retrato, run.Relogio(), formaParaUmaPessoa(run));
    if (const int f = falhaDaSaida(*run.Saida)) return falha(erroDeSaida(f));
    return {};
  }
  return imprimirDocumento(run, lidos, retrato);
}

}  // namespace

Comando comandoStatus() {
  return {
      .Nome = "status",
      .Resumo = "o retrato de um projeto: ambientes, serviços e o que está no ar",
      .Uso = "status <projeto> [--watch] [--until ESTADO] [--timeout DURAÇÃO] [--json]",
      .Detalhe =
          "Num terminal, um resumo: o estado do projeto, cada ambiente com a sua rota e\n"
          "se ela já responde, cada serviço com o seu estado e a revisão no ar, e as\n"
          "últimas publicações. Fora de um terminal, ou com --json, o retrato inteiro\n"
          "em JSON.\n"
          "\n"
          "  --watch           redesenha o resumo a cada 2s, até Ctrl-C (só num terminal)\n"
          "  --until ESTADO    espera até todos os serviços estarem em ESTADO (ready,\n"
          "                    por exemplo): sai com 0 quando estão, e com 1 quando um\n"
          "                    falha. O estado de um serviço é o da sua publicação mais\n"
          "                    recente. Fora de um terminal, imprime só o JSON do fim\n"
          "  --timeout DURAÇÃO\n"
          "                    com --until, espera no máximo esse tempo (90s, 10m, 1h;\n"
          "                    sem ela, 10m); passado ele, sai com 1",
      // The first word is the project, whatever it looks like; the words after it are
      // ignored, but for the flags, which are read wherever they are.
      .Subcomandos = {{.Posicionais = {{"projeto", Lista::Projetos}},
                       .Flags = {{.Nome = kWatch, .AntesDasOutras = true},
                                 {.Nome = kUntil,
                                  .ComValor = true,
                                  .Palavras = {"ready", "failed"},
                                  .ComIgual = true,
                                  .Validar = validarEstado,
                                  .AntesDasOutras = true},
                                 {.Nome = kTimeout,
                                  .ComValor = true,
                                  .ComIgual = true,
                                  .Validar = validarTimeout,
                                  .AntesDasOutras = true},
                                 {.Nome = "--json"}},
                       .Leitura = Ordem::SoPosicionais,
                       .Conferir = conferirStatus,
                       .Rodar = executarStatus}},
      .Json = true,
  };
}

}  // namespace tarv::cli
