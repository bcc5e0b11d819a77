#include "tarv/http/erros_api.h"

#include "tarv/json/leitura.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

constexpr std::size_t kLimiteDoCorpo = 1024 * 1024;
constexpr std::size_t kDetalheMaximo = 500;

}  // namespace

std::string Error::texto() const {
  std::string t = Code + ": " + Title;
  if (Detail && !Detail->empty()) t += " — " + *Detail;
  if (!RequestID.empty()) t += " (request " + RequestID + ")";
  return t;
}

bool Error::Is(const Erro& outro) const {
  return temCodigo(outro, Code);
}

Erro erroDaAPI(Error e, std::optional<Erro> causa) {
  std::string mensagem = e.texto();
  if (causa) return Erro::comCarga(std::move(e), std::move(mensagem), std::move(*causa));
  return Erro::comCarga(std::move(e), std::move(mensagem));
}

bool temCodigo(const Erro& erro, std::string_view codigo) {
  // `como` finds the first record from a link down, so asking at every link sees them all.
  for (std::optional<Erro> elo = erro; elo; elo = elo->causa())
    if (const Error* e = elo->como<Error>(); e && e->Code == codigo) return true;
  return false;
}

Erro erroDaResposta(RespostaHTTP& resposta) {
  const int status = resposta.status();
  const std::string idDoCabecalho = resposta.cabecalho("X-Request-Id");
  std::string corpo;
  // A body cut short is used as far as it came.
  (void)resposta.lerAte(corpo, kLimiteDoCorpo);

  const std::string tipoCompleto = resposta.cabecalho("Content-Type");
  const std::string_view tipo =
      apararEspacosASCII(std::string_view(tipoCompleto).substr(0, tipoCompleto.find(';')));
  if (tipo == "application/json" && !corpo.empty()) {
    auto p = decodificarJSON<Problem>(corpo);
    if (p && !p->Code.empty() && !p->Title.empty()) {
      Error e;
      static_cast<Problem&>(e) = std::move(*p);
      const auto& idDoCorpo = e.Problem::RequestID;
      e.RequestID = idDoCorpo && !idDoCorpo->empty() ? *idDoCorpo : idDoCabecalho;
      e.Status = status;
      return erroDaAPI(std::move(e));
    }
  }

  Error e;
  e.Code = "HTTP_" + std::to_string(status);
  e.Title = "A API respondeu " + std::to_string(status);
  e.Detail = corpo.empty() ? std::string("Sem corpo.") : corpo.substr(0, kDetalheMaximo);
  e.Retryable = status == 429 || status == 502 || status == 503 || status == 504;
  e.Status = status;
  e.RequestID = idDoCabecalho;
  return erroDaAPI(std::move(e));
}

}  // namespace tarv
