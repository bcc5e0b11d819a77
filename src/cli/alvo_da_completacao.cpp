#include "cli/alvo_da_completacao.h"

#include <algorithm>
#include <iterator>

namespace tarv::cli {

namespace {

// The lists whose items the platform also finds by name.
bool temNome(Lista lista) {
  return lista == Lista::Projetos || lista == Lista::Servicos;
}

std::optional<AlvoDaCompletacao> alvo(std::optional<Lista> lista, bool soIdentificador) {
  if (!lista) return std::nullopt;
  return AlvoDaCompletacao{*lista, "", temNome(*lista) && !soIdentificador};
}

struct Leitura {
  std::vector<std::string> posicionais;
  // The last value of each flag read, by its canonical name.
  std::vector<std::pair<const Flag*, std::string>> valores;
  // The flag whose value is the word under completion.
  const Flag* pendente = nullptr;
};

// The words before the one under completion. A word beginning with "-" that is no flag here is
// passed over: it is no positional argument either.
Leitura ler(const Subcomando& sub, const std::vector<std::string>& anteriores) {
  Leitura l;
  for (std::size_t i = 0; i < anteriores.size(); ++i) {
    const std::string& p = anteriores[i];
    if (const Flag* f = flagNaPosicao(sub, p, i == 0); f && f->ComValor) {
      if (i + 1 == anteriores.size()) {
        l.pendente = f;
        break;
      }
      l.valores.emplace_back(f, anteriores[++i]);
      continue;
    }
    if (p.starts_with("-")) continue;
    l.posicionais.push_back(p);
  }
  return l;
}

// The service a release or an artifact comes from: the value of the flag that names services,
// else the first positional argument.
std::string servicoDe(const Leitura& l) {
  for (auto it = l.valores.rbegin(); it != l.valores.rend(); ++it)
    if (it->first->Nomeia == Lista::Servicos) return it->second;
  return l.posicionais.empty() ? std::string() : l.posicionais[0];
}

const Subcomando* subcomandoDe(const Comando& cmd, std::vector<std::string>& palavras) {
  if (cmd.Subcomandos.empty()) return nullptr;
  if (const Subcomando* unico = subcomandoChamado(cmd, "")) return unico;
  // The subcommand is the first word; the word under completion is not one yet.
  if (palavras.size() < 2) return nullptr;
  const Subcomando* sub = subcomandoChamado(cmd, palavras[0]);
  if (sub) palavras.erase(palavras.begin());
  return sub;
}

}  // namespace

std::optional<AlvoDaCompletacao> alvoDaCompletacao(const Tabela& tabela,
                                                   const std::vector<std::string>& palavras) {
  if (palavras.size() < 2 || palavras.back().starts_with("-")) return std::nullopt;
  const auto cmd = tabela.find(palavras[0]);
  if (cmd == tabela.end()) return std::nullopt;
  std::vector<std::string> resto(std::next(palavras.begin()), palavras.end());
  (void)recortarFlag(resto, kFlagJson);
  // A jq program is no name; before the word under completion, "--jq" goes with its program.
  if (resto.size() >= 2 && resto[resto.size() - 2] == "--jq") return std::nullopt;
  std::string atual = std::move(resto.back());
  resto.pop_back();
  // Cannot fail: a "--jq" last among these words was told apart above.
  (void)recortarFlag(resto, kFlagJq);
  resto.push_back(std::move(atual));
  const Subcomando* sub = subcomandoDe(cmd->second, resto);
  if (!sub) return std::nullopt;
  resto.pop_back();
  const Leitura l = ler(*sub, resto);

  std::optional<AlvoDaCompletacao> a;
  if (l.pendente)
    a = alvo(l.pendente->Nomeia, l.pendente->SoIdentificador);
  else if (l.posicionais.size() < sub->Posicionais.size())
    a = alvo(sub->Posicionais[l.posicionais.size()].Nomeia, false);
  if (!a || (a->lista != Lista::Releases && a->lista != Lista::Artefatos)) return a;
  a->servico = servicoDe(l);
  if (a->servico.empty()) return std::nullopt;
  return a;
}

}  // namespace tarv::cli
