#include "cli/alvo_da_completacao.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarv::cli {

namespace {

// Flags that take the next word as their value, in every command; a value is not a positional
// argument.
constexpr std::array<std::string_view, 32> kFlagsComValor = {
    "--ref",      "--branch",     "--subdir",    "--reason",          "--env",
    "--type",     "--project",    "--kind",      "--display-name",    "--description",
    "--hostname", "--from",       "--release",   "--artifact",        "--severity",
    "--limit",    "--cursor",     "--since",     "--first",           "--max",
    "--email",    "--first-name", "--last-name", "--username",        "--role",
    "--provider", "--repo",       "--account",   "--idempotency-key", "--get",
    "--api",      "--timeout"};

bool levaValor(std::string_view flag) {
  return std::ranges::find(kFlagsComValor, flag) != kFlagsComValor.end();
}

bool umDe(std::string_view s, std::initializer_list<std::string_view> opcoes) {
  return std::ranges::find(opcoes, s) != opcoes.end();
}

struct Lidas {
  std::vector<std::string> posicionais;
  std::string from;
};

// The words before the one under completion, split into positional arguments and the value of
// `--from` (the last one, as the command keeps it).
Lidas ler(const std::vector<std::string>& anteriores) {
  Lidas l;
  for (std::size_t i = 0; i < anteriores.size(); ++i) {
    const std::string& p = anteriores[i];
    if (p.starts_with("-")) {
      if (!levaValor(p) || i + 1 == anteriores.size()) continue;
      if (p == "--from") l.from = anteriores[i + 1];
      ++i;
      continue;
    }
    l.posicionais.push_back(p);
  }
  return l;
}

std::optional<AlvoDaCompletacao> alvo(Lista lista, std::string servico = "") {
  return AlvoDaCompletacao{lista, std::move(servico)};
}

// The value of `flag` in `comando`, when it names a resource.
std::optional<AlvoDaCompletacao> valorDeFlag(std::string_view comando, std::string_view flag,
                                             const Lidas& l) {
  if (flag == "--project" && umDe(comando, {"environments", "logs", "users", "access"}))
    return alvo(Lista::Projetos);
  if (flag == "--env" && comando == "services") return alvo(Lista::Ambientes);
  if (comando != "promote") return std::nullopt;
  if (flag == "--from") return alvo(Lista::Servicos);
  // The version comes from the `--from` service; without one, the target's own history.
  const std::string origem =
      !l.from.empty() ? l.from : (l.posicionais.empty() ? "" : l.posicionais[0]);
  if (origem.empty()) return std::nullopt;
  if (flag == "--release") return alvo(Lista::Releases, origem);
  if (flag == "--artifact") return alvo(Lista::Artefatos, origem);
  return std::nullopt;
}

std::optional<AlvoDaCompletacao> posicional(std::string_view comando,
                                            const std::vector<std::string>& p) {
  const std::size_t k = p.size();
  const std::string_view sub = p.empty() ? "" : std::string_view(p[0]);
  if (k == 0) {
    if (comando == "status") return alvo(Lista::Projetos);
    if (umDe(comando, {"deploy", "artifacts", "security", "releases", "promote"}))
      return alvo(Lista::Servicos);
    if (comando == "logs") return alvo(Lista::Implantacoes);
    return std::nullopt;
  }
  if (k != 1) return std::nullopt;
  if (comando == "orgs" && sub == "use") return alvo(Lista::Organizacoes);
  if (comando == "projects" && umDe(sub, {"get", "delete"})) return alvo(Lista::Projetos);
  if (comando == "environments" && sub == "list") return alvo(Lista::Projetos);
  if (comando == "environments" && umDe(sub, {"get", "route"})) return alvo(Lista::Ambientes);
  if (comando == "services" && sub == "get") return alvo(Lista::Servicos);
  if (comando == "source" && umDe(sub, {"get", "set", "disconnect"})) return alvo(Lista::Projetos);
  if (comando == "users" && umDe(sub, {"get", "resend-password-setup"}))
    return alvo(Lista::Pessoas);
  if (comando == "access" && umDe(sub, {"get", "grant", "update", "revoke", "resend-notification"}))
    return alvo(Lista::Pessoas);
  return std::nullopt;
}

}  // namespace

std::optional<AlvoDaCompletacao> alvoDaCompletacao(const std::vector<std::string>& palavras) {
  if (palavras.size() < 2 || palavras.back().starts_with("-")) return std::nullopt;
  const std::string& comando = palavras[0];
  std::vector<std::string> anteriores(palavras.begin() + 1, palavras.end() - 1);
  std::erase(anteriores, "--json");
  const Lidas l = ler(anteriores);
  if (!anteriores.empty() && anteriores.back().starts_with("-")) {
    // Right after a flag: its value, or nothing when the flag takes none of ours.
    if (levaValor(anteriores.back())) return valorDeFlag(comando, anteriores.back(), l);
  }
  return posicional(comando, l.posicionais);
}

}  // namespace tarv::cli
