#include <mutex>

#include "tarv/arquivos.h"
#include "tarv/cofres/cofres.h"
#include "tarv/json/leitura.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace tarv {

namespace {

class CofreDeArquivo final : public Cofre {
 public:
  explicit CofreDeArquivo(std::string caminho) : caminho_(std::move(caminho)) {}

  Resultado<void> Apagar() override {
    std::lock_guard trava(mu_);
    return RemoverArquivo(caminho_);
  }

  Resultado<void> Guardar(const Sessao& sessao) override {
    std::lock_guard trava(mu_);
    return GravarSessaoEmClaro(caminho_, sessao);
  }

  Resultado<Sessao> Ler() override {
    std::lock_guard trava(mu_);
    TRY(conteudo, LerArquivo(caminho_));
    if (!conteudo) return falha(ErrNenhumaSessao);
    auto sessao = SessaoValidaDe(*conteudo);
    if (!sessao) return falha(ErrNenhumaSessao);
    return *sessao;
  }

  std::string Onde() const override { return caminho_; }

 private:
  const std::string caminho_;
  std::mutex mu_;
};

}  // namespace

std::unique_ptr<Cofre> NovoCofre(std::string caminho) {
  return std::make_unique<CofreDeArquivo>(std::move(caminho));
}

Resultado<void> GravarSessaoEmClaro(const std::string& caminho, const Sessao& sessao) {
  TRY(json, paraJSON(sessao, OpcoesDeEscrita{
                                 .indentar = true, .escaparHTML = true, .novaLinhaFinal = true}));
  return GravarAtomicamente(caminho, json);
}

std::optional<Sessao> SessaoValidaDe(std::string_view json) {
  auto sessao = decodificarJSON<Sessao>(json);
  if (!sessao || !sessao->Valida()) return std::nullopt;
  return std::move(*sessao);
}

}  // namespace tarv
