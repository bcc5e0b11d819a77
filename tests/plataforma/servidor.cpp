// Dispatch: every request is logged, may meet a programmed fault, and goes to its family of
// endpoints; /api/v1 adds authentication, the organization in scope and idempotency.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "plataforma.h"

namespace plataforma {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Builds the copy of the request that goes to the log. Header names are lowercased, so a lookup
// there need not care how the client wrote them.
RequisicaoVista vista(const httplib::Request& req) {
  RequisicaoVista v{req.method, req.target, {}, req.body, req.remote_port};
  for (const auto& [nome, valor] : req.headers) {
    std::string n = minusculas(nome);
    // The HTTP library files the connection's addresses among the headers.
    if (n == "remote_addr" || n == "remote_port" || n == "local_addr" || n == "local_port")
      continue;
    v.cabecalhos.emplace_back(std::move(n), valor);
  }
  return v;
}

// The credential of "Authorization: Bearer X"; empty when there is none.
std::string portador(const httplib::Request& req) {
  const std::string valor = req.get_header_value("Authorization");
  // The scheme is matched with its exact case and one space, 7 characters in all. Anything else
  // gives an empty credential, which identificar refuses.
  if (!valor.starts_with("Bearer ")) return {};
  return valor.substr(7);
}

tarv::Problem novoProblema(std::string code, std::string title,
                           std::optional<std::string> detail = std::nullopt) {
  tarv::Problem p;
  p.Code = std::move(code);
  p.Title = std::move(title);
  p.Detail = std::move(detail);
  return p;
}

// The body of a fault that answers instead of the platform.
const char* const PaginaDeErro =
    "<html><head><title>Serviço indisponível</title></head>"
    "<body><h1>Serviço indisponível</h1><p>O balanceador não achou quem atendesse.</p>"
    "</body></html>";

}  // namespace

// Sends a problem as JSON. A RequestID already in `p` wins; otherwise it is taken from the
// X-Request-Id header of the response, so that header has to be set before this call.
void responderProblema(httplib::Response& res, int status, tarv::Problem p) {
  if (!p.RequestID) {
    std::string pedido = res.get_header_value("X-Request-Id");
    if (!pedido.empty()) p.RequestID = pedido;
  }
  res.status = status;
  res.set_content(emJSON(p), "application/json");
}

// The later initializers read opcoes_, not the moved-from parameter, so opcoes_ must be declared
// before those members in the class. sessoes keeps a reference to this relogio_, so both follow
// the same clock.
Plataforma::Plataforma(Opcoes opcoes)
    : opcoes_(std::move(opcoes)),
      relogio_(opcoes_.passo),
      sessoes(relogio_, opcoes_.token, opcoes_.validadeDoTokenSeg),
      intervaloSeg(opcoes_.intervaloSeg),
      validadeDoCodigoSeg(opcoes_.validadeDoCodigoSeg) {
  semear(dados, relogio_, opcoes_.eventosDoFluxoLongo);
  // The order of registration matters: atenderAPI takes the first route that fits, so a literal
  // route must come before one with "{}" that would also match it.
  rotasDeOrganizacoes(rotas_);
  rotasDeProjetos(rotas_);
  rotasDeOrigem(rotas_);
  rotasDeAmbientes(rotas_);
  rotasDeServicos(rotas_);
  rotasDeEntregas(rotas_);
  rotasDeSeguranca(rotas_);
  rotasDePessoas(rotas_);
}

// Sleeps in slices of at most 20 ms so that a shutdown is noticed soon. Returns true when the
// whole time has passed and false when parando_ cut it short; callers must then stop without
// answering further. The steady clock keeps the wait independent of changes to the system time.
bool Plataforma::esperar(std::chrono::milliseconds d) const {
  const auto fim = std::chrono::steady_clock::now() + d;
  while (!parando_) {
    auto resta = fim - std::chrono::steady_clock::now();
    if (resta <= std::chrono::steady_clock::duration::zero()) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(resta, std::chrono::milliseconds(20)));
  }
  return false;
}

// Connects the platform to the HTTP server. The handlers capture `this`, so the platform must
// outlive the server's use of them.
void Plataforma::instalar(httplib::Server& servidor) {
  auto atendente = [this](const httplib::Request& req, httplib::Response& res) {
    atender(req, res);
  };
  // One catch-all per method: the routing happens in `atender`, on the raw target.
  servidor.Get(".*", atendente);
  servidor.Post(".*", atendente);
  servidor.Put(".*", atendente);
  servidor.Patch(".*", atendente);
  servidor.Delete(".*", atendente);
  // A request without Content-Length and without Transfer-Encoding has no body; the HTTP
  // library would read a POST like that until the connection closes, so such requests are
  // answered before it tries.
  servidor.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const bool semCorpo = !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding");
    if (semCorpo && (req.method == "POST" || req.method == "PUT" || req.method == "PATCH")) {
      atender(req, res);
      // Handled ends the library's work on this request, so the catch-all does not run `atender` a
      // second time.
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  servidor.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        responderProblema(res, 500, novoProblema("ERRO_INTERNO", "A plataforma falhou ao atender"));
      });
}

// Order matters here: administration first, then the log, the request number, hostile behaviour,
// programmed faults and at last the endpoints. Each stage that answers returns, so the later ones
// never see that request.
void Plataforma::atender(const httplib::Request& req, httplib::Response& res) {
  const std::string caminho(caminhoDoAlvo(req.target));
  const bool administrativo = caminho.starts_with("/_plataforma/");
  // Administrative calls leave before the log and the counter, so they neither appear among the
  // recorded requests nor use up a request number or a programmed fault.
  if (administrativo) {
    atenderAdministracao(*this, req, res);
    return;
  }
  registro.anotar(vista(req));

  char pedido[32];
  std::snprintf(pedido, sizeof pedido, "req_%06u", ++pedidos_);
  // Set before anything can answer, because responderProblema reads the number back from this
  // header.
  res.set_header("X-Request-Id", pedido);
  if (transporteHostil.atender(req, res, [this] { return parando(); })) return;

  if (auto hostil = hostis.tomar(req.method, req.target)) return responderHostil(*hostil, res);

  // A fault programmed on the platform wins; the request's own header is read only when there is
  // none.
  std::optional<Falha> falha = falhas.tomar(req.method, req.target);
  if (!falha && req.has_header(CabecalhoDeFalha)) {
    std::string erro;
    falha = lerFalha(paresDoCabecalho(req.get_header_value(CabecalhoDeFalha)), erro);
  }
  if (falha) {
    // Lenta waits and then lets the request go on as usual. Status and Malformada answer at once,
    // so the endpoint never runs and the data stays as it was. The remaining kinds pass through
    // and act on the finished answer or inside the stream.
    switch (falha->tipo) {
      case TipoDeFalha::Lenta:
        if (!esperar(std::chrono::milliseconds(falha->ms))) return;
        break;
      case TipoDeFalha::Status:
        res.status = falha->status;
        // The type follows the first character: a body that begins with "{" goes as JSON, other
        // text as HTML, and an empty one is replaced by PaginaDeErro.
        if (falha->corpo.starts_with("{"))
          res.set_content(falha->corpo, "application/json");
        else
          res.set_content(falha->corpo.empty() ? PaginaDeErro : falha->corpo, "text/html");
        return;
      case TipoDeFalha::Malformada:
        res.status = 200;
        // The JSON stops in the middle of an object under status 200, so the client meets the
        // error only when it parses.
        res.set_content("{\"items\": [{\"id\": ", "application/json");
        return;
      default:
        break;
    }
  }

  // The trailing slash in the prefix keeps "/api/v10" out, and the second test lets the bare
  // "/api/v1" in. The latter is left with no segments, fits no pattern and gets a 404 once the
  // caller is authenticated.
  if (caminho.starts_with("/api/v1/") || caminho == "/api/v1")
    atenderAPI(req, res, pedido, falha);
  else if (caminho.starts_with("/auth/dispositivo/"))
    atenderEntrada(*this, req, res);
  else if (caminho == "/dispositivo" || caminho.starts_with("/dispositivo/"))
    atenderPaginaDeVerificacao(*this, req, res);
  else if (caminho.starts_with("/oidc"))
    atenderEmissor(*this, req, res);
  else
    responderProblema(res, 404,
                      novoProblema("ROTA_DESCONHECIDA", "Nada mora neste endereço",
                                   req.method + " " + caminho + " não é uma rota da plataforma."));

  // The endpoint has already run: its changes stay even if the client never receives the answer.
  // An answer that atenderAPI stored under an Idempotency-Key was stored whole, so a retry with
  // the same key and body gets it replayed.
  if (falha) aplicarFalhaDepois(*falha, res);
}

// Spoils the delivery of a finished answer by swapping its body for a provider that announces the
// full length. With a body of 100 bytes, Truncada sends 50 and breaks off, Queda breaks off before
// the first byte, and Travada waits `ms` and then sends all 100.
void Plataforma::aplicarFalhaDepois(const Falha& f, httplib::Response& res) {
  if (f.tipo != TipoDeFalha::Truncada && f.tipo != TipoDeFalha::Queda &&
      f.tipo != TipoDeFalha::Travada)
    return;
  // A stream honours `Travada` and `Queda` itself.
  if (res.content_provider_) return;
  // The provider runs after this method has returned, so the lambda shares ownership of the body
  // instead of pointing into `res`.
  auto corpo = std::make_shared<std::string>(std::move(res.body));
  res.body.clear();
  std::string tipo = res.get_header_value("Content-Type");
  // set_content_provider adds a Content-Type of its own; without the erase the answer would carry
  // two.
  res.headers.erase("Content-Type");
  const TipoDeFalha t = f.tipo;
  const auto ms = std::chrono::milliseconds(f.ms);
  res.set_content_provider(corpo->size(), tipo,
                           [this, corpo, t, ms](size_t offset, size_t, httplib::DataSink& sink) {
                             if (t == TipoDeFalha::Queda) return false;
                             if (t == TipoDeFalha::Truncada) {
                               sink.write(corpo->data(), corpo->size() / 2);
                               return false;
                             }
                             if (offset == 0 && !esperar(ms)) return false;
                             sink.write(corpo->data() + offset, corpo->size() - offset);
                             return true;
                           });
}

// Takes an API call through credential, route, organization and idempotency before the endpoint
// runs; the first check that fails answers and returns.
void Plataforma::atenderAPI(const httplib::Request& req, httplib::Response& res,
                            const std::string& pedido, const std::optional<Falha>& falha) {
  // Held until the method returns, so sessions, data and stored answers change for one call at a
  // time. A stream's provider runs later, outside this lock.
  std::unique_lock trava(mtx);
  auto quem = sessoes.identificar(portador(req), dados);
  if (!quem) {
    auto p = novoProblema("NAO_AUTENTICADO", "Credencial ausente ou inválida",
                          "A chamada não trouxe um token que a plataforma reconheça.");
    p.Action = "Rode `tarv auth login` ou confira TARV_TOKEN.";
    res.set_header("WWW-Authenticate", "Bearer");
    responderProblema(res, 401, std::move(p));
    return;
  }

  auto segmentos = segmentosDoAlvo(req.target);
  // A broken escape such as "/api/v1/projects/%zz" ends here with 400. The size test protects the
  // erase below, which needs two segments.
  if (!segmentos || segmentos->size() < 2) {
    responderProblema(res, 400, novoProblema("CAMINHO_INVALIDO", "O caminho não pôde ser lido"));
    return;
  }
  segmentos->erase(segmentos->begin(), segmentos->begin() + 2);  // "api", "v1"

  const Rota* rota = nullptr;
  std::vector<std::string> ids;
  bool caminhoExiste = false;
  // The pattern is tried before the method, so a path known only under other methods gives 405 and
  // an unknown path 404.
  for (const auto& r : rotas_) {
    auto casou = r.molde.casar(*segmentos);
    if (!casou) continue;
    caminhoExiste = true;
    if (r.metodo != req.method) continue;
    rota = &r;
    ids = std::move(*casou);
    break;
  }
  if (!rota) {
    const std::string caminho(caminhoDoAlvo(req.target));
    if (caminhoExiste)
      responderProblema(res, 405,
                        novoProblema("METODO_NAO_PERMITIDO", "Método não permitido nesta rota",
                                     req.method + " não se aplica a " + caminho + "."));
    else
      responderProblema(res, 404,
                        novoProblema("ROTA_DESCONHECIDA", "Nada mora neste endereço",
                                     req.method + " " + caminho + " não é uma rota da API."));
    return;
  }

  std::string org;
  if (rota->escopo == Escopo::Cabecalho) {
    org = req.get_header_value("X-Tarv-Organization");
    if (org.empty()) {
      auto p = novoProblema("ORGANIZACAO_AUSENTE", "Falta dizer a organização",
                            "Esta chamada age dentro de uma organização, e nenhuma veio no "
                            "cabeçalho X-Tarv-Organization.");
      p.Action = "Escolha uma com `tarv orgs use <id>`.";
      responderProblema(res, 400, std::move(p));
      return;
    }
  } else if (rota->escopo == Escopo::Caminho) {
    // A route with this scope must have the organization as its first "{}". With no identifier at
    // all, at() throws and the exception handler answers 500.
    org = ids.at(0);
  }
  if (rota->escopo != Escopo::Livre &&
      std::find(quem->organizacoes.begin(), quem->organizacoes.end(), org) ==
          quem->organizacoes.end()) {
    auto p = novoProblema("ORGANIZACAO_FORA_DO_ALCANCE", "Você não participa desta organização",
                          "A organização \"" + org + "\" não está entre as suas.");
    p.Action = "Rode `tarv orgs list` para ver as suas.";
    responderProblema(res, 403, std::move(p));
    return;
  }

  const std::string chave = req.get_header_value("Idempotency-Key");
  // The key is stored together with organization, method and path, so the same client key on
  // another route or organization counts as new. The query is not part of it.
  const std::string chaveGuardada =
      org + " " + req.method + " " + std::string(caminhoDoAlvo(req.target)) + " " + chave;
  const bool idempotente = !chave.empty() && req.method != "GET" && !rota->idempotenciaPropria;
  if (idempotente) {
    auto it = idempotencia.find(chaveGuardada);
    if (it != idempotencia.end()) {
      if (it->second.corpoDoPedido != req.body) {
        auto p = novoProblema("IDEMPOTENCIA_CONFLITANTE",
                              "A chave de idempotência já foi usada com outro pedido",
                              "A mesma Idempotency-Key chegou antes com um corpo diferente.");
        responderProblema(res, 422, std::move(p));
        return;
      }
      // A replay returns before `avancar` and the endpoint, so a repeated POST creates nothing
      // twice.
      res.status = it->second.status;
      res.set_header("Idempotent-Replayed", "true");
      res.set_content(it->second.corpo, it->second.tipo);
      return;
    }
  }

  // Brings operations and publications up to the present before the endpoint reads them; their
  // state moves forward when this is called.
  avancar();
  Chamada c{*this, dados, req, res, std::move(ids), org, *quem, pedido, falha};
  rota->fazer(c);

  // A 5xx is not stored, so a retry runs the endpoint again, while a 4xx from the endpoint is
  // stored and replayed. Streams are left out because their content is not in res.body.
  if (idempotente && res.status < 500 && !res.content_provider_)
    idempotencia[chaveGuardada] =
        RespostaGuardada{res.status, res.body, res.get_header_value("Content-Type"), req.body};
}

}  // namespace plataforma
