// The API error reader over an answer as it arrives: a status, header lines as the server sent
// them, and a body in pieces. Every answer gives an API error record with a code and a title,
// found again by its code; the body's chunking changes nothing; the text shown to people is
// built from it without failing.
#include <cstdlib>

#include "cli/mensagem_de_erro.h"
#include "fonte_em_pedacos.h"
#include "tarv/http/erros_api.h"
#include "tarv/http/transporte.h"

namespace {

struct Lido {
  std::string mensagem;
  std::string texto;
};

Lido ler(int status, const tarv::Cabecalhos& cabecalhos, std::vector<std::string> pedacos) {
  auto resposta = tarv::respostaEmMemoria(status, cabecalhos, std::move(pedacos));
  const tarv::Erro erro = tarv::erroDaResposta(resposta);
  const tarv::Error* e = erro.como<tarv::Error>();
  if (!e || e->Code.empty() || e->Title.empty() || e->Status != status) std::abort();
  if (!tarv::temCodigo(erro, e->Code)) std::abort();
  if (e->Code.starts_with("HTTP_") && e->detalhe().size() > 500) std::abort();
  return {tarv::cli::mensagemDeErro(erro), e->texto()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t tamanho) {
  FuzzedDataProvider fdp(dados, tamanho);
  const int status = fdp.ConsumeIntegralInRange<int>(100, 599);
  auto posicoes = fuzz::cortes(fdp);
  const std::string texto = fdp.ConsumeRemainingBytesAsString();

  // Header lines up to the first empty one, each with its line ending; the rest is the body.
  tarv::Cabecalhos cabecalhos;
  std::size_t pos = 0;
  while (pos < texto.size()) {
    std::size_t fim = texto.find('\n', pos);
    fim = fim == std::string::npos ? texto.size() : fim + 1;
    const std::string_view linha(texto.data() + pos, fim - pos);
    pos = fim;
    if (linha == "\n" || linha == "\r\n") break;
    tarv::lerLinhaDeCabecalho(cabecalhos, linha);
  }
  const std::string corpo = texto.substr(pos);

  const Lido inteiro = ler(status, cabecalhos, {corpo});
  const Lido emPedacos = ler(status, cabecalhos, fuzz::emPedacos(corpo, posicoes));
  if (emPedacos.mensagem != inteiro.mensagem || emPedacos.texto != inteiro.texto) std::abort();
  return 0;
}
