#include "cli/filtro_jq.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "cli/erros_de_uso.h"
#include "cli/filtro_jq_processo.h"
#include "cli/saida_em_descritor.h"
#include "tarv/arquivos.h"
#include "tarv/descritor.h"
#include "tarv/http/transporte.h"
#include "tarv/inerte.h"
#include "tarv/texto_ascii.h"

namespace tarv::cli {

namespace {

using Relogio = std::chrono::steady_clock;

// How often the filter's memory is looked at while it runs.
constexpr auto kIntervaloDeMedida = std::chrono::milliseconds(10);

// The filter's process. Until it is reaped, leaving scope kills and reaps it, so no way out
// leaves it behind.
class ProcessoDoFiltro {
 public:
  explicit ProcessoDoFiltro(pid_t pid) : pid_(pid) {}
  ProcessoDoFiltro(const ProcessoDoFiltro&) = delete;
  ProcessoDoFiltro& operator=(const ProcessoDoFiltro&) = delete;
  ~ProcessoDoFiltro() {
    matar();
    colher();
  }

  pid_t pid() const { return pid_; }
  void matar() const {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }
  // Waits for its end; its status as waitpid tells it.
  int colher() {
    if (pid_ > 0) {
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    return status_;
  }

 private:
  pid_t pid_;
  int status_ = 0;
};

// The anonymous memory a process holds, in memory or swapped out, in bytes; none when it
// cannot be read (no /proc, or a process already gone).
std::optional<std::size_t> memoriaDe(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::size_t kib = 0;
  bool achou = false;
  for (std::string linha; std::getline(status, linha);) {
    for (std::string_view campo : {"RssAnon:", "VmSwap:"}) {
      if (!linha.starts_with(campo)) continue;
      kib += std::strtoull(linha.c_str() + campo.size(), nullptr, 10);
      achou = true;
    }
  }
  if (!achou) return std::nullopt;
  return kib * 1024;
}

std::string motivoDoFim(int status) {
  if (WIFSIGNALED(status)) {
    const char* nome = sigabbrev_np(WTERMSIG(status));
    return nome ? "sinal SIG" + std::string(nome) : "sinal " + std::to_string(WTERMSIG(status));
  }
  return "código " + std::to_string(WEXITSTATUS(status));
}

// What the filter asks of the run, in the order the frames that carry it arrive.
enum class Meta {
  Pronto,  // the program compiled
  Lido,    // every document sent so far ran
  Fim,     // the process said its last word
};

}  // namespace

struct FiltroJq::Estado {
  Estado(const Contexto& c, std::size_t m, int fd, pid_t pid)
      : ctx(c), memoria(m), canal(fd), processo(pid) {}

  const Contexto& ctx;
  const std::size_t memoria;
  // The run's end of the socket pair.
  tarv::Descritor canal;
  ProcessoDoFiltro processo;
  // The process's memory once compiled, and when it was last looked at.
  std::size_t base = 0;
  Relogio::time_point medidoEm{};
  // Frames not yet whole.
  std::string recebido;
  std::uint64_t enviados = 0, lidos = 0;
  bool pronto = false, canalFechado = false;
  // Results written to the destination since it was last flushed.
  bool escrito = false;
  // The outcome once the process said its last word (or was stopped).
  std::optional<Resultado<void>> fim;

  // Until `meta`, or the process's end: sends `envio`, shows results on `destino`, and stops
  // the process at an interrupt, past the memory bound, or when the results cannot be written.
  Resultado<void> ate(Meta meta, std::string_view envio, const DestinoDoFiltro* destino) {
    for (;;) {
      if (auto r = tratarQuadros(destino); !r) return encerrar(std::move(r));
      if (!fim && canalFechado)
        fim = falha("--jq: o filtro terminou de forma anormal (" + motivoDoFim(processo.colher()) +
                    ")");
      if (fim) {
        auto descarregado = descarregar(destino);
        if (!*fim) return *fim;
        return descarregado;
      }
      if (meta == Meta::Pronto && pronto) return {};
      if (meta == Meta::Lido && envio.empty() && lidos == enviados) return descarregar(destino);
      if (ctx.cancelado()) return encerrar(falha(ErrCancelado));
      if (auto r = vigiarMemoria(); !r) return encerrar(std::move(r));
      if (auto r = descarregar(destino); !r) return encerrar(std::move(r));
      if (auto r = esperar(envio); !r) return encerrar(std::move(r));
    }
  }

  Resultado<void> encerrar(Resultado<void> r) {
    processo.matar();
    fim = r;
    return r;
  }

  Resultado<void> esperar(std::string_view& envio) {
    pollfd fds[2] = {{canal.fd(), static_cast<short>(POLLIN | (envio.empty() ? 0 : POLLOUT)), 0},
                     {ctx.descritor(), POLLIN, 0}};
    const int n =
        poll(fds, ctx.descritor() >= 0 ? 2 : 1, static_cast<int>(kIntervaloDeMedida.count()));
    if (n < 0 && errno != EINTR) return falha(tarv::erroDoSistema("--jq: poll", errno));
    if (n <= 0) return {};
    if (fds[0].revents & POLLOUT) enviar(envio);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) receber();
    return {};
  }

  void enviar(std::string_view& envio) {
    const ssize_t n = send(canal.fd(), envio.data(), std::min(envio.size(), kPedacoDeResultado),
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      envio.remove_prefix(static_cast<std::size_t>(n));
      enviados += static_cast<std::uint64_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      envio = {};  // the process is gone; its last frames tell why
    }
  }

  void receber() {
    char bloco[64 * 1024];
    const ssize_t n = recv(canal.fd(), bloco, sizeof bloco, MSG_DONTWAIT);
    if (n > 0)
      recebido.append(bloco, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
      canalFechado = true;
  }

  Resultado<void> tratarQuadros(const DestinoDoFiltro* destino) {
    std::size_t pos = 0;
    Resultado<void> r;
    while (r && !fim && recebido.size() - pos >= kCabecalhoDoQuadro) {
      std::uint32_t tamanho;
      std::memcpy(&tamanho, recebido.data() + pos + 1, sizeof tamanho);
      if (recebido.size() - pos - kCabecalhoDoQuadro < tamanho) break;
      const auto tipo = static_cast<QuadroDoJq>(recebido[pos]);
      const std::string_view carga(recebido.data() + pos + kCabecalhoDoQuadro, tamanho);
      pos += kCabecalhoDoQuadro + tamanho;
      r = tratar(tipo, carga, destino);
    }
    recebido.erase(0, pos);
    return r;
  }

  Resultado<void> tratar(QuadroDoJq tipo, std::string_view carga, const DestinoDoFiltro* destino) {
    switch (tipo) {
      case QuadroDoJq::Pronto:
        pronto = true;
        return medirBase();
      case QuadroDoJq::Lido:
        if (carga.size() == sizeof lidos) std::memcpy(&lidos, carga.data(), sizeof lidos);
        return {};
      case QuadroDoJq::Resultado:
        if (destino) return mostrar(carga, *destino);
        break;
      case QuadroDoJq::Fim:
        fim.emplace();
        return {};
      case QuadroDoJq::Parada:
        if (carga.size() < sizeof(std::int32_t)) break;
        fim = parada(carga);
        return {};
      case QuadroDoJq::Falha:
        fim = Resultado<void>(falha(std::string(carga)));
        return {};
      case QuadroDoJq::Uso:
        fim = Resultado<void>(usoInvalido("%s", {std::string(carga)}));
        return {};
      case QuadroDoJq::SemMemoria:
        fim = Resultado<void>(falha(excedeu()));
        return {};
    }
    return falha("--jq: resposta inesperada do processo do filtro");
  }

  Resultado<void> mostrar(std::string_view pedaco, const DestinoDoFiltro& destino) {
    if (destino.terminal) {
      const std::string seguro = inerte(pedaco);
      destino.saida.write(seguro.data(), static_cast<std::streamsize>(seguro.size()));
    } else {
      destino.saida.write(pedaco.data(), static_cast<std::streamsize>(pedaco.size()));
    }
    escrito = true;
    if (!destino.saida) return falha(erroDeSaida(falhaDaSaida(destino.saida)));
    return {};
  }

  // What was written goes out before the run waits on the filter, so each result is seen as
  // soon as it comes.
  Resultado<void> descarregar(const DestinoDoFiltro* destino) {
    if (!destino || !escrito) return {};
    escrito = false;
    if (const int f = falhaDaSaida(destino->saida)) return falha(erroDeSaida(f));
    return {};
  }

  // halt ends the run as a success; halt_error with its code and message.
  static Resultado<void> parada(std::string_view carga) {
    std::int32_t codigo;
    std::memcpy(&codigo, carga.data(), sizeof codigo);
    std::string mensagem(carga.substr(sizeof codigo));
    if (codigo == 0 && mensagem.empty()) return {};
    std::string texto = mensagem;
    return falha(Erro::comCarga(ParadaDoFiltro{codigo, std::move(mensagem)}, std::move(texto)));
  }

  std::string excedeu() const {
    return "--jq: o filtro passou do limite de " + textoDeMiB(memoria) + " de memória";
  }

  Resultado<void> medirBase() {
    const auto m = memoriaDe(processo.pid());
    if (!m) return falha("--jq: a memória do filtro não pode ser vigiada sem /proc");
    base = *m;
    medidoEm = Relogio::now();
    return {};
  }

  Resultado<void> vigiarMemoria() {
    if (!pronto || Relogio::now() - medidoEm < kIntervaloDeMedida) return {};
    medidoEm = Relogio::now();
    const auto m = memoriaDe(processo.pid());
    if (m && *m > base && *m - base > memoria) return falha(excedeu());
    return {};
  }
};

bool leModulos(std::string_view e) {
  std::size_t i = 0;
  while (i < e.size()) {
    if (ehEspacoASCII(e[i])) {
      ++i;
    } else if (e[i] == '#') {
      while (i < e.size() && e[i] != '\n' && e[i] != '\r') ++i;
    } else {
      break;
    }
  }
  const std::string_view resto = e.substr(i);
  for (std::string_view diretiva : {"import", "include", "module"}) {
    if (!resto.starts_with(diretiva)) continue;
    const std::size_t depois = diretiva.size();
    if (depois == resto.size()) return true;
    const char c = resto[depois];
    if (!ehLetraASCII(c) && !ehDigitoASCII(c) && c != '_') return true;
  }
  return false;
}

FiltroJq::FiltroJq(std::unique_ptr<Estado> estado) : e_(std::move(estado)) {}
FiltroJq::FiltroJq(FiltroJq&&) noexcept = default;
FiltroJq& FiltroJq::operator=(FiltroJq&&) noexcept = default;
FiltroJq::~FiltroJq() = default;

Resultado<FiltroJq> FiltroJq::compilar(const Contexto& ctx, std::string_view expressao,
                                       std::size_t memoria) {
  if (leModulos(expressao))
    return usoInvalido("--jq: o filtro não lê arquivos: import, include e module não são aceitos");
  TRYV(ctx.verificar());
  int par[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0)
    return falha(tarv::erroDoSistema("--jq: socketpair", errno));
  const std::string programa(expressao);
  const pid_t pai = getpid();
  // Held back until the child ignores them: the run's handler must not run there.
  sigset_t interrupcoes, antes;
  sigemptyset(&interrupcoes);
  sigaddset(&interrupcoes, SIGINT);
  sigaddset(&interrupcoes, SIGTERM);
  sigprocmask(SIG_BLOCK, &interrupcoes, &antes);
  const pid_t pid = fork();
  if (pid == 0) {
    close(par[0]);
    rodarProcessoDoFiltro(par[1], pai, programa);
  }
  const int erroDoFork = errno;
  sigprocmask(SIG_SETMASK, &antes, nullptr);
  close(par[1]);
  if (pid < 0) {
    close(par[0]);
    return falha(tarv::erroDoSistema("--jq: fork", erroDoFork));
  }
  auto e = std::make_unique<Estado>(ctx, memoria, par[0], pid);
  TRYV(e->ate(Meta::Pronto, {}, nullptr));
  return FiltroJq(std::move(e));
}

Resultado<void> FiltroJq::alimentar(std::string_view texto, const DestinoDoFiltro& destino) {
  if (e_->fim) return *e_->fim;
  if (texto.empty()) return {};
  return e_->ate(Meta::Lido, texto, &destino);
}

Resultado<void> FiltroJq::concluir(const DestinoDoFiltro& destino) {
  if (e_->fim) return *e_->fim;
  shutdown(e_->canal.fd(), SHUT_WR);
  return e_->ate(Meta::Fim, {}, &destino);
}

bool FiltroJq::terminou() const {
  return e_->fim.has_value();
}

SaidaFiltrada::SaidaFiltrada(FiltroJq& filtro, std::ostream& destino, bool terminal)
    : filtro_(filtro), destino_{destino, terminal} {}

bool SaidaFiltrada::passar(std::string_view texto) {
  if (erro_ || filtro_.terminou()) return false;
  if (auto r = filtro_.alimentar(texto, destino_); !r) erro_ = std::move(r.error());
  return !erro_ && !filtro_.terminou();
}

SaidaFiltrada::int_type SaidaFiltrada::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return passar({&ch, 1}) ? c : traits_type::eof();
}

std::streamsize SaidaFiltrada::xsputn(const char* s, std::streamsize n) {
  return passar({s, static_cast<std::size_t>(n)}) ? n : 0;
}

int SaidaFiltrada::sync() {
  destino_.saida.flush();
  return erro_ || filtro_.terminou() ? -1 : 0;
}

Resultado<void> SaidaFiltrada::concluir() {
  if (!erro_) {
    if (auto r = filtro_.concluir(destino_); !r) erro_ = std::move(r.error());
  }
  destino_.saida.flush();
  if (erro_) return falha(*erro_);
  return {};
}

}  // namespace tarv::cli
