// The records of sign-in: the stored session and its judgements, the platform's device sign-in
// answers and an identity provider's token answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <tuple>

#include "tarv/instante.h"
#include "tarv/json/leitura.h"
#include "tarv/registros/registro.h"

namespace tarv {

template <>
struct CodecDeTexto<Instante> {
  static std::string escrever(const Instante& i) { return escreverRFC3339(i); }
  static bool ler(std::string_view texto, Instante& destino) {
    auto i = lerRFC3339(texto);
    if (!i) return false;
    destino = *i;
    destino.data = {};
    return true;
  }
};

// Text left out of the stored form when empty.
using TextoOmitivel = OmitidoSeVazio<std::string>;

// The signed-in session, as the vault keeps it. Brokered by the platform API (`Contexto` and
// `BaseAPI` set) or bound to an OpenID Connect provider (`Emissor` set).
struct Sessao {
  TextoOmitivel Emissor{};
  // The platform's sign-in session identifier.
  TextoOmitivel Contexto{};
  TextoOmitivel BaseAPI{};
  std::string ClientID{};
  std::string AccessToken{};
  TextoOmitivel RefreshToken{};
  // Unset (year 1) means the token never counts as expired.
  Instante ExpiraEm{};
  // Descriptive only; carried unchanged.
  TextoOmitivel Assinante{};
  TextoOmitivel Nome{};

  static constexpr auto campos = std::tuple{
      campo("emissor", &Sessao::Emissor),
      campo("contexto", &Sessao::Contexto),
      campo("base_api", &Sessao::BaseAPI),
      campo("client_id", &Sessao::ClientID),
      campo("access_token", &Sessao::AccessToken),
      campo("refresh_token", &Sessao::RefreshToken),
      campo("expira_em", &Sessao::ExpiraEm),
      campo("assinante", &Sessao::Assinante),
      campo("nome", &Sessao::Nome),
  };

  // Renewed and ended through the platform API.
  bool Intermediada() const { return !Contexto.empty() && !BaseAPI.empty(); }
  // Usable at all; the vaults give back nothing else.
  bool Valida() const {
    return !AccessToken.empty() && !ClientID.empty() && (Intermediada() || !Emissor.empty());
  }
  // From one minute before the stated expiry on; never when no expiry is stated.
  bool Vencido(const Instante& agora) const {
    return ExpiraEm.definido() && agora.mais(std::chrono::seconds(60)) >= ExpiraEm;
  }
};

// The answer that starts a device sign-in.
struct AutorizacaoDeDispositivo {
  std::string DeviceCode{};
  std::string UserCode{};
  std::string VerificationURI{};
  std::string VerificationURIComplete{};
  int64_t ExpiraEmSeg = 0;
  int64_t IntervaloSeg = 0;

  static constexpr auto campos = std::tuple{
      campo("device_code", &AutorizacaoDeDispositivo::DeviceCode),
      campo("user_code", &AutorizacaoDeDispositivo::UserCode),
      campo("verification_uri", &AutorizacaoDeDispositivo::VerificationURI),
      campo("verification_uri_complete", &AutorizacaoDeDispositivo::VerificationURIComplete),
      campo("expires_in", &AutorizacaoDeDispositivo::ExpiraEmSeg),
      campo("interval", &AutorizacaoDeDispositivo::IntervaloSeg),
  };

  // When the device code stops being worth asking about: ten minutes when unstated.
  std::chrono::system_clock::time_point Prazo(std::chrono::system_clock::time_point agora) const {
    return agora + std::chrono::seconds(ExpiraEmSeg > 0 ? ExpiraEmSeg : 600);
  }
  // How often the terminal may ask: five seconds when unstated.
  std::chrono::seconds Intervalo() const {
    return std::chrono::seconds(IntervaloSeg > 0 ? IntervaloSeg : 5);
  }
};

// The platform's answer that carries a session (exchange and renewal).
struct RespostaDeDispositivo {
  std::string AccessToken{};
  std::string RefreshToken{};
  // 0 or less: no stated lifetime.
  int64_t ExpiraEmSeg = 0;
  std::string Sessao{};

  static constexpr auto campos = std::tuple{
      campo("access_token", &RespostaDeDispositivo::AccessToken),
      campo("refresh_token", &RespostaDeDispositivo::RefreshToken),
      campo("expires_in", &RespostaDeDispositivo::ExpiraEmSeg),
      campo("sessao", &RespostaDeDispositivo::Sessao),
  };
};

// An identity provider's token endpoint answer.
struct RespostaDeToken {
  std::string AccessToken{};
  // Empty: keep the old one.
  std::string RefreshToken{};
  int64_t ExpiraEmSeg = 0;
  std::string TipoDeToken{};
  std::string Escopo{};
  // OAuth error code; empty on success.
  std::string Erro{};
  std::string ErroDescricao{};

  static constexpr auto campos = std::tuple{
      campo("access_token", &RespostaDeToken::AccessToken),
      campo("refresh_token", &RespostaDeToken::RefreshToken),
      campo("expires_in", &RespostaDeToken::ExpiraEmSeg),
      campo("token_type", &RespostaDeToken::TipoDeToken),
      campo("scope", &RespostaDeToken::Escopo),
      campo("error", &RespostaDeToken::Erro),
      campo("error_description", &RespostaDeToken::ErroDescricao),
  };
};

}  // namespace tarv
