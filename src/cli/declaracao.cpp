#include "cli/declaracao.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "cli/erros_de_uso.h"
#include "cli/mensagem_de_erro.h"
#include "cli/pessoa.h"
#include "cli/texto.h"

namespace tarv::cli {

// A read the declaration does not allow is the program's mistake, not the user's: it stops
// here, so that whichever test runs the read finds it, instead of reading "absent".
void Lidos::exigirDeclarada(Opcao flag) const {
  const bool declarada = Declaracao && std::ranges::any_of(Declaracao->Flags, [&](const Flag& f) {
                           return f.Nome == flag.Nome;
                         });
  if (declarada) return;
  std::cerr << "tarv: erro do programa: " << flag.Nome << " lida sem ser declarada em "
            << (Declaracao ? "\"" + Declaracao->Nome + "\"" : std::string("nenhuma declaração"))
            << '\n';
  std::abort();
}

bool Lidos::tem(Opcao flag) const {
  exigirDeclarada(flag);
  return std::ranges::any_of(Flags, [&](const Lida& l) { return l.flag == flag.Nome; });
}

std::optional<std::string> Lidos::valor(Opcao flag) const {
  exigirDeclarada(flag);
  for (auto it = Flags.rbegin(); it != Flags.rend(); ++it)
    if (it->flag == flag.Nome && it->valor) return it->valor;
  return std::nullopt;
}

std::vector<std::string> Lidos::valores(Opcao flag) const {
  exigirDeclarada(flag);
  std::vector<std::string> todos;
  for (const Lida& l : Flags)
    if (l.flag == flag.Nome && l.valor) todos.push_back(*l.valor);
  return todos;
}

bool Lidos::ehDe(const Lida& lida, Opcao flag) const {
  exigirDeclarada(flag);
  return lida.flag == flag.Nome;
}

std::string Lidos::posicional(std::size_t i) const {
  return i < Posicionais.size() ? Posicionais[i] : std::string();
}

// The pointer refers into `sub.Flags`, so it is good only while `sub` lives and that vector is
// unchanged.
const Flag* flagDe(const Subcomando& sub, std::string_view palavra) {
  for (const Flag& f : sub.Flags) {
    if (f.Nome == palavra || std::ranges::find(f.Sinonimos, palavra) != f.Sinonimos.end())
      return &f;
  }
  return nullptr;
}

const Flag* flagNaPosicao(const Subcomando& sub, std::string_view palavra, bool primeira) {
  const Flag* f = flagDe(sub, palavra);
  return f && (primeira || !f->SoNoComeco) ? f : nullptr;
}

namespace {

struct Encontrada {
  const Flag* flag = nullptr;
  // The value written in the same word, as in `--nome=valor`.
  std::optional<std::string> igual;
};

Encontrada encontrar(const Subcomando& sub, const std::string& palavra, bool primeira) {
  if (const Flag* f = flagNaPosicao(sub, palavra, primeira)) return {f, std::nullopt};
  const auto igual = palavra.find('=');
  if (!palavra.starts_with("--") || igual == std::string::npos) return {};
  const Flag* f = flagDe(sub, std::string_view(palavra).substr(0, igual));
  if (!f || (f->SoNoComeco && !primeira)) return {};
  if (!f->ComIgual || !f->ComValor) return {};
  return {f, palavra.substr(igual + 1)};
}

// The flag refusing a value that `palavras[i]`, no flag here, was written as.
const Flag* valorRecusado(const Subcomando& sub, const std::vector<std::string>& palavras,
                          std::size_t i) {
  const std::string& p = palavras[i];
  const Flag* f = nullptr;
  if (const auto igual = p.find('='); p.starts_with("--") && igual != std::string::npos)
    f = flagDe(sub, std::string_view(p).substr(0, igual));
  if ((!f || f->ValorRecusado.empty()) && i > 0) f = flagDe(sub, palavras[i - 1]);
  return f && !f->ValorRecusado.empty() ? f : nullptr;
}

// A secret typed after a flag that reads it elsewhere is refused before anything else, wherever
// it stands: taken for a positional argument or for another flag's value, it would be quoted
// by the next message.
Resultado<void> recusarValoresDigitados(const Subcomando& sub,
                                        const std::vector<std::string>& palavras) {
  for (std::size_t i = 0; i < palavras.size(); ++i) {
    if (encontrar(sub, palavras[i], i == 0).flag) continue;
    if (const Flag* r = valorRecusado(sub, palavras, i)) return usoInvalido(r->ValorRecusado);
  }
  return {};
}

std::string semValor(const Flag* f) {
  return f && !f->SemValor.empty() ? f->SemValor : "%s precisa de um valor";
}

// Takes the flags read before the others, with their values, out of the words from `desde` on.
Resultado<void> tirarAsPrimeiras(const Subcomando& sub, std::vector<std::string>& palavras,
                                 std::size_t desde, Lidos& lidos) {
  std::vector<std::string> resto(palavras.begin(), palavras.begin() + desde);
  // Every word is examined, including one that stands where another flag expects its value. If
  // only `--p` goes first, `--a --p x y` records `--p` with "x" and leaves `--a y`, so `--a` later
  // gets "y".
  for (std::size_t j = desde; j < palavras.size(); ++j) {
    auto [f, igual] = encontrar(sub, palavras[j], j == 0);
    if (!f || !f->AntesDasOutras) {
      resto.push_back(palavras[j]);
      continue;
    }
    const std::string& digitada = palavras[j];
    std::optional<std::string> valor = std::move(igual);
    if (f->ComValor && !valor) {
      if (j + 1 == palavras.size()) return usoInvalido(semValor(f), {digitada});
      valor = palavras[++j];
    }
    if (valor && f->Validar) TRYV(f->Validar(digitada, *valor));
    lidos.Flags.push_back({f->Nome, std::move(valor)});
  }
  palavras = std::move(resto);
  return {};
}

// The words from `desde` on that look like flags ("-" and more) and are none of `sub`'s.
std::vector<std::string> ignoradas(const Subcomando& sub, const std::vector<std::string>& palavras,
                                   std::size_t desde) {
  std::vector<std::string> estranhas;
  for (std::size_t i = desde; i < palavras.size(); ++i) {
    const std::string& p = palavras[i];
    if (p.size() > 1 && p.starts_with('-') && !flagDe(sub, p.substr(0, p.find('='))))
      estranhas.push_back(p);
  }
  return estranhas;
}

Resultado<Lidos> lerSoPosicionais(const Subcomando& sub, std::vector<std::string> palavras) {
  Lidos lidos;
  lidos.Declaracao = &sub;
  TRYV(tirarAsPrimeiras(sub, palavras, 0, lidos));
  if (palavras.empty()) return lidos;
  if (auto [f, igual] = encontrar(sub, palavras[0], true); f) {
    std::optional<std::string> valor = igual;
    const bool valorEmSeguida = !valor && f->ComValor && palavras.size() > 1;
    if (valorEmSeguida) valor = palavras[1];
    if (f->ComValor && !valor && !f->ValorPodeFaltar)
      return usoInvalido(semValor(f), {palavras[0]});
    lidos.Flags.push_back({f->Nome, std::move(valor)});
    lidos.Ignoradas = ignoradas(sub, palavras, valorEmSeguida ? 2 : 1);
    return lidos;
  }
  for (std::size_t i = 0; i < palavras.size() && i < sub.Posicionais.size(); ++i)
    lidos.Posicionais.push_back(palavras[i]);
  lidos.Ignoradas = ignoradas(sub, palavras, lidos.Posicionais.size());
  return lidos;
}

}  // namespace

Resultado<Lidos> lerArgumentos(const Subcomando& sub, std::vector<std::string> palavras) {
  Lidos lidos;
  lidos.Declaracao = &sub;
  std::size_t i = 0;
  TRYV(recusarValoresDigitados(sub, palavras));
  if (sub.Leitura == Ordem::SoPosicionais) return lerSoPosicionais(sub, std::move(palavras));
  if (sub.Leitura == Ordem::PosicionaisPrimeiro)
    for (; i < palavras.size() && lidos.Posicionais.size() < sub.Posicionais.size(); ++i)
      lidos.Posicionais.push_back(palavras[i]);
  TRYV(tirarAsPrimeiras(sub, palavras, i, lidos));
  for (; i < palavras.size(); ++i) {
    const std::string& p = palavras[i];
    const bool ultima = i + 1 == palavras.size();
    auto [f, igual] = encontrar(sub, p, i == 0);
    if (f && f->Recusar && !(ultima && f->ValorAntesDaRecusa))
      return falha(f->Recusar(p, ultima ? "" : palavras[i + 1]));
    if (f && !f->ComValor) {
      lidos.Flags.push_back({f->Nome, std::nullopt});
      continue;
    }
    if (!f && sub.Leitura == Ordem::Livre) {
      if (p.starts_with("-")) return usoInvalido(sub.Desconhecido, {p});
      lidos.Posicionais.push_back(p);
      continue;
    }
    if (!f && !sub.FaltaAntesDoNome) return usoInvalido(sub.Desconhecido, {p});
    if (!igual && ultima && f && f->ValorPodeFaltar) {
      lidos.Flags.push_back({f->Nome, std::nullopt});
      continue;
    }
    if (!igual && ultima) return usoInvalido(semValor(f), {p});
    if (!f) return usoInvalido(sub.Desconhecido, {p});
    std::string valor = igual ? std::move(*igual) : palavras[++i];
    if (f->Validar) TRYV(f->Validar(p, valor));
    lidos.Flags.push_back({f->Nome, std::move(valor)});
  }
  return lidos;
}

void avisarDasIgnoradas(const Execucao& run, std::string_view comando, const Lidos& lidos) {
  if (lidos.Ignoradas.empty() || !paraUmaPessoa(run, Fluxo::Erro)) return;
  for (const std::string& palavra : lidos.Ignoradas)
    escreverAtencao(
        run, formatar("%q não é uma opção de `tarv %s` e foi ignorada.", {palavra, comando}));
}

}  // namespace tarv::cli
