#include "cli/despacho.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "cli/codigos_de_saida.h"
#include "cli/comandos.h"
#include "cli/erros_de_uso.h"
#include "cli/filtro_jq.h"
#include "cli/mensagem_de_erro.h"
#include "cli/perfil.h"
#include "cli/saida_em_descritor.h"
#include "cli/seguimento.h"
#include "cli/texto.h"
#include "tarv/http/cliente.h"

namespace tarv::cli {

namespace {

constexpr std::string_view kCabecalhoDaAjuda =
    "tarv — a linha de comando da plataforma Tarv.\n\n"
    "  Ela fala com a MESMA API que o console, a mesma que os agentes. Não existe\n"
    "  caminho privado: nenhum comando aqui alcança Kubernetes, OpenStack ou o banco.\n\n"
    "Uso:\n"
    "  tarv <comando> [argumentos]\n\n"
    "Comandos:\n";

constexpr std::string_view kRodapeDaAjuda =
    "\nAmbiente:\n"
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
    "  NO_COLOR            com qualquer valor, sem cores (CLICOLOR_FORCE=1 as força)\n\n"
    "Rode `tarv <comando> --help` para o detalhe de um comando.\n";

bool pedeAjuda(std::string_view arg) {
  return arg == "-h" || arg == "--help";
}

void completarStreams(const Contexto& ctx, Execucao& run) {
  if (!run.Saida) run.Saida = &std::cout;
  if (!run.SaidaDeErro) run.SaidaDeErro = &std::cerr;
  if (!run.Entrada) run.Entrada = std::make_shared<EntradaDeArquivo>(STDIN_FILENO, &ctx);
}

// The command's exit status, unless its output could not be written: then that is the
// failure (a closed pipe aside, which is the reader's choice and ends the ordinary way).
int concluirSaida(Execucao& run, int codigo) {
  const int falha = falhaDaSaida(*run.Saida);
  if (falha == 0 || falha == EPIPE) return codigo;
  escreverErro(run, erroDeSaida(falha));
  return codigo == SaidaOk ? SaidaFalha : codigo;
}

// The command with its output passing `filtro`. A write the command could not make was the
// filter's doing (it failed, or halted), so the filter's outcome comes before it; any other
// failure of the command comes first.
Resultado<void> rodarFiltrando(const Contexto& ctx, Execucao& run, const Lidos& lidos,
                               FiltroJq& filtro) {
  std::ostream* saida = run.Saida;
  SaidaFiltrada filtrada(filtro, *saida, saidaEmTerminal(*saida));
  std::ostream comFiltro(&filtrada);
  run.Saida = &comFiltro;
  auto r = lidos.Declaracao->Rodar(ctx, run, lidos);
  comFiltro.flush();
  run.Saida = saida;
  auto fim = filtrada.concluir();
  if (!r && !r.error().contem(ErrSaidaPerdida)) return r;
  return fim;
}

Resultado<void> executarComando(const Contexto& ctx, Execucao& run, const Comando& cmd, Args args) {
  TRY(lidos, lerComando(cmd, std::move(args)));
  if (!cmd.SemPerfil) {
    TRY(perfil, perfilEmVigor(run.Variaveis, lidos.Perfil, run.Diretorio));
    run.Perfil = std::move(perfil);
  }
  run.Escreve = lidos.Escreve;
  const std::string& sub = lidos.Declaracao->Nome;
  avisarDasIgnoradas(run, sub.empty() ? cmd.Nome : cmd.Nome + " " + sub, lidos);
  const Conferencia conferir = lidos.Declaracao->Conferir;
  if (!lidos.Jq) {
    if (conferir) TRYV(conferir(run, lidos));
    return lidos.Declaracao->Rodar(ctx, run, lidos);
  }
  // Compiled before the command runs: a program that cannot run sends no request.
  TRY(filtro, FiltroJq::compilar(ctx, *lidos.Jq));
  if (conferir) TRYV(conferir(run, lidos));
  return rodarFiltrando(ctx, run, lidos, filtro);
}

// Words other command lines taught their users: "--version" runs `version`.
std::string_view comandoDaPalavra(std::string_view palavra) {
  return palavra == "--version" ? "version" : palavra;
}

// The commands a run reads: a table already built (tests bring their own), or the program's,
// where each command is built the first time the run reads it.
class Catalogo {
 public:
  explicit Catalogo(const Tabela& pronta) : pronta_(&pronta) {}
  explicit Catalogo(std::span<const EntradaDoPrograma> programa) : programa_(programa) {}

  // The command named `nome`, or none.
  const Comando* achar(std::string_view nome) {
    const Tabela& tabela = pronta_ ? *pronta_ : montados_;
    if (const auto it = tabela.find(std::string(nome)); it != tabela.end()) return &it->second;
    if (pronta_) return nullptr;
    for (const EntradaDoPrograma& e : programa_) {
      if (e.Nome == nome) return &montados_.emplace(std::string(e.Nome), e.Montar()).first->second;
    }
    return nullptr;
  }

  // Every name, none of them built.
  std::vector<std::string_view> nomes() const {
    std::vector<std::string_view> nomes;
    if (pronta_) {
      for (const auto& [nome, cmd] : *pronta_) nomes.push_back(nome);
    } else {
      for (const EntradaDoPrograma& e : programa_) nomes.push_back(e.Nome);
    }
    return nomes;
  }

  // Every command, built.
  const Tabela& toda() {
    if (pronta_) return *pronta_;
    for (const EntradaDoPrograma& e : programa_) achar(e.Nome);
    return montados_;
  }

 private:
  const Tabela* pronta_ = nullptr;
  std::span<const EntradaDoPrograma> programa_;
  Tabela montados_;
};

// A word that is no command but names a subcommand elsewhere gets that one as the suggestion,
// before any name that is merely spelled alike ("login" is closer to "logs" than to "auth").
std::string sugestaoPara(const Catalogo& catalogo, std::string_view digitado) {
  if (digitado == "login") return "auth login";
  if (digitado == "logout") return "auth logout";
  return maisParecidoEntre(catalogo.nomes(), digitado);
}

int comandoDesconhecido(const Catalogo& catalogo, Execucao& run, const std::string& nome) {
  *run.SaidaDeErro << "tarv: comando desconhecido: " << citar(nome) << '\n';
  if (std::string sugestao = sugestaoPara(catalogo, nome); !sugestao.empty())
    *run.SaidaDeErro << "      você quis dizer " << citar(sugestao) << "?\n";
  *run.SaidaDeErro << "\nRode `tarv --help` para a lista.\n";
  return SaidaUsoInvalido;
}

int despachar(Catalogo& catalogo, const Contexto& ctx, Execucao& run, Args palavras) {
  if (palavras.empty() || pedeAjuda(palavras[0])) {
    ajudaGeralDe(catalogo.toda(), run);
    return SaidaOk;
  }
  // `tarv help X …` is `tarv X … --help`; `tarv help` alone is the general help.
  if (palavras[0] == "help") {
    palavras.erase(palavras.begin());
    if (!palavras.empty()) palavras.emplace_back("--help");
    return despachar(catalogo, ctx, run, std::move(palavras));
  }
  const Comando* achado = catalogo.achar(comandoDaPalavra(palavras[0]));
  if (!achado) return comandoDesconhecido(catalogo, run, palavras[0]);
  const Comando& cmd = *achado;
  Args args(palavras.begin() + 1, palavras.end());
  if (std::ranges::any_of(args, pedeAjuda)) {
    ajudaDoComando(run, cmd);
    return SaidaOk;
  }
  auto r = executarComando(ctx, run, cmd, std::move(args));
  if (r) return SaidaOk;
  return relatar(run, cmd, r.error());
}

int executarEm(Catalogo& catalogo, const Contexto& ctx, Execucao& run) {
  completarStreams(ctx, run);
  return concluirSaida(run, despachar(catalogo, ctx, run, run.Args));
}

}  // namespace

int Executar(const Contexto& ctx, Execucao& run) {
  Catalogo programa(comandosDoPrograma());
  return executarEm(programa, ctx, run);
}

int executarCom(const Tabela& tabela, const Contexto& ctx, Execucao& run) {
  Catalogo pronta(tabela);
  return executarEm(pronta, ctx, run);
}

namespace {

bool digitado(const Args& palavras, std::string_view identificador) {
  return std::ranges::any_of(palavras, [&](std::string_view p) {
    return p == identificador ||
           (p.starts_with("--") && p.ends_with("=" + std::string(identificador)));
  });
}

}  // namespace

int relatar(Execucao& run, const Comando& cmd, const tarv::Erro& erro) {
  if (const auto* indef = erro.como<ErroDeIndefinicao>()) {
    *run.SaidaDeErro << semControles(indef->Mensagem) << '\n';
    return SaidaIndeterminada;
  }
  std::optional<std::string> uso;
  if (const auto* e = erro.como<ErroDeUso>()) uso = e->Mensagem;
  // A "." or ".." that stopped a call was typed when it is one of the words (or a flag's
  // "=value"); otherwise it came in an answer that no earlier check looked at.
  if (const auto* e = erro.como<tarv::IdentificadorDePonto>()) {
    if (!digitado(run.Args, e->Identificador))
      return relatar(run, cmd, tarv::identificadorIlegivel("o identificador", e->Identificador));
    uso = formatar("identificador inválido: %q", {e->Identificador});
  }
  if (uso) {
    *run.SaidaDeErro << "tarv " << cmd.Nome << ": " << semControles(*uso) << "\n\n";
    run.SaidaDeErro->flush();
    ajudaDoComando(run, cmd);
    return SaidaUsoInvalido;
  }
  // halt_error: its message as jq prints it, made safe to show, and the code it chose.
  if (const auto* parada = erro.como<ParadaDoFiltro>()) {
    *run.SaidaDeErro << inerte(parada->Mensagem);
    return parada->Codigo;
  }
  // Told by the run's end, once, with the other writes that failed.
  if (erro.contem(ErrSaidaPerdida)) return SaidaFalha;
  if (erro.contem(ErrCancelado)) {
    const auto* explicada = erro.como<InterrupcaoExplicada>();
    *run.SaidaDeErro << "\ninterrompido"
                     << (explicada ? ": " + semControles(explicada->Mensagem) : "") << '\n';
    return SaidaInterrompida;
  }
  escreverErro(run, erro);
  return SaidaFalha;
}

void ajudaGeralDe(const Tabela& tabela, Execucao& run) {
  std::vector<const Comando*> cmds;
  for (const auto& [nome, cmd] : tabela) cmds.push_back(&cmd);
  std::ranges::sort(cmds, {}, &Comando::Nome);
  std::string texto(kCabecalhoDaAjuda);
  for (const Comando* c : cmds) {
    texto += "  " + c->Nome;
    if (c->Nome.size() < 12) texto.append(12 - c->Nome.size(), ' ');
    texto += ' ' + c->Resumo + '\n';
  }
  texto += kRodapeDaAjuda;
  *run.Saida << texto;
}

void ajudaDoComando(Execucao& run, const Comando& cmd) {
  std::string texto =
      "tarv " + cmd.Nome + " — " + cmd.Resumo + "\n\nUso:\n  tarv " + cmd.Uso + '\n';
  std::string_view detalhe = cmd.Detalhe;
  while (!detalhe.empty() && detalhe.back() == '\n') detalhe.remove_suffix(1);
  if (!detalhe.empty()) texto += "\n" + std::string(detalhe) + "\n";
  *run.Saida << texto;
}

std::string maisParecidoEm(const Tabela& tabela, std::string_view digitado) {
  return maisParecidoEntre(Catalogo(tabela).nomes(), digitado);
}

std::string maisParecidoEntre(const std::vector<std::string_view>& nomes,
                              std::string_view digitado) {
  std::string_view melhor;
  std::size_t melhorDistancia = 3;
  // The names come in no order: a tie goes to the name first in alphabetical order, so the
  // same typo gets the same suggestion in every run.
  for (std::string_view nome : nomes) {
    const std::size_t d = distancia(digitado, nome);
    if (d < melhorDistancia || (d == melhorDistancia && !melhor.empty() && nome < melhor)) {
      melhorDistancia = d;
      melhor = nome;
    }
  }
  return std::string(melhor);
}

std::size_t distancia(std::string_view a, std::string_view b) {
  std::vector<std::size_t> linha(b.size() + 1);
  for (std::size_t k = 0; k <= b.size(); ++k) linha[k] = k;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = linha[0];  // previous row's cell k-1
    linha[0] = i;
    for (std::size_t k = 1; k <= b.size(); ++k) {
      const std::size_t acima = linha[k];
      const std::size_t troca = diagonal + (a[i - 1] == b[k - 1] ? 0 : 1);
      linha[k] = std::min({troca, linha[k - 1] + 1, acima + 1});
      diagonal = acima;
    }
  }
  return linha[b.size()];
}

}  // namespace tarv::cli
