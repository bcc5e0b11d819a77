// Reading a session file through both vaults. The plain vault reads the bytes as JSON; the
// encrypted one reads them as Base64 of nonce, ciphertext and tag under a fixed test key, or,
// when the input asks, reads the input encrypted with that key (so that the plaintext behind
// the cipher is arbitrary too). Both give the same session for the same plaintext, a plain
// file that the encrypted vault migrates reads back the same, and a session that reads is
// stored and read again unchanged.
#include <cstdlib>
#include <map>

#include <fuzzer/FuzzedDataProvider.h>

#include "diretorio_temporario.h"
#include "tarv/cofres/chaveiro.h"
#include "tarv/cofres/cifra.h"
#include "tarv/cofres/cofres.h"
#include "tarv/sessao/erros_de_sessao.h"
#include "tarv/sessao/sessao.h"

namespace {

const std::string kChaveDeTeste = "chave de teste do fuzz, 32 bytes";
static_assert(sizeof("chave de teste do fuzz, 32 bytes") - 1 == tarv::kBytesDaChave);

// Holds the fixed key for every account.
class ChaveiroFixo final : public tarv::ChaveiroDoSistema {
 public:
  tarv::Resultado<void> Apagar(const std::string&) override { return {}; }
  tarv::Resultado<void> Guardar(const std::string&, std::string_view) override { return {}; }
  tarv::Resultado<std::string> Ler(const std::string&) override { return kChaveDeTeste; }
  std::string Nome() const override { return "chaveiro do fuzz"; }
};

std::optional<std::string> comoJSON(const tarv::Resultado<tarv::Sessao>& s) {
  if (!s) {
    // The only ways a damaged file may read: as no session at all, or, when it looks encrypted
    // but the key does not open it, as a stored session that could not be opened.
    if (!s.error().contem(tarv::ErrNenhumaSessao) && !s.error().contem(tarv::ErrSessaoFechada))
      std::abort();
    return std::nullopt;
  }
  if (!s->Valida()) std::abort();
  auto json = tarv::paraJSON(*s);
  if (!json) std::abort();
  return *json;
}

std::optional<std::string> lerClaro(std::string_view conteudo) {
  const std::string arquivo = fuzz::caminho("claro.json");
  fuzz::gravar(arquivo, conteudo);
  return comoJSON(tarv::NovoCofre(arquivo)->Ler());
}

// The session read again after being stored by a vault of the same kind.
void guardarELer(std::unique_ptr<tarv::Cofre> cofre, const tarv::Sessao& sessao,
                 const std::string& esperado) {
  if (!cofre->Guardar(sessao)) std::abort();
  if (comoJSON(cofre->Ler()) != esperado) std::abort();
  if (!cofre->Apagar() || comoJSON(cofre->Ler())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t tamanho) {
  FuzzedDataProvider fdp(dados, tamanho);
  const bool cifrarAntes = fdp.ConsumeBool();
  const std::string entrada = fdp.ConsumeRemainingBytesAsString();
  const auto chaveiro = std::make_shared<ChaveiroFixo>();

  std::string conteudo = entrada;
  if (cifrarAntes) {
    auto cifrado = tarv::Cifrar(kChaveDeTeste, entrada);
    if (!cifrado) std::abort();
    conteudo = *cifrado;
  }

  const std::string arquivo = fuzz::caminho("cifrado.json");
  fuzz::gravar(arquivo, conteudo);
  auto cofre = tarv::NovoCofreCifrado(arquivo, chaveiro);
  const auto sessao = cofre->Ler();
  const auto lida = comoJSON(sessao);

  // Whatever the file held, the plaintext behind it reads the same in the plain vault: the
  // input itself when it was encrypted here or when it did not decrypt (a plain file).
  auto texto = tarv::Decifrar(kChaveDeTeste, conteudo);
  if (lerClaro(texto ? *texto : conteudo) != lida) std::abort();
  if (!lida) return 0;

  // A plain file was migrated: the vault now reads it from the encrypted form.
  if (comoJSON(cofre->Ler()) != lida) std::abort();

  guardarELer(tarv::NovoCofre(fuzz::caminho("guardado.json")), *sessao, *lida);
  guardarELer(tarv::NovoCofreCifrado(fuzz::caminho("guardado-cifrado.json"), chaveiro), *sessao,
              *lida);
  return 0;
}
