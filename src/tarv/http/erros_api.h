// The API error record: every failure the platform reports, and the two the request path
// detects itself (a deadline that passed, a 2xx answer that is not the expected JSON), reach
// callers as one kind, matched by its code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/erro.h"
#include "tarv/http/problema.h"
#include "tarv/http/transporte.h"

namespace tarv {

// The platform's problem plus what the answer itself said. Travels as the payload of an
// `Erro`; `erroDaAPI` builds that `Erro`, and `Erro::como<Error>()` finds it again.
struct Error : Problem {
  // HTTP status of the answer; 0 when none arrived or the problem came inside a record.
  int Status = 0;
  // The request identifier of the failed call; not the problem's own `request_id`.
  std::string RequestID;

  std::string detalhe() const { return Detail.value_or(""); }
  std::string acao() const { return Action.value_or(""); }
  std::string idDaOperacao() const { return OperationID.value_or(""); }
  // True only when the flag came and is true.
  bool repetivel() const { return Retryable.value_or(false); }
  const std::vector<ProblemFieldsItem>& camposInvalidos() const { return Fields; }

  // "CODE: Title — detail (request id)".
  std::string texto() const;

  // Whether `outro`, or any error it wraps, is an API error with this code.
  bool Is(const Erro& outro) const;
};

// `e` as an error value whose message is its text, with `causa` below it.
Erro erroDaAPI(Error e, std::optional<Erro> causa = std::nullopt);

// Whether `erro`, or any error it wraps, is an API error with the code `codigo`.
bool temCodigo(const Erro& erro, std::string_view codigo);

// The error of an answer outside 200-299. Reads at most 1 MiB of its body and never fails.
Erro erroDaResposta(RespostaHTTP& resposta);

}  // namespace tarv
