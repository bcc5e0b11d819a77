#include "tarv/sessao/dispositivo_tarv.h"

#include "tarv/http/cliente.h"
#include "tarv/http/endereco.h"
#include "tarv/http/fora_da_api.h"
#include "tarv/json/leitura_impl.h"
#include "tarv/sessao/erros_de_sessao.h"
#include "tarv/texto_ascii.h"

namespace tarv {

namespace {

struct CorpoDeErro {
  std::string Error{};
  static constexpr auto campos = std::tuple{campo("error", &CorpoDeErro::Error)};
};

Instante expiracao(const Instante& inicio, int64_t segundos) {
  return segundos > 0 ? inicio.mais(std::chrono::seconds(segundos)) : Instante{};
}

}  // namespace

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

Resultado<AutorizacaoDeDispositivo> IniciarPorEmail(const Contexto& ctx, const ClienteHTTP* http,
                                                    std::string_view base, std::string_view email) {
  // A code left unused expires: starting again after a lost answer duplicates nothing.
  TRY(r, postarNoTarv(ctx, http, base, "/auth/dispositivo/iniciar",
                      {{"email", std::string(apararEspacosASCII(email))}}, {},
                      SegundoEnvio::Inofensivo));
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
  // An approved exchange issues the session once: sent again only when no token can have come.
  TRY(r, postarNoTarv(ctx, http, base, "/auth/dispositivo/token",
                      {{"device_code", std::string(codigoDoDispositivo)}}, {},
                      SegundoEnvio::EmiteCredencial));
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
  TRY(r, postarNoTarv(ctx, http, sessao.BaseAPI, "/auth/dispositivo/renovar",
                      {{"refresh_token", sessao.RefreshToken}, {"sessao", sessao.Contexto}}, limite,
                      SegundoEnvio::EmiteCredencial));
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
