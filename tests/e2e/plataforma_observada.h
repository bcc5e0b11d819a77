// A fixture for command tests: the platform's log of the requests that `tarv` made, answers
// scripted for the next requests, and time stamps taken out of output made at run time.
#pragma once

#include <string>
#include <vector>

#include "api_direta.h"

namespace e2e {

struct CabecalhoRegistrado {
  std::string nome;  // in lower case
  std::string valor;
};

struct RequisicaoRegistrada {
  std::string metodo;
  std::string alvo;  // raw, as it came on the request line
  std::vector<CabecalhoRegistrado> cabecalhos;
  std::string corpo;

  // The value of a header, or empty.
  std::string cabecalho(const std::string& nome) const;
  // Whether it was `metodo` on `caminho` (the target without its query); a `caminho` ending in
  // "/" takes everything below it.
  bool corresponde(const std::string& metodo, const std::string& caminho) const;
};

// Every API request `plataforma` saw so far, in order: for a second platform a test starts
// itself, beside the fixture's.
std::vector<RequisicaoRegistrada> requisicoesDe(const PlataformaLocal& plataforma);

class PlataformaObservada : public ApiDireta {
 protected:
  // Every API request the platform saw so far, in order (admin calls are not logged).
  std::vector<RequisicaoRegistrada> requisicoes();
  // Only those with this method.
  std::vector<RequisicaoRegistrada> requisicoes(const std::string& metodo);
  // What the platform's second listener (the other origin of `transporte-hostil`) received.
  std::vector<RequisicaoRegistrada> requisicoesNaOutraOrigem();

  // Holds once the platform has received `metodo` on `caminho` (as in
  // `RequisicaoRegistrada::corresponde`), e.g. `interrompidaQuando(requisitado("GET",
  // "/api/v1/organizations"))`.
  Condicao requisitado(const std::string& metodo, const std::string& caminho);
  // Waits (30 s at most, else the test fails) until the platform has received such a request.
  bool esperarRequisicao(const std::string& metodo, const std::string& caminho);

  // The next `vezes` requests of `metodo` whose target begins with `caminho` are answered with
  // `status` and the JSON `corpo`, instead of by the platform. Programmed answers are used in
  // the order they were programmed.
  void responderCom(const std::string& metodo, const std::string& caminho, int status,
                    const std::string& corpo, int vezes = 1);

  // A session that the local identity provider issued to ana@acme.example, already expired, as
  // the session file holds it; its access and refresh tokens go to `segredos`.
  std::string sessaoExpiradaDoProvedor(std::vector<std::string>& segredos);
};

// Identifiers made at run time ("op-123", "dep-45") written as "op-N" and "dep-N".
std::string semIdentificadores(std::string texto);

// Every RFC 3339 time stamp ("2025-01-02T03:04:05Z") replaced by "<data>", so that records the
// platform dated at run time compare byte for byte.
std::string semDatas(const std::string& texto);

// Progress lines ("  %6s  texto") keep their text; their seconds, which depend on timing, are
// taken out and returned, and the column reads "%6s".
std::vector<int> tirarSegundos(std::string& erro);

}  // namespace e2e
