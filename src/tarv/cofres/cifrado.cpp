#include <mutex>

#include "tarv/arquivos.h"
#include "tarv/cofres/base64.h"
#include "tarv/cofres/cifra.h"
#include "tarv/cofres/cofres.h"
#include "tarv/sessao/erros_de_sessao.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

// Whether `conteudo` can be an encrypted session at all: Base64 of a nonce, some ciphertext and
// a tag. Anything else (damaged, truncated, foreign) reads as no session.
bool pareceCifrado(std::string_view conteudo) {
  auto bytes = DecodificarBase64(apararEspacosASCII(conteudo));
  return bytes && bytes->size() > kBytesDoNonce + kBytesDaEtiqueta;
}

class CofreCifrado final : public Cofre {
 public:
  CofreCifrado(std::string caminho, std::shared_ptr<ChaveiroDoSistema> chaveiro)
      : caminho_(std::move(caminho)),
        conta_("sessao:" + caminho_),
        chaveiro_(std::move(chaveiro)) {}

  Resultado<void> Apagar() override {
    std::lock_guard trava(mu_);
    auto chave = chaveiro_->Apagar(conta_);
    if (!chave && chave.error().contem(ErrCancelado)) return chave;
    TRYV(RemoverArquivo(caminho_));
    if (!chave && !chave.error().contem(ErrNenhumaChave)) return chave;
    return {};
  }

  // A session kept in the plain file (no keychain took its key when it was stored) stays there
  // when the keychain still cannot take one; an encrypted one is never rewritten in the clear.
  Resultado<void> Guardar(const Sessao& sessao) override {
    std::lock_guard trava(mu_);
    auto cifrado = guardarCifrado(sessao);
    if (cifrado || !EhFalhaDoChaveiro(cifrado.error()) || !emClaro()) return cifrado;
    return GravarSessaoEmClaro(caminho_, sessao);
  }

  Resultado<std::string> GuardarNovaSessao(const Sessao& sessao) override {
    std::lock_guard trava(mu_);
    auto cifrado = guardarCifrado(sessao);
    if (cifrado) return std::string();
    if (!EhFalhaDoChaveiro(cifrado.error())) return falha(cifrado.error());
    TRYV(GravarSessaoEmClaro(caminho_, sessao));
    return MotivoDoChaveiro(cifrado.error());
  }

  Resultado<Sessao> Ler() override {
    std::lock_guard trava(mu_);
    TRY(conteudo, LerArquivo(caminho_));
    if (!conteudo) return falha(ErrNenhumaSessao);
    if (auto claro = SessaoValidaDe(*conteudo)) return migrarDeClaro(*claro);
    if (!pareceCifrado(*conteudo)) return falha(ErrNenhumaSessao);
    auto chave = chaveiro_->Ler(conta_);
    if (!chave && chave.error().contem(ErrCancelado)) return falha(chave.error());
    if (!chave) return falha(fechada(MotivoDoChaveiro(chave.error())));
    if (chave->size() != kBytesDaChave)
      return falha(fechada("a chave guardada no chaveiro não tem 32 bytes"));
    auto texto = Decifrar(*chave, *conteudo);
    if (!texto) return falha(fechada("a chave do chaveiro não abre este arquivo"));
    auto sessao = SessaoValidaDe(*texto);
    if (!sessao) return falha(ErrNenhumaSessao);
    return *sessao;
  }

  std::string Onde() const override {
    if (emClaro()) return caminho_;
    return caminho_ + " (cifrado; a chave está em " + chaveiro_->Nome() + ")";
  }

 private:
  // Whether the file holds a session in the clear, as the plain vault writes it.
  bool emClaro() const {
    auto conteudo = LerArquivo(caminho_);
    return conteudo && *conteudo && SessaoValidaDe(**conteudo);
  }

  Erro fechada(std::string motivo) const {
    std::string mensagem = ErrSessaoFechada.mensagem() + ": " + caminho_ + " (" + motivo + ")";
    return Erro::comCarga(SessaoFechada{caminho_, std::move(motivo)}, std::move(mensagem),
                          ErrSessaoFechada);
  }

  // A plain session file left by a run without keychain: returned, and stored encrypted when
  // the keychain takes a key that it also gives back. Otherwise the plain file stays as it was,
  // for the next attempt.
  Resultado<Sessao> migrarDeClaro(const Sessao& sessao) {
    auto guardado = guardarCifrado(sessao);
    if (!guardado && guardado.error().contem(ErrCancelado)) return falha(guardado.error());
    return sessao;
  }

  // The account's key. A new one is made only when the keychain has none, and counts only once
  // the keychain gives it back: a keychain that takes a key and loses it must not leave a
  // file that nothing can open.
  Resultado<std::string> chave() {
    auto existente = chaveiro_->Ler(conta_);
    if (existente || !existente.error().contem(ErrNenhumaChave)) return existente;
    TRY(nova, BytesAleatorios(kBytesDaChave));
    TRYV(chaveiro_->Guardar(conta_, nova));
    auto devolvida = chaveiro_->Ler(conta_);
    if (!devolvida && devolvida.error().contem(ErrCancelado)) return devolvida;
    if (!devolvida)
      return falha(
          FalhaNoChaveiro(ErrSemChaveiro, "o chaveiro aceitou a chave, mas não a devolveu"));
    if (*devolvida != nova)
      return falha(FalhaNoChaveiro(ErrSemChaveiro, "o chaveiro devolveu outra chave"));
    return nova;
  }

  // Encrypted, and written only once the new content opens with the key as the keychain gives
  // it: the file it replaces is the only copy of the session.
  Resultado<void> guardarCifrado(const Sessao& sessao) {
    TRY(segredo, chave());
    TRY(json, paraJSON(sessao, OpcoesDeEscrita{.indentar = false, .escaparHTML = true}));
    TRY(conteudo, Cifrar(segredo, json));
    auto aberto = Decifrar(segredo, conteudo);
    if (!aberto || *aberto != json) return falha("tarv: o conteúdo cifrado não se abre");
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
