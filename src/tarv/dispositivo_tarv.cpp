#include "tarv/dispositivo_tarv.h"

#include "tarv/cliente.h"
#include "tarv/erros_de_sessao.h"
#include "tarv/json_leitura_impl.h"

namespace tarv {

namespace {

bool espaco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view aparar(std::string_view s) {
  while (!s.empty() && espaco(s.front())) s.remove_prefix(1);
  while (!s.empty() && espaco(s.back())) s.remove_suffix(1);
  return s;
}

struct CorpoDeErro {
  std::string Error{};
  static constexpr auto campos = std::tuple{campo("error", &CorpoDeErro::Error)};
};

Instante expiracao(const Instante& inicio, int64_t segundos) {
  return segundos > 0 ? inicio.mais(std::chrono::seconds(segundos)) : Instante{};
}

}  // namespace

Resultado<std::string> raizDaAPI(std::string_view base) {
  base = aparar(base);
  while (base.ends_with('/')) base.remove_suffix(1);
  if (base.empty()) return falha("tarv: endereço da API vazio");
  if (base.size() > 6 && base.ends_with("/api/v1")) base.remove_suffix(7);
  return std::string(base);
}

Erro erroDaEntrada(std::string_view corpo, int status) {
  std::string codigo;
  if (auto lido = decodificarJSON<CorpoDeErro>(corpo)) codigo = lido->Error;
  if (codigo == "authorization_pending") return ErrAutorizacaoPendente;
  if (codigo == "slow_down") return ErrPollingRapido;
  if (codigo == "access_denied") return ErrAutorizacaoRecusada;
  if (codigo == "expired_token") return ErrCodigoExpirado;
  if (codigo == "invalid_grant") return ErrSessaoInvalida;
  if (codigo == "indisponivel") return ErrEntradaIndisponivel;
  if (codigo == "excesso_de_tentativas") return ErrTentativasDemais;
  if (status == 404 || status == 503) return ErrEntradaIndisponivel;
  return Erro::novo("tarv: a entrada respondeu " + std::to_string(status));
}

Resultado<RespostaHTTP> doHTTP(const Contexto& ctx, const ClienteHTTP* http, PedidoHTTP pedido,
                               Prazo limite) {
  Prazo prazo = Relogio::now() + kLimiteDaEntrada;
  if (limite && *limite < *prazo) prazo = limite;
  if (http) return http->enviar(ctx, prazo, std::move(pedido));
  const ClienteCurl proprio;
  return proprio.enviar(ctx, prazo, std::move(pedido));
}

Resultado<RespostaDaEntrada> postarNoTarv(const Contexto& ctx, const ClienteHTTP* http,
                                          std::string_view base, std::string_view caminho,
                                          const MapaDeTextos& campos, Prazo limite) {
  if (aparar(base).empty()) return falha("tarv: endereço da API vazio");
  TRY(raiz, raizDaAPI(base));
  TRY(json, paraJSON(campos, OpcoesDeEscrita{.indentar = false}));
  PedidoHTTP pedido;
  pedido.metodo = "POST";
  pedido.url = raiz + std::string(caminho);
  pedido.cabecalhos = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  pedido.corpo = std::move(json);
  auto resposta = doHTTP(ctx, http, std::move(pedido), limite);
  if (!resposta) return falha(Erro::embrulhar(resposta.error(), "tarv: falar com o Tarv: "));
  RespostaDaEntrada r;
  r.status = resposta->status();
  TRYV(resposta->lerAte(r.corpo, kCorpoMaximoDaEntrada));
  return r;
}

Resultado<AutorizacaoDeDispositivo> IniciarPorEmail(const Contexto& ctx, const ClienteHTTP* http,
                                                    std::string_view base, std::string_view email) {
  TRY(r, postarNoTarv(ctx, http, base, "/auth/dispositivo/iniciar",
                      {{"email", std::string(aparar(email))}}));
  if (r.status != 200) return falha(erroDaEntrada(r.corpo, r.status));
  auto a = decodificarJSON<AutorizacaoDeDispositivo>(r.corpo);
  if (!a)
    return falha(Erro::embrulhar(a.error(), "tarv: a resposta da entrada não é o JSON esperado: "));
  if (a->DeviceCode.empty() || a->UserCode.empty())
    return falha("tarv: a entrada respondeu sem código");
  return a;
}

Resultado<RespostaDeDispositivo> TrocarPorToken(const Contexto& ctx, const ClienteHTTP* http,
                                                std::string_view base,
                                                std::string_view codigoDoDispositivo) {
  TRY(r, postarNoTarv(ctx, http, base, "/auth/dispositivo/token",
                      {{"device_code", std::string(codigoDoDispositivo)}}));
  if (r.status != 200) return falha(erroDaEntrada(r.corpo, r.status));
  auto t = decodificarJSON<RespostaDeDispositivo>(r.corpo);
  if (!t)
    return falha(Erro::embrulhar(t.error(), "tarv: a resposta da troca não é o JSON esperado: "));
  if (t->AccessToken.empty()) return falha("tarv: a troca respondeu sem token");
  return t;
}

Sessao SessaoDeDispositivo(std::string_view base, const RespostaDeDispositivo& resposta,
                           const Instante& agoraDado) {
  Sessao s;
  s.ClientID = "tarv-cli";
  s.BaseAPI = NormalizarBase(base);
  s.Contexto = resposta.Sessao;
  s.AccessToken = resposta.AccessToken;
  s.RefreshToken = resposta.RefreshToken;
  s.ExpiraEm = expiracao(agoraDado, resposta.ExpiraEmSeg);
  return s;
}

Resultado<Sessao> RenovarPelaAPI(const Contexto& ctx, const ClienteHTTP* http, const Sessao& sessao,
                                 Prazo limite, const RelogioDeParede& relogio) {
  if (sessao.RefreshToken.empty() || sessao.Contexto.empty()) return falha(ErrSessaoInvalida);
  TRY(r,
      postarNoTarv(ctx, http, sessao.BaseAPI, "/auth/dispositivo/renovar",
                   {{"refresh_token", sessao.RefreshToken}, {"sessao", sessao.Contexto}}, limite));
  if (r.status != 200) return falha(erroDaEntrada(r.corpo, r.status));
  auto t = decodificarJSON<RespostaDeDispositivo>(r.corpo);
  if (!t)
    return falha(
        Erro::embrulhar(t.error(), "tarv: a resposta da renovação não é o JSON esperado: "));
  // Stored, it would replace a session that works with one that cannot.
  if (t->AccessToken.empty()) return falha("tarv: a renovação respondeu sem token");
  Sessao nova = sessao;
  nova.AccessToken = t->AccessToken;
  if (!t->RefreshToken.empty()) nova.RefreshToken = t->RefreshToken;
  if (!t->Sessao.empty()) nova.Contexto = t->Sessao;
  nova.ExpiraEm = expiracao(Instante::local(relogio()), t->ExpiraEmSeg);
  return nova;
}

Resultado<void> EncerrarPelaAPI(const Contexto& ctx, const ClienteHTTP* http,
                                const Sessao& sessao) {
  if (sessao.Contexto.empty() || sessao.RefreshToken.empty()) return {};
  TRY(r, postarNoTarv(ctx, http, sessao.BaseAPI, "/auth/dispositivo/encerrar",
                      {{"refresh_token", sessao.RefreshToken}, {"sessao", sessao.Contexto}}));
  // A refused sign-out must not read as an ended session.
  if (r.status < 200 || r.status > 299)
    return falha("tarv: o encerramento respondeu " + std::to_string(r.status));
  return {};
}

}  // namespace tarv
