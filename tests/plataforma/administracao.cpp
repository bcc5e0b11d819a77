// Endpoints for tests and the demo, under /_plataforma/, without authentication. Parameters
// come in the query, so `curl -X POST` is enough:
//
//   GET    /_plataforma/saude
//   GET    /_plataforma/requisicoes           every request seen, raw target and client port
//                                             included; DELETE forgets them
//   POST   /_plataforma/falhas?tipo=lenta&ms=3000&caminho=/api/v1/organizations&vezes=1
//   DELETE /_plataforma/falhas
//   POST   /_plataforma/falhas/numeradas?taxa=0.1&semente=7&roteiro=3:reset,5:503&pausa=2000
//          &retry-after=1                     a new plan of numbered faults, numbered from 1
//   GET    /_plataforma/falhas/numeradas      how many were numbered, and the faults applied
//   DELETE /_plataforma/falhas/numeradas      no plan, numbered from 1 again
//   GET    /_plataforma/dispositivo           pending sign-ins and their short codes
//   POST   /_plataforma/dispositivo/aprovar?codigo=BCDF-GHJK   (no code: every pending one)
//   POST   /_plataforma/dispositivo/recusar?codigo=...
//   POST   /_plataforma/dispositivo/roteiro?veredito=aprovar&pendentes=1
//   POST   /_plataforma/entrada?estado=disponivel|indisponivel|excesso&retry-after=60
//   POST   /_plataforma/tokens?validade=SEGUNDOS
//   POST   /_plataforma/oidc/sessao?email=... a provider-bound session for tests
//   POST   /_plataforma/hostil?caminho=...&status=...&tipo=...&pedido=...  the next answer,
//          byte for byte, is this request's body (hostil.h); DELETE clears them
//   POST   /_plataforma/transporte-hostil?tipo=redirecionar&destino=outra&status=307&caminho=...
//   DELETE /_plataforma/transporte-hostil
//   GET    /_plataforma/outra-origem          the second listener's root
//   GET    /_plataforma/outra-origem/requisicoes  what it received; DELETE forgets it
#include <charconv>
#include <tuple>

#include "plataforma.h"

namespace plataforma {

namespace {

struct CabecalhoVisto {
  std::string nome;
  std::string valor;
  static constexpr auto campos = std::tuple{tarv::campo("nome", &CabecalhoVisto::nome),
                                            tarv::campo("valor", &CabecalhoVisto::valor)};
};

// A copy of one registry entry in the shape the listing answers with. Headers are a list of pairs
// rather than an object keyed by name, so a header sent twice appears twice.
struct RequisicaoRegistrada {
  std::string metodo;
  std::string alvo;
  std::vector<CabecalhoVisto> cabecalhos;
  std::string corpo;
  int64_t porta = 0;
  static constexpr auto campos =
      std::tuple{tarv::campo("metodo", &RequisicaoRegistrada::metodo),
                 tarv::campo("alvo", &RequisicaoRegistrada::alvo),
                 tarv::campo("cabecalhos", &RequisicaoRegistrada::cabecalhos),
                 tarv::campo("corpo", &RequisicaoRegistrada::corpo),
                 tarv::campo("porta", &RequisicaoRegistrada::porta)};
};

// The listing view of one sign-in. It leaves out the device code, although decidir accepts that
// code as well as the user's.
struct AutorizacaoVista {
  std::string user_code;
  std::string email;
  std::string estado;
  static constexpr auto campos = std::tuple{tarv::campo("user_code", &AutorizacaoVista::user_code),
                                            tarv::campo("email", &AutorizacaoVista::email),
                                            tarv::campo("estado", &AutorizacaoVista::estado)};
};

struct FalhaVista {
  int64_t numero = 0;
  std::string metodo;
  std::string alvo;
  std::string falha;
  static constexpr auto campos = std::tuple{
      tarv::campo("numero", &FalhaVista::numero), tarv::campo("metodo", &FalhaVista::metodo),
      tarv::campo("alvo", &FalhaVista::alvo), tarv::campo("falha", &FalhaVista::falha)};
};

struct Numeradas {
  int64_t contadas = 0;
  std::vector<FalhaVista> aplicadas;
  static constexpr auto campos = std::tuple{tarv::campo("contadas", &Numeradas::contadas),
                                            tarv::campo("aplicadas", &Numeradas::aplicadas)};
};

void json(httplib::Response& res, int status, const std::string& corpo) {
  res.status = status;
  res.set_content(corpo, "application/json");
}

void ok(httplib::Response& res) {
  json(res, 200, "{\"ok\":true}");
}

// The message goes through the JSON encoder instead of being pasted into a literal as in ok,
// because it can come from the parsers of faults and hostile transports and hold arbitrary text.
void recusar(httplib::Response& res, const std::string& erro) {
  tarv::ObjetoJSON o;
  o.membros.emplace_back("erro", erro);
  json(res, 400, emJSON(o));
}

// Works on the raw target, so only the query counts and the body is never read for parameters.
// Pairs keep repeated names: "/_plataforma/tokens?validade=60" yields the single pair validade,
// 60, and a target without '?' yields none.
std::vector<std::pair<std::string, std::string>> parametros(const httplib::Request& req) {
  auto pos = req.target.find('?');
  if (pos == std::string::npos) return {};
  return lerFormulario(std::string_view(req.target).substr(pos + 1));
}

// The first occurrence wins when a name is repeated. A missing parameter and an empty one both
// come back as "", so callers can't tell them apart.
std::string parametro(const httplib::Request& req, const std::string& nome) {
  for (const auto& [n, v] : parametros(req))
    if (n == nome) return v;
  return "";
}

// Serves both listeners: the caller picks which registry is listed, the platform's own or the
// second origin's.
void requisicoes(const Registro& registro, httplib::Response& res) {
  std::vector<RequisicaoRegistrada> lista;
  for (const auto& r : registro.todas()) {
    RequisicaoRegistrada v{r.metodo, r.alvo, {}, r.corpo, r.porta};
    for (const auto& [nome, valor] : r.cabecalhos) v.cabecalhos.push_back({nome, valor});
    lista.push_back(std::move(v));
  }
  json(res, 200, emJSON(lista));
}

// The switch has no default, so a compiler can warn when a new state lacks a name. The return
// after it only covers a value outside the enum.
const char* nomeDoEstado(Autorizacao::Estado e) {
  switch (e) {
    case Autorizacao::Estado::Pendente:
      return "pendente";
    case Autorizacao::Estado::Aprovada:
      return "aprovada";
    case Autorizacao::Estado::Recusada:
      return "recusada";
    case Autorizacao::Estado::Trocada:
      return "trocada";
  }
  return "";
}

// Settles pending sign-ins; the caller must hold p.mtx. With two pending and no code, both are
// decided; repeating the call finds none pending and answers 404, since a decided sign-in is never
// changed here.
void decidir(Plataforma& p, const httplib::Request& req, httplib::Response& res, bool aprovar) {
  const std::string codigo = parametro(req, "codigo");
  int decididas = 0;
  for (auto& a : p.autorizacoes) {
    if (a.estado != Autorizacao::Estado::Pendente) continue;
    // An empty code matches every pending entry. Otherwise either code will do, compared exactly:
    // "bcdfghjk" does not match "BCDF-GHJK".
    if (!codigo.empty() && a.codigoDoUsuario != codigo && a.codigoDoDispositivo != codigo) continue;
    a.estado = aprovar ? Autorizacao::Estado::Aprovada : Autorizacao::Estado::Recusada;
    ++decididas;
  }
  if (decididas == 0)
    return json(res, 404, "{\"erro\":\"nenhuma entrada pendente com este código\"}");
  ok(res);
}

void dispositivo(Plataforma& p, const httplib::Request& req, httplib::Response& res,
                 const std::string& acao) {
  if (acao == "" && req.method == "GET") {
    std::vector<AutorizacaoVista> lista;
    for (const auto& a : p.autorizacoes)
      lista.push_back({a.codigoDoUsuario, a.email, nomeDoEstado(a.estado)});
    return json(res, 200, emJSON(lista));
  }
  if (req.method != "POST") return recusar(res, "use POST");
  if (acao == "/aprovar") return decidir(p, req, res, true);
  if (acao == "/recusar") return decidir(p, req, res, false);
  if (acao == "/roteiro") {
    Roteiro r{parametro(req, "veredito"), 0};
    const std::string pendentes = parametro(req, "pendentes");
    // from_chars leaves its target untouched when nothing parses, so a missing or non-numeric
    // count keeps the 0 set above.
    std::from_chars(pendentes.data(), pendentes.data() + pendentes.size(), r.pendentes);
    if (r.veredito != "aprovar" && r.veredito != "recusar" && r.veredito != "expirar" &&
        r.veredito != "devagar")
      return recusar(res, "veredito: aprovar, recusar, expirar ou devagar");
    // Reached only with one of the four known verdicts; a refused request leaves the list of
    // scripts as it was.
    p.roteiros.push_back(r);
    return ok(res);
  }
  recusar(res, "ação desconhecida");
}

// taxa, semente, roteiro, pausa (ms) and retry-after, as on the command line.
std::optional<PlanoDeFalhas> lerPlano(const std::vector<std::pair<std::string, std::string>>& pares,
                                      std::string& erro) {
  PlanoDeFalhas plano;
  for (const auto& [nome, valor] : pares) {
    bool ok = true;
    if (nome == "taxa") {
      ok = lerTaxa(valor, plano.taxa);
    } else if (nome == "semente") {
      ok = lerSemente(valor, plano.semente);
    } else if (nome == "roteiro") {
      if (!lerRoteiro(valor, plano.roteiro, erro)) return std::nullopt;
    } else if (nome == "pausa") {
      auto [fim, e] = std::from_chars(valor.data(), valor.data() + valor.size(), plano.pausaMs);
      ok = e == std::errc() && fim == valor.data() + valor.size() && plano.pausaMs >= 0;
    } else if (nome == "retry-after") {
      plano.retryAfter = valor;
      ok = !valor.empty();
    } else {
      erro = "parâmetro desconhecido: " + nome;
      return std::nullopt;
    }
    if (!ok) {
      erro = "valor inválido para " + nome + ": " + valor;
      return std::nullopt;
    }
  }
  return plano;
}

void numeradas(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  if (req.method == "DELETE") {
    p.falhas.planejar({});
    return ok(res);
  }
  if (req.method == "POST") {
    std::string erro;
    auto plano = lerPlano(parametros(req), erro);
    if (!plano) return recusar(res, erro);
    p.falhas.planejar(std::move(*plano));
    return ok(res);
  }
  Numeradas n;
  n.contadas = p.falhas.contadas();
  for (const auto& a : p.falhas.aplicadas())
    n.aplicadas.push_back({a.numero, a.metodo, a.alvo, a.falha});
  json(res, 200, emJSON(n));
}

}  // namespace

void atenderAdministracao(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  const std::string caminho(caminhoDoAlvo(req.target));
  const std::string acao = caminho.substr(std::string("/_plataforma").size());
  if (acao == "/saude") return ok(res);
  if (acao == "/requisicoes") {
    if (req.method == "DELETE") {
      p.registro.esquecer();
      return ok(res);
    }
    return requisicoes(p.registro, res);
  }
  if (acao == "/transporte-hostil") {
    if (req.method == "DELETE") {
      p.transporteHostil.limpar();
      return ok(res);
    }
    std::string erro;
    if (!p.transporteHostil.programar(parametros(req), erro)) return recusar(res, erro);
    return ok(res);
  }
  if (acao == "/outra-origem" && req.method == "GET") {
    tarv::ObjetoJSON o;
    o.membros.emplace_back("raiz", p.transporteHostil.outraOrigem());
    return json(res, 200, emJSON(o));
  }
  if (acao == "/outra-origem/requisicoes") {
    if (req.method == "DELETE") {
      p.transporteHostil.registroDaOutra().esquecer();
      return ok(res);
    }
    return requisicoes(p.transporteHostil.registroDaOutra(), res);
  }
  if (acao == "/falhas") {
    if (req.method == "DELETE") {
      p.falhas.limpar();
      return ok(res);
    }
    std::string erro;
    auto f = lerFalha(parametros(req), erro);
    if (!f) return recusar(res, erro);
    p.falhas.programar(*f);
    return ok(res);
  }
  if (acao == "/falhas/numeradas") return numeradas(p, req, res);
  if (acao == "/hostil") return atenderHostil(p.hostis, req, res);
  std::lock_guard trava(p.mtx);
  if (acao == "/dispositivo" || acao.starts_with("/dispositivo/"))
    return dispositivo(p, req, res, acao.substr(std::string("/dispositivo").size()));
  if (acao == "/entrada" && req.method == "POST") {
    const std::string estado = parametro(req, "estado");
    if (estado == "disponivel")
      p.entrada = EstadoDaEntrada::Disponivel;
    else if (estado == "indisponivel")
      p.entrada = EstadoDaEntrada::Indisponivel;
    else if (estado == "excesso")
      p.entrada = EstadoDaEntrada::Excesso;
    else
      return recusar(res, "estado: disponivel, indisponivel ou excesso");
    const std::string retryAfter = parametro(req, "retry-after");
    p.retryAfterDaEntrada = retryAfter.empty() ? "60" : retryAfter;
    return ok(res);
  }
  if (acao == "/tokens" && req.method == "POST") {
    const std::string v = parametro(req, "validade");
    int segundos = 0;
    auto [fim, e] = std::from_chars(v.data(), v.data() + v.size(), segundos);
    if (e != std::errc() || fim != v.data() + v.size() || segundos < 0)
      return recusar(res, "validade: segundos");
    p.sessoes.definirValidade(segundos);
    return ok(res);
  }
  if (acao == "/oidc/sessao" && req.method == "POST") {
    std::string email = parametro(req, "email");
    if (email.empty()) email = "oidc@tarv.example";
    SessaoEmitida s = p.sessoes.emitir(email, false);
    tarv::ObjetoJSON o;
    o.membros.emplace_back("access_token", s.acesso);
    o.membros.emplace_back("refresh_token", s.renovacao);
    o.membros.emplace_back("expires_in", static_cast<int64_t>(p.sessoes.validadeSeg()));
    o.membros.emplace_back("emissor", p.raiz() + "/oidc");
    return json(res, 200, emJSON(o));
  }
  json(res, 404, "{\"erro\":\"nada mora aqui\"}");
}

}  // namespace plataforma
