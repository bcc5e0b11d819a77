#include "tarv/chaveiro.h"

#include <atomic>
#include <cstdlib>

#include "tarv/base64.h"
#include "tarv/programa.h"

namespace tarv {

namespace {

constexpr std::string_view kEspacos = " \t\r\n\v\f";

std::string_view semEspacos(std::string_view s) {
  const auto ini = s.find_first_not_of(kEspacos);
  if (ini == std::string_view::npos) return {};
  return s.substr(ini, s.find_last_not_of(kEspacos) - ini + 1);
}

// Every operation is one `secret-tool` run with the attributes servico=tarv-cli conta=<conta>.
// A run that cannot start, fails, or outlives its limit counts as the operation's failure.
class ChaveiroSecretService final : public ChaveiroDoSistema {
 public:
  explicit ChaveiroSecretService(std::chrono::milliseconds limite) : limite_(limite) {}

  Resultado<void> Apagar(const std::string& conta) override {
    auto r = rodar({"clear", "servico", "tarv-cli", "conta", conta}, "");
    if (!r || r->status != 0) return falha(ErrNenhumaChave);
    return {};
  }

  Resultado<void> Guardar(const std::string& conta, std::string_view bytes) override {
    auto r = rodar({"store", "--label=Tarv CLI", "servico", "tarv-cli", "conta", conta},
                   CodificarBase64(bytes));
    if (!r || r->status != 0) return falha(ErrSemChaveiro);
    return {};
  }

  Resultado<std::string> Ler(const std::string& conta) override {
    auto r = rodar({"lookup", "servico", "tarv-cli", "conta", conta}, "");
    if (!r || r->status != 0) return falha(ErrNenhumaChave);
    const std::string_view texto = semEspacos(r->saida);
    if (texto.empty()) return falha(ErrNenhumaChave);
    return DecodificarBase64(texto);
  }

  std::string Nome() const override { return "Secret Service (secret-tool)"; }

 private:
  // Once a run has gone unanswered, later operations fail at once instead of each waiting for
  // the limit again: a vault's read may need three runs, and a command reads more than once.
  Resultado<ProgramaConcluido> rodar(std::vector<std::string> argumentos, std::string entrada) {
    if (semResposta_) return falha(ErrPrazoEsgotado);
    auto r = RodarPrograma(PedidoDePrograma{
        .nome = "secret-tool",
        .argumentos = std::move(argumentos),
        .entrada = std::move(entrada),
        .limite = limite_,
    });
    if (!r && r.error().contem(ErrPrazoEsgotado)) semResposta_ = true;
    return r;
  }

  const std::chrono::milliseconds limite_;
  std::atomic<bool> semResposta_{false};
};

bool emTeste() {
  return chaveiroDeTeste != nullptr;
}

}  // namespace

std::shared_ptr<ChaveiroDoSistema> NovoChaveiroSecretService(std::chrono::milliseconds limite) {
  return std::make_shared<ChaveiroSecretService>(limite);
}

std::shared_ptr<ChaveiroDoSistema> ChaveiroPadrao() {
  if (emTeste()) {
    const char* real = std::getenv("TARV_TESTE_USA_CHAVEIRO_REAL");
    if (!real || !*real) return chaveiroDeTeste();
  }
  if (!AcharNoPath("secret-tool")) return nullptr;
  return NovoChaveiroSecretService();
}

}  // namespace tarv
