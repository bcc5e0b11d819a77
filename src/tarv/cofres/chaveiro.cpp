#include "tarv/cofres/chaveiro.h"

#include <atomic>

#include "tarv/cofres/base64.h"
#include "tarv/programa.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

// "secret-tool saiu com o código 1", or the signal that ended it.
std::string comoTerminou(int status) {
  if (status > 128) return "secret-tool terminou pelo sinal " + std::to_string(status - 128);
  return "secret-tool saiu com o código " + std::to_string(status);
}

std::string segundos(std::chrono::milliseconds d) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (s > 0 && d.count() % 1000 == 0) return std::to_string(s) + "s";
  return std::to_string(d.count()) + "ms";
}

// Every operation is one `secret-tool` run with the attributes servico=tarv-cli conta=<conta>.
// A run that cannot start, fails, or outlives its limit counts as the operation's failure, with
// its reason; an interrupted run is the interruption.
class ChaveiroSecretService final : public ChaveiroDoSistema {
 public:
  ChaveiroSecretService(std::chrono::milliseconds limite, const Contexto* ctx)
      : limite_(limite), ctx_(ctx) {}

  Resultado<void> Apagar(const std::string& conta) override {
    auto r = rodar({"clear", "servico", "tarv-cli", "conta", conta}, "");
    if (!r) return falha(falhaDaRodada(r.error(), ErrNenhumaChave));
    if (r->status != 0)
      return falha(FalhaNoChaveiro(
          ErrNenhumaChave, "o chaveiro não apagou a chave (" + comoTerminou(r->status) + ")"));
    return {};
  }

  Resultado<void> Guardar(const std::string& conta, std::string_view bytes) override {
    auto r = rodar({"store", "--label=Tarv CLI", "servico", "tarv-cli", "conta", conta},
                   CodificarBase64(bytes));
    if (!r) return falha(falhaDaRodada(r.error(), ErrSemChaveiro));
    if (r->status != 0)
      return falha(FalhaNoChaveiro(
          ErrSemChaveiro, "o chaveiro não aceitou a chave (" + comoTerminou(r->status) + ")"));
    return {};
  }

  Resultado<std::string> Ler(const std::string& conta) override {
    auto r = rodar({"lookup", "servico", "tarv-cli", "conta", conta}, "");
    if (!r) return falha(falhaDaRodada(r.error(), ErrNenhumaChave));
    // A missing key and an unreachable keychain look alike here: both are "no key".
    if (r->status != 0)
      return falha(FalhaNoChaveiro(
          ErrNenhumaChave, "o chaveiro não devolveu a chave (" + comoTerminou(r->status) + ")"));
    const std::string_view texto = apararEspacosASCII(r->saida);
    if (texto.empty())
      return falha(FalhaNoChaveiro(ErrNenhumaChave, "o chaveiro não tem a chave desta sessão"));
    auto chave = DecodificarBase64(texto);
    if (!chave)
      return falha(Erro::comCarga(FalhaDoChaveiro{"a chave guardada no chaveiro não é Base64"},
                                  chave.error().mensagem(), chave.error()));
    return chave;
  }

  std::string Nome() const override { return "Secret Service (secret-tool)"; }

 private:
  // A run that did not end on its own: interrupted (passed on as such), unanswered, or never
  // started.
  Erro falhaDaRodada(const Erro& erro, const Erro& tipo) const {
    if (erro.contem(ErrCancelado)) return erro;
    if (erro.contem(ErrPrazoEsgotado))
      return FalhaNoChaveiro(tipo, "o chaveiro não respondeu em " + segundos(limite_));
    return FalhaNoChaveiro(tipo, "não consegui rodar o secret-tool");
  }

  // Once a run has gone unanswered, later operations fail at once instead of each waiting for
  // the limit again: a vault's read may need three runs, and a command reads more than once.
  Resultado<ProgramaConcluido> rodar(std::vector<std::string> argumentos, std::string entrada) {
    if (semResposta_) return falha(ErrPrazoEsgotado);
    auto r = RodarPrograma(PedidoDePrograma{
        .nome = "secret-tool",
        .argumentos = std::move(argumentos),
        .entrada = std::move(entrada),
        .limite = limite_,
        .ctx = ctx_,
    });
    if (!r && r.error().contem(ErrPrazoEsgotado)) semResposta_ = true;
    return r;
  }

  const std::chrono::milliseconds limite_;
  const Contexto* const ctx_;
  std::atomic<bool> semResposta_{false};
};

}  // namespace

Erro FalhaNoChaveiro(const Erro& tipo, std::string motivo) {
  std::string mensagem = tipo.mensagem() + ": " + motivo;
  return Erro::comCarga(FalhaDoChaveiro{std::move(motivo)}, std::move(mensagem), tipo);
}

bool EhFalhaDoChaveiro(const Erro& erro) {
  if (erro.contem(ErrCancelado)) return false;
  return erro.como<FalhaDoChaveiro>() || erro.contem(ErrSemChaveiro) ||
         erro.contem(ErrNenhumaChave);
}

std::string MotivoDoChaveiro(const Erro& erro) {
  if (const auto* f = erro.como<FalhaDoChaveiro>()) return f->motivo;
  return erro.mensagem();
}

std::shared_ptr<ChaveiroDoSistema> NovoChaveiroSecretService(std::chrono::milliseconds limite,
                                                             const Contexto* ctx) {
  return std::make_shared<ChaveiroSecretService>(limite, ctx);
}

std::shared_ptr<ChaveiroDoSistema> ChaveiroPadrao(const Contexto* ctx,
                                                  std::chrono::milliseconds limite) {
  if (!AcharNoPath("secret-tool")) return nullptr;
  return NovoChaveiroSecretService(limite, ctx);
}

}  // namespace tarv
