// Credentials the platform accepts: the fixed token of its command line, and the access tokens
// that device sign-in, renewal and the identity provider issue.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dados.h"
#include "relogio.h"

namespace plataforma {

struct SessaoEmitida {
  std::string email;
  std::string acesso;
  std::string renovacao;
  // The sign-in session identifier (`sessao`); empty for provider-bound sessions.
  std::string contexto;
  Instante expira;
  bool encerrada = false;
};

class Sessoes {
 public:
  Sessoes(const Relogio& relogio, std::string tokenFixo, int validadeSeg);

  // Who holds this bearer credential, or nullopt.
  std::optional<Identidade> identificar(const std::string& credencial, const Dados& dados) const;
  // The organizations an e-mail belongs to: addresses that start with "sem-acesso" belong to
  // none, with "uma-org" to the first one only, anyone else to both.
  static std::vector<std::string> organizacoesDe(const std::string& email, const Dados& dados);

  // A brokered session (with `contexto`) or a provider-bound one (without).
  SessaoEmitida emitir(const std::string& email, bool intermediada);
  // New tokens for a live session, the refresh token rotated; nullopt when it is not live.
  std::optional<SessaoEmitida> renovar(const std::string& renovacao,
                                       const std::optional<std::string>& contexto);
  void encerrar(const std::string& renovacao);
  int validadeSeg() const { return validadeSeg_; }
  void definirValidade(int segundos) { validadeSeg_ = segundos; }

 private:
  SessaoEmitida* porRenovacao(const std::string& renovacao);

  const Relogio& relogio_;
  std::string tokenFixo_;
  int validadeSeg_;
  std::vector<SessaoEmitida> emitidas_;
};

// Hex text from the system's random source.
std::string aleatorioHex(std::size_t bytes);

}  // namespace plataforma
