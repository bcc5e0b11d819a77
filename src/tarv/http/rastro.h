// The HTTP trace that `TARV_DEBUG=api` turns on: every request and answer of the run on
// standard error, each line behind a prefix of its own, credentials shown as "***" and all
// outside text made inert. Without the variable no transfer makes a trace, and none of this
// runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tarv/erro.h"
#include "tarv/http/transporte.h"

namespace tarv {

// What begins every line of the trace, so that it cannot be taken for the command's output.
inline constexpr std::string_view kPrefixoDoRastro = "tarv-debug: ";
// How much of a body (or of one line of an event stream) the trace shows.
inline constexpr std::size_t kCorpoNoRastro = 4 * 1024;

// Whether the environment asks for the trace: TARV_DEBUG is "api".
bool rastroPedido();

// Whether a field, header or query key by this name carries a credential (compared without
// case).
bool ehCredencial(std::string_view nome);

// JSON text with the value of every member named as a credential, at any depth and of any
// kind, replaced by "***". The text is read as it comes: one that is cut short or is no JSON
// at all is still shown, with whatever credential it begins to show hidden.
std::string ocultarNoJSON(std::string_view json);
// Form-encoded pairs (`a=1&b=2`, as in a body or a query) with the value of every key named
// as a credential replaced by "***"; keys are compared decoded.
std::string ocultarNoFormulario(std::string_view formulario);
// A body as the trace shows it, read by its Content-Type (JSON, form; text that opens like
// JSON is read as JSON).
std::string ocultarNoCorpo(std::string_view tipo, std::string_view corpo);
// An address with its password and its credential query values hidden.
std::string ocultarNoEndereco(std::string_view url);
// A header's value as the trace shows it: "***" for Authorization, Proxy-Authorization,
// Cookie and Set-Cookie.
std::string ocultarNoCabecalho(std::string_view nome, std::string_view valor);

// The trace of one transfer, written to `fd` a whole line per write.
class Rastro {
 public:
  explicit Rastro(int fd);
  Rastro(const Rastro&) = delete;
  Rastro& operator=(const Rastro&) = delete;
  // Whatever of the body was held and not yet shown goes out now.
  ~Rastro();

  void pedido(const PedidoHTTP& pedido);
  // The final answer's head; `endereco` is where it came from when redirects took the request
  // elsewhere (empty otherwise).
  void resposta(int status, const Cabecalhos& cabecalhos, std::string_view endereco);
  // Bytes of the body as they arrive: an event stream line by line at once, any other body
  // held (up to kCorpoNoRastro) until its end.
  void corpo(const char* dados, std::size_t n);
  // The body ended; shown once.
  void fim();
  void falhou(const Erro& erro);

 private:
  // A line of what came from outside, through `inerte`.
  void linha(char sentido, std::string_view texto) const;
  // A line in our own words (outside parts in it already through `inerte`): written as it is
  // in any locale, controls still shown.
  void linhaNossa(char sentido, std::string_view texto) const;
  void escrever(char sentido, std::string_view texto) const;
  void linhasDe(char sentido, std::string_view texto) const;
  void linhaDoFluxo(std::string_view texto);
  std::string decorrido() const;

  int fd_;
  std::chrono::steady_clock::time_point inicio_;
  bool fluxo_ = false;
  bool respondeu_ = false;
  bool acabou_ = false;
  std::string tipo_;
  std::string retido_;
  std::size_t recebidos_ = 0;
  bool linhaCortada_ = false;
};

}  // namespace tarv
