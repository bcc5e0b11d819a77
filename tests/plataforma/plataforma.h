// The platform as one object: its state behind one lock, the request log and the programmed
// faults beside it, and the dispatch of every request to its family of endpoints.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api.h"
#include "dados.h"
#include "falhas.h"
#include "hostil.h"
#include "hostil_transporte.h"
#include "opcoes.h"
#include "registro.h"
#include "relogio.h"
#include "sessoes.h"

namespace plataforma {

// An answer kept under its idempotency key, replayed for the same key.
struct RespostaGuardada {
  int status = 0;
  std::string corpo;
  std::string tipo;
  std::string corpoDoPedido;
};

// Device sign-in, as the admin endpoints can steer it.
enum class EstadoDaEntrada { Disponivel, Indisponivel, Excesso };

struct Autorizacao {
  enum class Estado { Pendente, Aprovada, Recusada, Trocada };
  std::string codigoDoDispositivo;
  std::string codigoDoUsuario;
  std::string email;
  Instante criada;
  std::optional<Instante> ultimaTroca;
  Estado estado = Estado::Pendente;
  // A scripted verdict: after `pendentes` pending answers, `veredito` happens by itself.
  std::string veredito;
  int pendentes = 0;
};

// What the next sign-ins do without anyone at a browser: "aprovar", "recusar", "expirar",
// "devagar" (one slow_down, then approval) or "" (wait for a person).
struct Roteiro {
  std::string veredito;
  int pendentes = 0;
};

class Plataforma {
  // First, because the state below is built from them.
  Opcoes opcoes_;
  Relogio relogio_;

 public:
  explicit Plataforma(Opcoes opcoes);

  void instalar(httplib::Server& servidor);
  // The address that pages and the identity provider put in their links.
  void definirRaiz(std::string raiz) { raiz_ = std::move(raiz); }
  const std::string& raiz() const { return raiz_; }

  // Makes streams and slow answers end, so that the server can stop.
  void parar() { parando_ = true; }
  bool parando() const { return parando_; }
  // Sleeps `d`, in small slices; false as soon as the platform is stopping.
  bool esperar(std::chrono::milliseconds d) const;

  const Opcoes& opcoes() const { return opcoes_; }
  const Relogio& relogio() const { return relogio_; }

  // Everything below is guarded by `mtx`.
  std::mutex mtx;
  Dados dados;
  Sessoes sessoes;
  std::map<std::string, RespostaGuardada> idempotencia;
  EstadoDaEntrada entrada = EstadoDaEntrada::Disponivel;
  // The Retry-After of the sign-in's "too many attempts".
  std::string retryAfterDaEntrada = "60";
  std::deque<Roteiro> roteiros;
  std::vector<Autorizacao> autorizacoes;
  int intervaloSeg;
  int validadeDoCodigoSeg;

  Registro registro;
  Falhas falhas;
  RespostasHostis hostis;
  TransporteHostil transporteHostil;

  // Brings every piece of long work up to now, applying the stages that ended. Needs `mtx`.
  void avancar();

 private:
  // Numbers a request whose head arrived; true when its numbered fault already closed the
  // connection, else the fault (if any) waits in `res` for `atender`.
  bool chegou(const httplib::Request& req, httplib::Response& res);
  std::optional<Falha> falhaNumerada(httplib::Response& res);
  void atender(const httplib::Request& req, httplib::Response& res);
  void atenderAPI(const httplib::Request& req, httplib::Response& res, const std::string& pedido,
                  const std::optional<Falha>& falha);
  // Before the request is done: false when the fault took the answer's place.
  bool aplicarFalhaAntes(const Falha& f, const httplib::Request& req, httplib::Response& res);
  void aplicarFalhaDepois(const Falha& f, const httplib::Request& req, httplib::Response& res);
  // The status answer of a fault, in place of whatever the platform had answered.
  void responderFalha(const Falha& f, httplib::Response& res);

  std::string raiz_;
  std::atomic<bool> parando_{false};
  std::atomic<unsigned> pedidos_{0};
  std::vector<Rota> rotas_;
};

// The families of endpoints outside /api/v1.
void atenderEntrada(Plataforma& p, const httplib::Request& req, httplib::Response& res);
void atenderPaginaDeVerificacao(Plataforma& p, const httplib::Request& req, httplib::Response& res);
void atenderEmissor(Plataforma& p, const httplib::Request& req, httplib::Response& res);
void atenderAdministracao(Plataforma& p, const httplib::Request& req, httplib::Response& res);

// The two event streams; they answer through a chunked content provider.
void fluxoDeEventos(Chamada& c);
void fluxoDeBuild(Chamada& c);

// A `Problem` answer outside the route machinery (authentication, routing).
void responderProblema(httplib::Response& res, int status, tarv::Problem p);

}  // namespace plataforma
