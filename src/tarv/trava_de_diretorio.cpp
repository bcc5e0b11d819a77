#include "tarv/trava_de_diretorio.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace tarv {

namespace {

constexpr std::chrono::milliseconds kPasso{50};

}  // namespace

Resultado<TravaDeDiretorio> TravaDeDiretorio::tomar(const Contexto& ctx,
                                                    const std::string& diretorio,
                                                    std::chrono::milliseconds espera, Prazo prazo) {
  Descritor fd(::open(diretorio.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.aberto())
    return falha("tarv: abrir " + diretorio + " para travar: " + std::strerror(errno));
  TravaDeDiretorio trava(std::move(fd));
  Cronometro::time_point limite = Cronometro::now() + espera;
  if (prazo && *prazo < limite) limite = *prazo;
  for (;;) {
    if (::flock(trava.fd_.fd(), LOCK_EX | LOCK_NB) == 0) return trava;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return falha("tarv: travar " + diretorio + ": " + std::strerror(errno));
    const auto agora = Cronometro::now();
    if (agora >= limite)
      return falha("tarv: outra execução do tarv está renovando a sessão e não terminou a tempo");
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - agora);
    TRYV(ctx.dormir(std::min(kPasso, resta + std::chrono::milliseconds(1))));
  }
}

}  // namespace tarv
