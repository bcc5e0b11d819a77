/*
 * Issues, checks, renews and ends sessions held in memory. identificar accepts either the fixed
 * token or a live access token from emitidas_, and works out the organizations from the e-mail on
 * each call. Renewal and ending both find their session by refresh token through porRenovacao, and
 * an ended session stays in the list but no longer matches.
 */
#include "sessoes.h"

#include <sys/random.h>

#include <algorithm>

namespace plataforma {

std::string aleatorioHex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  std::size_t lidos = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted, so the loop goes on until the
  // buffer is full. The result has two characters per byte: 16 bytes give 32.
  while (lidos < bytes) {
    ssize_t n = getrandom(buf.data() + lidos, bytes - lidos, 0);
    if (n > 0) lidos += static_cast<std::size_t>(n);
  }
  static constexpr char digitos[] = "0123456789abcdef";
  std::string r;
  for (unsigned char b : buf) {
    r += digitos[b >> 4];
    r += digitos[b & 15];
  }
  return r;
}

Sessoes::Sessoes(const Relogio& relogio, std::string tokenFixo, int validadeSeg)
    : relogio_(relogio), tokenFixo_(std::move(tokenFixo)), validadeSeg_(validadeSeg) {}

std::vector<std::string> Sessoes::organizacoesDe(const std::string& email, const Dados& dados) {
  std::vector<std::string> ids;
  if (email.starts_with("sem-acesso")) return ids;
  for (const auto& o : dados.organizacoes) {
    ids.push_back(o.ID);
    if (email.starts_with("uma-org")) break;
  }
  return ids;
}

std::optional<Identidade> Sessoes::identificar(const std::string& credencial,
                                               const Dados& dados) const {
  if (credencial.empty()) return std::nullopt;
  std::string email;
  if (credencial == tokenFixo_) {
    email = "demo@tarv.example";
  } else {
    auto it = std::find_if(emitidas_.begin(), emitidas_.end(),
                           [&](const SessaoEmitida& s) { return s.acesso == credencial; });
    // The expiry instant itself is already too late, so a validity of 0 gives a token that is
    // never accepted.
    if (it == emitidas_.end() || it->encerrada || relogio_.agora() >= it->expira)
      return std::nullopt;
    email = it->email;
  }
  return Identidade{email, organizacoesDe(email, dados)};
}

SessaoEmitida Sessoes::emitir(const std::string& email, bool intermediada) {
  SessaoEmitida s;
  s.email = email;
  s.acesso = "tarv_at_" + aleatorioHex(16);
  s.renovacao = "tarv_rt_" + aleatorioHex(16);
  if (intermediada) s.contexto = "ses_" + aleatorioHex(8);
  s.expira = relogio_.agora() + std::chrono::seconds(validadeSeg_);
  emitidas_.push_back(s);
  return s;
}

// The pointer goes into emitidas_ and is good only until `emitir` next adds to it.
SessaoEmitida* Sessoes::porRenovacao(const std::string& renovacao) {
  for (auto& s : emitidas_)
    if (!s.encerrada && s.renovacao == renovacao) return &s;
  return nullptr;
}

std::optional<SessaoEmitida> Sessoes::renovar(const std::string& renovacao,
                                              const std::optional<std::string>& contexto) {
  SessaoEmitida* s = porRenovacao(renovacao);
  // The context is compared only when the caller gives one.
  if (!s || (contexto && *contexto != s->contexto)) return std::nullopt;
  // Both tokens are overwritten in place, so the old pair stops working at once.
  s->acesso = "tarv_at_" + aleatorioHex(16);
  s->renovacao = "tarv_rt_" + aleatorioHex(16);
  s->expira = relogio_.agora() + std::chrono::seconds(validadeSeg_);
  return *s;
}

void Sessoes::encerrar(const std::string& renovacao) {
  if (SessaoEmitida* s = porRenovacao(renovacao)) s->encerrada = true;
}

}  // namespace plataforma
