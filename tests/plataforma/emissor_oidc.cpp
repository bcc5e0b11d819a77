// An OpenID Connect issuer for provider-bound sessions: discovery, the refresh-token grant and
// token revocation. Three issuers live side by side:
//   /oidc                  the complete one
//   /oidc-sem-revogacao    declares no revocation endpoint
//   /oidc-impostor         declares the issuer /oidc (a mismatch the client must refuse)
#include "plataforma.h"

namespace plataforma {

namespace {

// Uses the OAuth error shape, an object whose "error" member is a code, which the client's token
// code expects instead of the API's own problem format.
void erroOAuth(httplib::Response& res, int status, const std::string& codigo) {
  tarv::ObjetoJSON o;
  o.membros.emplace_back("error", codigo);
  res.status = status;
  res.set_content(emJSON(o), "application/json");
}

// Builds every address from the platform's root and the issuer's name. The impostor declares
// "/oidc" as issuer while its endpoints stay under "/oidc-impostor", so the mismatch lies in that
// one field.
void descoberta(Plataforma& p, const std::string& nome, httplib::Response& res) {
  const std::string base = p.raiz() + "/" + nome;
  tarv::ObjetoJSON o;
  o.membros.emplace_back("issuer", nome == "oidc-impostor" ? p.raiz() + "/oidc" : base);
  o.membros.emplace_back("authorization_endpoint", base + "/autorizar");
  o.membros.emplace_back("device_authorization_endpoint", base + "/dispositivo");
  o.membros.emplace_back("token_endpoint", base + "/token");
  // The router below refuses the same route for this issuer, so the document and the behaviour
  // must change together.
  if (nome != "oidc-sem-revogacao")
    o.membros.emplace_back("revocation_endpoint", base + "/revogar");
  o.membros.emplace_back("end_session_endpoint", base + "/sair");
  o.membros.emplace_back("userinfo_endpoint", base + "/eu");
  o.membros.emplace_back("jwks_uri", base + "/chaves");
  o.membros.emplace_back("grant_types_supported",
                         tarv::JSONBruto(emJSON(std::vector<std::string>{
                             "refresh_token", "urn:ietf:params:oauth:grant-type:device_code"})));
  res.status = 200;
  res.set_content(emJSON(o), "application/json");
}

// A missing field stays empty and fails its check; a repeated one keeps its last value. The grant
// type is checked before the client, so a request wrong in both gets "unsupported_grant_type".
void token(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  std::string tipo, cliente, renovacao;
  for (const auto& [nome, valor] : lerFormulario(req.body)) {
    if (nome == "grant_type") tipo = valor;
    if (nome == "client_id") cliente = valor;
    if (nome == "refresh_token") renovacao = valor;
  }
  if (tipo != "refresh_token") return erroOAuth(res, 400, "unsupported_grant_type");
  if (cliente != "tarv-cli") return erroOAuth(res, 401, "invalid_client");
  // Only sessions bound to the provider (no sign-in context) renew here.
  auto s = p.sessoes.renovar(renovacao, std::string());
  if (!s) return erroOAuth(res, 400, "invalid_grant");
  tarv::ObjetoJSON o;
  o.membros.emplace_back("access_token", s->acesso);
  o.membros.emplace_back("refresh_token", s->renovacao);
  o.membros.emplace_back("expires_in", static_cast<int64_t>(p.sessoes.validadeSeg()));
  o.membros.emplace_back("token_type", std::string("Bearer"));
  o.membros.emplace_back("scope", std::string("openid email"));
  res.status = 200;
  res.set_content(emJSON(o), "application/json");
}

// Answers 200 whether or not the token was known, as OAuth revocation prescribes, so a client can
// repeat the call.
void revogar(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  for (const auto& [nome, valor] : lerFormulario(req.body))
    if (nome == "token") p.sessoes.encerrar(valor);
  res.status = 200;
}

}  // namespace

void atenderEmissor(Plataforma& p, const httplib::Request& req, httplib::Response& res) {
  const std::string caminho(caminhoDoAlvo(req.target));
  const auto barra = caminho.find('/', 1);
  // For "/oidc/token" the second slash is at 5, giving "oidc" and "/token". Without one, the name
  // runs to the end and the rest is empty. The path needs at least one character, or substr
  // throws.
  const std::string nome = caminho.substr(1, barra == std::string::npos ? barra : barra - 1);
  const std::string resto = barra == std::string::npos ? "" : caminho.substr(barra);
  if (nome != "oidc" && nome != "oidc-sem-revogacao" && nome != "oidc-impostor")
    return erroOAuth(res, 404, "not_found");
  // Held until the answer is complete, because the handlers use the shared sessions without
  // locking this mutex themselves.
  std::lock_guard trava(p.mtx);
  if (req.method == "GET" && resto == "/.well-known/openid-configuration")
    return descoberta(p, nome, res);
  if (req.method == "POST" && resto == "/token") return token(p, req, res);
  if (req.method == "POST" && resto == "/revogar" && nome != "oidc-sem-revogacao")
    return revogar(p, req, res);
  erroOAuth(res, 404, "not_found");
}

}  // namespace plataforma
