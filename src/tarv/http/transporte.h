// HTTP over libcurl's multi interface, read on demand: the caller asks for bytes and curl is
// pumped until they arrive, the body ends, the call's deadline passes or the run is
// cancelled. Every reader of an answer (whole JSON bodies, error bodies under a limit, event
// streams) goes through `RespostaHTTP::ler`, so each sets its own limit and holds only what
// it asked for.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/http/raizes_de_confianca.h"

namespace tarv {

using Cronometro = std::chrono::steady_clock;
// The instant by which a call must be over; none for calls bounded only by cancellation.
using Prazo = std::optional<Cronometro::time_point>;

// The largest answer read whole: decoded into a record, read by `Requisitar`, or held by an
// attempt that may be sent again.
inline constexpr std::size_t kCorpoMaximo = 64 * 1024 * 1024;

// What the server sent passed one of the client's size limits; trying again would not help.
inline const Erro ErrLimiteExcedido = Erro::fixo("limite excedido");
// The request failed before anything of it left (an address curl refuses, a request that
// could not be built): the same request would fail the same way, so it is never retried.
inline const Erro ErrPedidoNaoSaiu = Erro::fixo("o pedido não saiu");
// No server was reached (the connection was refused, the name did not resolve, the TLS
// handshake broke): the request cannot have been acted on.
inline const Erro ErrSemConexao = Erro::fixo("a conexão não abriu");
// The request left, or may have, and no whole answer came back (a reset connection, an
// answer cut short): the server may have acted on it.
inline const Erro ErrConexaoPerdida = Erro::fixo("a conexão caiu");

// The step of reaching the server that failed, when it is one a person can act on (an address,
// a trust store, a proxy): the payload of the transport's error, whose message stays curl's.
struct FalhaDeConexao {
  enum class Etapa {
    // The server's name did not resolve.
    Nome,
    // Nothing answered at the server's address and port.
    Conexao,
    // The server's certificate is not signed by an authority the trust store holds.
    Certificado,
    // The proxy the environment chose did not resolve, did not answer or refused the tunnel.
    Proxy,
  };
  Etapa etapa;
  // The server's host, as the address names it.
  std::string host;
  // libcurl's words for the failure.
  std::string detalhe;
  // The variable the proxy came from (curl reads them: "https_proxy", "ALL_PROXY", ...), when
  // one applies to the address.
  std::string variavelDoProxy{};
  // The status of a proxy's answer to CONNECT, when it refused the tunnel.
  long respostaDoProxy = 0;
};

struct Cabecalho {
  std::string nome;
  std::string valor;
};
using Cabecalhos = std::vector<Cabecalho>;

// What sending a request a second time would do, beyond what its method and its idempotency key
// tell.
enum class SegundoEnvio {
  // Only the method and the key tell.
  PeloMetodo,
  // The answer may issue a credential (a session renewal, a device code's exchange): a second
  // use of what the request carries could revoke the session, so it is sent again only when
  // none was issued.
  EmiteCredencial,
  // Nothing a second one would duplicate (the start of a sign-in: a code left unused
  // expires): sent again as a request with a key is.
  Inofensivo,
};

struct PedidoHTTP {
  std::string metodo;
  std::string url;
  // Sent exactly these, in this order (plus Host and Content-Length).
  Cabecalhos cabecalhos;
  std::optional<std::string> corpo;
  // When the request is sent again, each attempt's deadline counts this from its start; zero:
  // every attempt ends by the deadline the first one was given.
  Cronometro::duration prazoDaTentativa{0};
  // Nothing of the request, its repetitions and the pauses between them, runs past this.
  Prazo limite{};
  SegundoEnvio segundoEnvio = SegundoEnvio::PeloMetodo;
};

// A call's attempts, when it took more than one: what its error shows to trace them.
struct Tentativas {
  int feitas = 1;
  // The request identifier (X-Request-Id) of each attempt whose answer had one, in order.
  std::vector<std::string> requisicoes;
  // The server asked for a wait longer than any the client takes: the attempts stopped there.
  std::optional<std::chrono::seconds> esperaRecusada;
};

class Partilha;

// Where an answer's status, headers and body come from: a transfer in progress, or bytes
// already in memory.
class OrigemDaResposta {
 public:
  virtual ~OrigemDaResposta() = default;
  virtual int status() const = 0;
  virtual const Cabecalhos& cabecalhos() const = 0;
  virtual Resultado<std::size_t> ler(char* destino, std::size_t n) = 0;
  virtual void antesDeEsperar(std::function<void()> aviso) = 0;
  // From now on the body is read under `seguinte` instead of the call's deadline (none: only
  // cancellation bounds it).
  virtual void dispensarPrazo(Prazo seguinte) { (void)seguinte; }
  // A body already in memory: up to `limite` of its next bytes at once, moved rather than
  // copied. Nothing when the body is read from the network.
  virtual std::optional<std::string> tomar(std::size_t limite) {
    (void)limite;
    return std::nullopt;
  }
  // The request as errors name it: `METHOD "address"`, any password masked.
  virtual const std::string& descricao() const {
    static const std::string nenhuma;
    return nenhuma;
  }
};

// An answer whose headers arrived. Its body is read on demand; destroying it (or `fechar`)
// ends the transfer and releases every handle.
class RespostaHTTP {
 public:
  explicit RespostaHTTP(std::unique_ptr<OrigemDaResposta> origem);
  RespostaHTTP(RespostaHTTP&&) noexcept;
  RespostaHTTP& operator=(RespostaHTTP&&) noexcept;
  ~RespostaHTTP();

  int status() const;
  const Cabecalhos& cabecalhos() const;
  // The first value of the header `nome` (compared without case), empty when absent.
  std::string cabecalho(std::string_view nome) const;

  // Up to `n` bytes of the body; 0 at its end. Fails when the transfer breaks, the deadline
  // passes (the error holds ErrPrazoEsgotado) or the run is cancelled (ErrCancelado).
  Resultado<std::size_t> ler(char* destino, std::size_t n);
  // Appends the body to `destino` until its end or until `limite` bytes were appended.
  Resultado<void> lerAte(std::string& destino, std::size_t limite = SIZE_MAX);
  // The whole body into `destino`; a body longer than `limite` fails the read (ErrLimiteExcedido)
  // with "<request>: <oQue> passou do limite de N MiB", having held no more than `limite` bytes.
  Resultado<void> lerInteira(std::string& destino, std::size_t limite, std::string_view oQue);
  // `aviso` runs each time a read is about to wait for the network.
  void antesDeEsperar(std::function<void()> aviso);
  // The rest of the body is read without the call's deadline: a stream that flows has no end
  // of its own. `seguinte`, when given, is the bound its reader sets instead.
  void dispensarPrazo(Prazo seguinte = std::nullopt);
  const std::string& descricao() const;
  void fechar();

  // Set when the answer came after more than one attempt.
  const std::optional<Tentativas>& tentativas() const { return tentativas_; }
  void anotarTentativas(Tentativas t) { tentativas_ = std::move(t); }

 private:
  std::unique_ptr<OrigemDaResposta> t_;
  std::optional<Tentativas> tentativas_;
};

// An answer held in memory: its body handed out in `pedacos`, one read at most per piece, as
// if each had come in a packet of its own.
RespostaHTTP respostaEmMemoria(int status, Cabecalhos cabecalhos, std::vector<std::string> pedacos);

// "N MiB", for the messages of size limits.
std::string textoDeMiB(std::size_t bytes);

// The first value of the header `nome` in `bloco` (compared without case), empty when absent.
std::string valorDoCabecalho(const Cabecalhos& bloco, std::string_view nome);

// One header line as the server sent it ("Name: value\r\n"), added to `bloco`: a line that
// starts with white space continues the last value; a line without ':' is ignored.
void lerLinhaDeCabecalho(Cabecalhos& bloco, std::string_view bruta);

// How requests leave the program. The client library and the commands are given one; the
// shipped program's is `ClienteCurl`.
class ClienteHTTP {
 public:
  virtual ~ClienteHTTP() = default;
  // Sends the request and waits for the answer's headers.
  virtual Resultado<RespostaHTTP> enviar(const Contexto& ctx, Prazo prazo,
                                         PedidoHTTP pedido) const = 0;
};

// The HTTP client over libcurl: TLS peer and host always verified; certificate roots from
// SSL_CERT_FILE and SSL_CERT_DIR when set, else from the system's hashed directory
// (tarv/http/raizes_de_confianca.h), else libcurl's defaults; proxies from the usual
// variables as libcurl reads them; redirects followed only to http and https, never from https
// to http, never with a body to another origin (those fail the call naming the origin they
// pointed at), and past another origin with no header but Accept and User-Agent (the
// credential, the organization, an idempotency key and any header of the caller stay behind);
// addresses in errors with any password masked; paths sent as written, dot segments
// included. curl and TLS are set up on the first request, not before. The requests of one
// client share connections (kept alive between calls), name lookups and TLS sessions.
class ClienteCurl final : public ClienteHTTP {
 public:
  // Reads nothing yet: a run that sends no request pays nothing for its client.
  ClienteCurl() = default;

  Resultado<RespostaHTTP> enviar(const Contexto& ctx, Prazo prazo,
                                 PedidoHTTP pedido) const override;

 private:
  // Chosen with the first request, from SSL_CERT_FILE and SSL_CERT_DIR as they are then, and
  // the system's directory.
  mutable std::optional<RaizesDeConfianca> raizes_;
  // TARV_DEBUG=api: every transfer writes its trace on standard error (tarv/http/rastro.h). Read
  // with the first request, as the roots are.
  mutable bool rastrear_ = false;
  // Made with the first request.
  mutable std::shared_ptr<Partilha> partilha_;
};

}  // namespace tarv
