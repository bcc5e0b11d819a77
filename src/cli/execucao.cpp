#include "cli/execucao.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <random>

#include "cli/repeticoes.h"
#include "cli/texto.h"

namespace tarv::cli {

Resultado<std::size_t> EntradaDeArquivo::ler(char* destino, std::size_t n) {
  for (;;) {
    // With a context, waiting happens in poll, which has no timeout, so the context's descriptor
    // can end it; the second check then returns before read could block on idle input.
    if (ctx_) {
      TRYV(ctx_->verificar());
      pollfd p[2] = {{fd_, POLLIN, 0}, {ctx_->descritor(), POLLIN, 0}};
      if (poll(p, 2, -1) < 0 && errno != EINTR)
        return falha(std::string("leitura da entrada: ") + std::strerror(errno));
      TRYV(ctx_->verificar());
    }
    const ssize_t lidos = read(fd_, destino, n);
    if (lidos >= 0) return static_cast<std::size_t>(lidos);
    if (errno == EINTR || errno == EAGAIN) continue;
    return falha(std::string("leitura da entrada: ") + std::strerror(errno));
  }
}

Resultado<std::size_t> EntradaDeTexto::ler(char* destino, std::size_t n) {
  // At the end k is 0, which callers take as end of input: 5 bytes read with n = 4 give 4, 1, 0.
  const std::size_t k = std::min(n, dados_.size() - pos_);
  std::memcpy(destino, dados_.data() + pos_, k);
  pos_ += k;
  return k;
}

Linha LeitorDeLinhas::proxima() {
  Linha linha;
  for (;;) {
    const char* ini = buffer_.data() + inicio_;
    const char* nl = static_cast<const char*>(std::memchr(ini, '\n', fim_ - inicio_));
    if (nl) {
      linha.texto.append(ini, nl + 1);
      inicio_ += static_cast<std::size_t>(nl + 1 - ini);
      return linha;
    }
    // No newline buffered: keep the partial line before the refill overwrites it. For "ab\ncd",
    // the second call returns "cd" together with ErrFimDaEntrada, so text and error can both be
    // set.
    linha.texto.append(ini, fim_ - inicio_);
    inicio_ = fim_ = 0;
    auto lidos = fonte_.ler(buffer_.data(), buffer_.size());
    if (!lidos) {
      linha.erro = lidos.error();
      return linha;
    }
    if (*lidos == 0) {
      linha.erro = ErrFimDaEntrada;
      return linha;
    }
    fim_ = *lidos;
  }
}

Linha Execucao::LerLinha() {
  if (!Entrada) return {"", ErrFimDaEntrada};
  // Kept between calls because its buffer may already hold later lines, which a new reader would
  // lose.
  if (!leitor) leitor = std::make_unique<LeitorDeLinhas>(*Entrada);
  Linha l = leitor->proxima();
  l.texto = std::string(apararEspacosUnicode(l.texto));
  return l;
}

std::shared_ptr<tarv::ChaveiroDoSistema> Execucao::chaveiro(
    const Contexto* ctx, std::chrono::milliseconds limite) const {
  return Chaveiro ? Chaveiro(ctx, limite) : nullptr;
}

Resultado<std::shared_ptr<const tarv::ClienteHTTP>> Execucao::rede() const {
  if (!Rede) return falha(ErrSemRede);
  TRY(repeticoes, repeticoesPedidas(Variaveis));
  if (repeticoes == 0) return Rede;
  tarv::Repeticao r;
  r.repeticoes = repeticoes;
  r.pausar = Pausa;
  r.relogio = Relogio;
  r.cronometro = Cronometro;
  r.sortear = Sorteio ? Sorteio : [] {
    std::random_device fonte;
    return std::uniform_real_distribution<double>(0.0, 1.0)(fonte);
  };
  // Seen, never silent: the pause goes to standard error, never among the answer.
  std::ostream* erro = SaidaDeErro;
  r.avisar = [erro](const tarv::AvisoDeRepeticao& aviso) {
    if (!erro) return;
    *erro << linhaDaRepeticao(aviso);
    erro->flush();
  };
  return std::make_shared<const tarv::ClienteQueRepete>(Rede, std::move(r));
}

bool entradaInterativa(const Execucao& run) {
  if (!run.Entrada) return false;
  const int fd = run.Entrada->descritor();
  // In-memory input has no descriptor and counts as interactive.
  if (fd < 0) return true;
  struct stat entrada {};
  if (fstat(fd, &entrada) != 0 || !S_ISCHR(entrada.st_mode)) return false;
  struct stat nulo {};
  if (stat("/dev/null", &nulo) != 0) return true;
  // /dev/null is a character device too, so device and inode numbers tell it from a terminal.
  return !(entrada.st_dev == nulo.st_dev && entrada.st_ino == nulo.st_ino);
}

}  // namespace tarv::cli
