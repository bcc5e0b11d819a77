#include "cli/saida.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "cli/texto.h"

namespace tarv::cli {

namespace {

constexpr std::size_t kSeparacao = 2;
constexpr std::string_view kReticencias = "…";
// One character and the ellipsis: narrower, a cell would say nothing.
constexpr std::size_t kLarguraMinima = 2;

// `s` in at most `largura` code points: its start and "…" when it is longer.
std::string cortado(std::string s, std::size_t largura) {
  if (contarCaracteres(s) <= largura) return s;
  std::size_t fim = 0;
  for (std::size_t n = 0; n + 1 < largura && fim < s.size(); ++n)
    fim += decodificar(s, fim).tamanho;
  s.resize(fim);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  s += kReticencias;
  return s;
}

// Takes a character at a time from the widest column that may lose one until every row fits in
// `limite`; when none may, the rows stay wider.
void caber(std::vector<std::size_t>& larguras, const std::vector<Coluna>& colunas,
           std::size_t limite) {
  if (larguras.empty()) return;
  std::size_t total = kSeparacao * (larguras.size() - 1);
  for (const std::size_t l : larguras) total += l;
  while (total > limite) {
    std::size_t maior = larguras.size();
    for (std::size_t i = 0; i < larguras.size(); ++i) {
      if (colunas[i].Identificador || larguras[i] <= kLarguraMinima) continue;
      if (maior == larguras.size() || larguras[i] >= larguras[maior]) maior = i;
    }
    if (maior == larguras.size()) return;
    --larguras[maior];
    --total;
  }
}

std::vector<std::vector<Celula>> semCor(const std::vector<std::vector<std::string>>& linhas) {
  std::vector<std::vector<Celula>> celulas;
  celulas.reserve(linhas.size());
  for (const auto& linha : linhas) celulas.emplace_back(linha.begin(), linha.end());
  return celulas;
}

}  // namespace

void tabela(std::ostream& saida, const std::vector<Coluna>& cabecalho,
            const std::vector<std::vector<Celula>>& linhas, const Forma& forma) {
  // Cells carry what the server sent: widths are measured on what is shown.
  std::vector<std::vector<Celula>> mostradas;
  mostradas.reserve(linhas.size() + 1);
  std::vector<Celula> titulos;
  for (const Coluna& c : cabecalho) titulos.emplace_back(c.Titulo);
  mostradas.push_back(std::move(titulos));
  for (const auto& linha : linhas) {
    std::vector<Celula> celulas;
    celulas.reserve(linha.size());
    for (const Celula& c : linha) celulas.emplace_back(semControles(c.Texto), c.Cor);
    mostradas.push_back(std::move(celulas));
  }
  std::vector<std::size_t> larguras;
  for (const auto& linha : mostradas)
    for (std::size_t i = 0; i < linha.size() && i < cabecalho.size(); ++i) {
      if (i == larguras.size()) larguras.push_back(0);
      larguras[i] = std::max(larguras[i], contarCaracteres(linha[i].Texto));
    }
  if (forma.Largura > 0) {
    caber(larguras, cabecalho, forma.Largura);
    for (auto& linha : mostradas)
      for (std::size_t i = 0; i < linha.size() && i < larguras.size(); ++i)
        linha[i].Texto = cortado(std::move(linha[i].Texto), larguras[i]);
  }

  // Padded on the text as shown, so the colour codes around it take no column.
  std::string buf;
  for (const auto& celulas : mostradas) {
    buf.clear();
    for (std::size_t i = 0; i < celulas.size(); ++i) {
      buf += pintar(forma.Cores, celulas[i].Cor, celulas[i].Texto);
      if (i + 1 == celulas.size()) break;
      const std::size_t largura = i < larguras.size() ? larguras[i] : 0;
      const std::size_t tamanho = contarCaracteres(celulas[i].Texto);
      buf.append(largura > tamanho ? largura - tamanho + kSeparacao : kSeparacao, ' ');
    }
    while (!buf.empty() && buf.back() == ' ') buf.pop_back();
    buf += '\n';
    saida << buf;
  }
}

void tabela(std::ostream& saida, const std::vector<std::string>& cabecalho,
            const std::vector<std::vector<std::string>>& linhas) {
  tabela(saida, std::vector<Coluna>(cabecalho.begin(), cabecalho.end()), semCor(linhas), Forma{});
}

Forma formaParaUmaPessoa(const Execucao& run) {
  return Forma{.Largura = colunasParaUmaPessoa(run, Fluxo::Saida),
               .Cores = estiloDe(run, Fluxo::Saida)};
}

void tabela(const Execucao& run, const std::vector<Coluna>& cabecalho,
            const std::vector<std::vector<Celula>>& linhas) {
  tabela(*run.Saida, cabecalho, linhas, formaParaUmaPessoa(run));
}

void tabela(const Execucao& run, const std::vector<Coluna>& cabecalho,
            const std::vector<std::vector<std::string>>& linhas) {
  tabela(run, cabecalho, semCor(linhas));
}

std::string digestCurto(const std::optional<std::string>& digest) {
  if (!digest || digest->empty()) return std::string(kTraco);
  const auto doisPontos = digest->find(':');
  // `sha256:` and 64 digits keep 7 + 12 = 19 characters before the ellipsis; a text without a
  // colon is shown whole.
  if (doisPontos == std::string::npos || digest->size() - doisPontos - 1 <= 12)
    return inerte(*digest);
  return inerte(digest->substr(0, doisPontos + 1 + 12)) + "…";
}

std::string texto(const std::optional<std::string>& s) {
  if (!s || s->empty()) return std::string(kTraco);
  return inerte(*s);
}

std::string ouVazio(std::string_view s) {
  return s.empty() ? std::string(kTraco) : inerte(s);
}

std::string numero(const std::optional<int64_t>& n) {
  return n ? std::to_string(*n) : std::string(kTraco);
}

std::string textoOuTraco(const std::optional<std::string>& s) {
  if (!s || vazioOuEspacos(*s)) return std::string(kTraco);
  return inerte(*s);
}

}  // namespace tarv::cli
