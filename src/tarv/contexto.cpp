#include "tarv/contexto.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tarv {

namespace {
// The one process-wide pointer the signal handler needs.
std::atomic<const Contexto*> contextoDoProcesso{nullptr};

void aoSinal(int) {
  const int salvo = errno;
  if (const Contexto* ctx = contextoDoProcesso.load()) ctx->cancelar();
  errno = salvo;
}
}  // namespace

Contexto::Contexto() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    leitura_ = Descritor(fds[0]);
    escrita_ = Descritor(fds[1]);
  }
}

Contexto::~Contexto() {
  const Contexto* eu = this;
  // The signal handler stops reaching this context before its pipe closes.
  contextoDoProcesso.compare_exchange_strong(eu, nullptr);
}

void Contexto::cancelar() const noexcept {
  if (cancelado_.exchange(true)) return;
  if (escrita_.aberto()) {
    const char um = 1;
    [[maybe_unused]] auto n = write(escrita_.fd(), &um, 1);
  }
}

Resultado<void> Contexto::verificar() const {
  if (cancelado()) return falha(ErrCancelado);
  return {};
}

Resultado<void> Contexto::dormir(std::chrono::milliseconds duracao) const {
  using relogio = std::chrono::steady_clock;
  const auto fim = relogio::now() + duracao;
  for (;;) {
    if (cancelado()) return falha(ErrCancelado);
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(fim - relogio::now()).count();
    if (resta <= 0) return {};
    pollfd p{leitura_.fd(), POLLIN, 0};
    poll(&p, leitura_.aberto() ? 1 : 0, static_cast<int>(resta));
  }
}

void Contexto::capturarSinais(const Contexto& ctx) {
  contextoDoProcesso.store(&ctx);
  struct sigaction sa {};
  sa.sa_handler = aoSinal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR and sees the cancellation
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace tarv
