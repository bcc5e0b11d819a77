#include "cli/linha_de_espera.h"

#include <algorithm>
#include <ostream>

#include "cli/pessoa.h"
#include "tarv/duracao.h"
#include "tarv/http/rastro.h"

namespace tarv::cli {

using namespace std::chrono_literals;

std::string textoDaEspera(std::chrono::seconds decorrido) {
  return "\r  … aguardando · " + tarv::textoDaDuracao(decorrido) + "\x1b[K";
}

// The HTTP trace writes to the descriptor itself, past the guard: a run traced shows no line.
LinhaDeEspera::LinhaDeEspera(const Execucao& run)
    : run_(run),
      ativa_(run.SaidaDeErro && paraUmaPessoa(run, Fluxo::Erro) && !tarv::rastroPedido()),
      inicio_(run.Cronometro()) {
  if (ativa_) destino_ = run_.SaidaDeErro->rdbuf(&guarda_);
}

LinhaDeEspera::~LinhaDeEspera() {
  if (!ativa_) return;
  apagar();
  run_.SaidaDeErro->rdbuf(destino_);
}

void LinhaDeEspera::escrever(std::string_view bytes) {
  destino_->sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  destino_->pubsync();
}

void LinhaDeEspera::atualizar() {
  if (!ativa_) return;
  const auto decorrido = std::chrono::floor<std::chrono::seconds>(run_.Cronometro() - inicio_);
  if (decorrido <= desenhada_) return;
  desenhada_ = decorrido;
  escrever(textoDaEspera(decorrido));
  mostrando_ = true;
}

void LinhaDeEspera::apagar() {
  if (!mostrando_) return;
  mostrando_ = false;
  escrever(kApagarALinha);
}

Resultado<void> LinhaDeEspera::pausar(const Contexto& ctx, std::chrono::milliseconds pausa) {
  if (!ativa_) return run_.Pausa(ctx, pausa);
  // Counted by what was slept, not by the clock: the pauses add up to `pausa` exactly.
  while (pausa > 0ms) {
    atualizar();
    const auto noSegundo =
        std::chrono::floor<std::chrono::milliseconds>(run_.Cronometro() - inicio_) % 1000ms;
    const auto fatia = std::min(pausa, 1000ms - noSegundo);
    TRYV(run_.Pausa(ctx, fatia));
    pausa -= fatia;
  }
  atualizar();
  return {};
}

LinhaDeEspera::Guarda::int_type LinhaDeEspera::Guarda::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : traits_type::eof();
  linha_.apagar();
  return linha_.destino_->sputc(traits_type::to_char_type(c));
}

std::streamsize LinhaDeEspera::Guarda::xsputn(const char* s, std::streamsize n) {
  if (n <= 0) return 0;
  linha_.apagar();
  return linha_.destino_->sputn(s, n);
}

int LinhaDeEspera::Guarda::sync() {
  return linha_.destino_->pubsync();
}

}  // namespace tarv::cli
