#include <mutex>

#include "tarv/arquivos.h"
#include "tarv/cifra.h"
#include "tarv/cofres.h"
#include "tarv/erros_de_sessao.h"

namespace tarv {

namespace {

class CofreCifrado final : public Cofre {
 public:
  CofreCifrado(std::string caminho, std::shared_ptr<ChaveiroDoSistema> chaveiro)
      : caminho_(std::move(caminho)),
        conta_("sessao:" + caminho_),
        chaveiro_(std::move(chaveiro)) {}

  Resultado<void> Apagar() override {
    std::lock_guard trava(mu_);
    auto chave = chaveiro_->Apagar(conta_);
    TRYV(RemoverArquivo(caminho_));
    if (!chave && !chave.error().contem(ErrNenhumaChave)) return chave;
    return {};
  }

  Resultado<void> Guardar(const Sessao& sessao) override {
    std::lock_guard trava(mu_);
    return guardarSemTrava(sessao);
  }

  Resultado<Sessao> Ler() override {
    std::lock_guard trava(mu_);
    TRY(conteudo, LerArquivo(caminho_));
    if (!conteudo) return falha(ErrNenhumaSessao);
    auto chave = chaveiro_->Ler(conta_);
    if (!chave) return migrarDeClaro(*conteudo);
    auto texto = Decifrar(*chave, *conteudo);
    if (!texto) return migrarDeClaro(*conteudo);
    auto sessao = SessaoValidaDe(*texto);
    if (!sessao) return falha(ErrNenhumaSessao);
    return *sessao;
  }

  std::string Onde() const override {
    return caminho_ + " (cifrado; a chave está em " + chaveiro_->Nome() + ")";
  }

 private:
  // A plain session file left by a run without keychain: returned, and stored encrypted when
  // the keychain takes a key. If it does not, the plain file stays for the next attempt.
  Resultado<Sessao> migrarDeClaro(const std::string& conteudo) {
    auto sessao = SessaoValidaDe(conteudo);
    if (!sessao) return falha(ErrNenhumaSessao);
    [[maybe_unused]] auto guardado = guardarSemTrava(*sessao);
    return *sessao;
  }

  // The account's key, made and stored on first use.
  Resultado<std::string> chave() {
    auto existente = chaveiro_->Ler(conta_);
    if (existente || !existente.error().contem(ErrNenhumaChave)) return existente;
    TRY(nova, BytesAleatorios(kBytesDaChave));
    TRYV(chaveiro_->Guardar(conta_, nova));
    return nova;
  }

  Resultado<void> guardarSemTrava(const Sessao& sessao) {
    TRY(segredo, chave());
    TRY(json, paraJSON(sessao, OpcoesDeEscrita{.indentar = false, .escaparHTML = true}));
    TRY(conteudo, Cifrar(segredo, json));
    return GravarAtomicamente(caminho_, conteudo);
  }

  const std::string caminho_;
  const std::string conta_;
  const std::shared_ptr<ChaveiroDoSistema> chaveiro_;
  std::mutex mu_;
};

}  // namespace

std::unique_ptr<Cofre> NovoCofreCifrado(std::string caminho,
                                        std::shared_ptr<ChaveiroDoSistema> chaveiro) {
  return std::make_unique<CofreCifrado>(std::move(caminho), std::move(chaveiro));
}

}  // namespace tarv
