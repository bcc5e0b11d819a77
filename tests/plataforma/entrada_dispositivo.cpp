// Device sign-in at the installation's root: start from an e-mail, exchange the device code
// once approved, renew and end a brokered session. Errors are {"error": code} objects with the
// OAuth device-grant codes and the platform's own ("indisponivel", "excesso_de_tentativas").
#include <algorithm>
#include <charconv>
#include <tuple>

#include "plataforma.h"
#include "tarv/json/leitura_impl.h"

namespace plataforma {

namespace {

struct PedidoDeInicio {
  std::string email;
  static constexpr auto campos = std::tuple{tarv::campo("email", &PedidoDeInicio::email)};
};

struct PedidoDeTroca {
  std::string device_code;
  static constexpr auto campos =
      std::tuple{tarv::campo("device_code", &PedidoDeTroca::device_code)};
};

// Renewal reads both values; encerrar uses refresh_token alone.
struct PedidoDeSessao {
  std::string refresh_token;
  std::string sessao;
  static constexpr auto campos =
      std::tuple{tarv::campo("refresh_token", &PedidoDeSessao::refresh_token),
                 tarv::campo("sessao", &PedidoDeSessao::sessao)};
};

// Returns void so that a handler can answer and leave in one return statement. An empty descricao
// leaves error_description out of the object.
void erroDeEntrada(httplib::Response& res, int status, const std::string& codigo,
                   const std::string& descricao = "") {
  tarv::ObjetoJSON o;
  o.membros.emplace_back("error", codigo);
  if (!descricao.empty()) o.membros.emplace_back("error_description", descricao);
  res.status = status;
  res.set_content(emJSON(o), "application/json");
}

void responderSessao(httplib::Response& res, const SessaoEmitida& s, int validade) {
  tarv::ObjetoJSON o;
  o.membros.emplace_back("access_token", s.acesso);
  o.membros.emplace_back("refresh_token", s.renovacao);
  o.membros.emplace_back("expires_in", static_cast<int64_t>(validade));
  o.membros.emplace_back("sessao", s.contexto);
  o.membros.emplace_back("token_type", std::string("Bearer"));
  res.status = 200;
  res.set_content(emJSON(o), "application/json");
}

// Short codes people compare by eye: no vowels, no look-alikes.
std::string codigoDeUsuario() {
  static constexpr char letras[] = "BCDFGHJKLMNPQRSTVWXZ";
  // The loop reads two hex digits for each of the eight letters, so it needs 16 digits from this
  // call.
  const std::string hex = aleatorioHex(8);
  std::string codigo;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == 4) codigo += '-';
    unsigned v = 0;
    std::from_chars(hex.data() + i * 2, hex.data() + i * 2 + 2, v, 16);
    // Two digits give 0 to 255, reduced to one of the 20 letters: "2a" is 42, 42 % 20 is 2, and
    // the letter is D. 256 is not a multiple of 20, so the first 16 letters come up slightly more
    // often.
    codigo += letras[v % 20];
  }
  return codigo;
}

void iniciar(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  if (p.entrada == EstadoDaEntrada::Indisponivel) return erroDeEntrada(res, 404, "indisponivel");
  if (p.entrada == EstadoDaEntrada::Excesso) {
    res.set_header("Retry-After", p.retryAfterDaEntrada);
    return erroDeEntrada(res, 429, "excesso_de_tentativas", "espere um minuto");
  }
  auto pedido = deJSON<PedidoDeInicio>(req.body);
  if (!pedido || pedido->email.find('@') == std::string::npos)
    return erroDeEntrada(res, 400, "invalid_request", "diga um e-mail");
  Autorizacao a;
  a.codigoDoDispositivo = "dev_" + aleatorioHex(16);
  a.codigoDoUsuario = codigoDeUsuario();
  a.email = pedido->email;
  a.criada = p.relogio().agora();
  if (!p.roteiros.empty()) {
    a.veredito = p.roteiros.front().veredito;
    a.pendentes = p.roteiros.front().pendentes;
    p.roteiros.pop_front();
  }
  p.autorizacoes.push_back(a);
  tarv::ObjetoJSON o;
  o.membros.emplace_back("device_code", a.codigoDoDispositivo);
  o.membros.emplace_back("user_code", a.codigoDoUsuario);
  o.membros.emplace_back("verification_uri", p.raiz() + "/dispositivo");
  o.membros.emplace_back("verification_uri_complete",
                         p.raiz() + "/dispositivo?codigo=" + a.codigoDoUsuario);
  o.membros.emplace_back("expires_in", static_cast<int64_t>(p.validadeDoCodigoSeg));
  o.membros.emplace_back("interval", static_cast<int64_t>(p.intervaloSeg));
  res.status = 200;
  res.set_content(emJSON(o), "application/json");
}

// The order of the checks decides which error wins: unknown code, expiry, pace, script, then
// state. An expired code therefore answers expired_token even if it was already exchanged.
void trocar(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  auto pedido = deJSON<PedidoDeTroca>(req.body);
  if (!pedido) return erroDeEntrada(res, 400, "invalid_request", "diga o device_code");
  auto it = std::find_if(p.autorizacoes.begin(), p.autorizacoes.end(), [&](const Autorizacao& a) {
    return a.codigoDoDispositivo == pedido->device_code;
  });
  if (it == p.autorizacoes.end()) return erroDeEntrada(res, 400, "invalid_grant");
  Autorizacao& a = *it;
  const auto agora = p.relogio().agora();
  if (agora > a.criada + std::chrono::seconds(p.validadeDoCodigoSeg))
    return erroDeEntrada(res, 400, "expired_token");
  // Asking again before half an interval has passed is asking too often.
  const auto minimo = std::chrono::milliseconds(p.intervaloSeg * 500);
  const bool cedoDemais = a.ultimaTroca && agora - *a.ultimaTroca < minimo;
  // Recorded before the early return, so a hasty request restarts the wait. With an interval of 5,
  // requests at 0, 2 and 4 seconds get slow_down for the second and the third, since 4 is measured
  // from 2.
  a.ultimaTroca = agora;
  if (cedoDemais) return erroDeEntrada(res, 400, "slow_down");

  // A script acts while the authorization is pending; an empty veredito leaves the state as found.
  // With pendentes at 2, two exchanges answer authorization_pending and the third applies the
  // verdict. Requests stopped by the pace check do not count.
  if (a.estado == Autorizacao::Estado::Pendente && !a.veredito.empty()) {
    if (a.pendentes > 0) {
      --a.pendentes;
      return erroDeEntrada(res, 400, "authorization_pending");
    }
    if (a.veredito == "aprovar") a.estado = Autorizacao::Estado::Aprovada;
    if (a.veredito == "recusar") a.estado = Autorizacao::Estado::Recusada;
    // The state stays pending, so later exchanges that keep the pace get the same answer.
    if (a.veredito == "expirar") return erroDeEntrada(res, 400, "expired_token");
    if (a.veredito == "devagar") {
      // One slow_down, then an approval: the next exchange that keeps the pace receives the
      // session.
      a.veredito = "aprovar";
      return erroDeEntrada(res, 400, "slow_down");
    }
  }
  switch (a.estado) {
    case Autorizacao::Estado::Pendente:
      return erroDeEntrada(res, 400, "authorization_pending");
    case Autorizacao::Estado::Recusada:
      return erroDeEntrada(res, 400, "access_denied");
    case Autorizacao::Estado::Trocada:
      return erroDeEntrada(res, 400, "invalid_grant");
    case Autorizacao::Estado::Aprovada:
      // Marked before the session is issued, so a device code is exchanged once; a repeat finds
      // Trocada and gets invalid_grant.
      a.estado = Autorizacao::Estado::Trocada;
      return responderSessao(res, p.sessoes.emitir(a.email, true), p.sessoes.validadeSeg());
  }
}

void renovar(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  auto pedido = deJSON<PedidoDeSessao>(req.body);
  if (!pedido) return erroDeEntrada(res, 400, "invalid_request");
  auto s = p.sessoes.renovar(pedido->refresh_token, pedido->sessao);
  if (!s) return erroDeEntrada(res, 400, "invalid_grant");
  responderSessao(res, *s, p.sessoes.validadeSeg());
}

void encerrar(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  // A body that cannot be read ends no session, yet the answer is the same 200 with an empty
  // object.
  if (auto pedido = deJSON<PedidoDeSessao>(req.body)) p.sessoes.encerrar(pedido->refresh_token);
  res.status = 200;
  res.set_content("{}", "application/json");
}

}  // namespace

void atenderEntrada(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  const std::string caminho(caminhoDoAlvo(req.target));
  // substr throws std::out_of_range if the path is shorter than the prefix, so the caller must
  // route only longer or equal paths here. The prefix's text is not compared.
  const std::string acao = caminho.substr(std::string("/auth/dispositivo/").size());
  if (req.method != "POST") return erroDeEntrada(res, 405, "invalid_request", "use POST");
  // Held through the whole action, because the handlers change the authorizations and scripts
  // without taking a lock of their own.
  std::lock_guard trava(p.mtx);
  if (acao == "iniciar") return iniciar(p, req, res);
  if (acao == "token") return trocar(p, req, res);
  if (acao == "renovar") return renovar(p, req, res);
  if (acao == "encerrar") return encerrar(p, req, res);
  erroDeEntrada(res, 404, "nao_encontrado");
}

}  // namespace plataforma
