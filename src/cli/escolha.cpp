#include "cli/escolha.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "cli/cliente_com_escopo.h"
#include "cli/completar_nomes.h"
#include "cli/config.h"
#include "cli/erros_de_uso.h"
#include "cli/nomes_da_plataforma.h"
#include "cli/pessoa.h"
#include "cli/texto.h"

namespace tarv::cli {

namespace {

// A person waits for the list, but not forever; Ctrl-C ends the wait sooner.
constexpr std::chrono::seconds kPrazoDaLista{20};

struct Palavras {
  std::string_view pergunta;
  std::string_view nenhum;
};

Palavras palavrasDe(Lista lista) {
  switch (lista) {
    case Lista::Projetos:
      return {"qual projeto?", "nenhum projeto escolhido"};
    case Lista::Implantacoes:
      return {"qual publicação?", "nenhuma publicação escolhida"};
    case Lista::Organizacoes:
      return {"qual organização?", "nenhuma organização escolhida"};
    default:
      return {"qual serviço?", "nenhum serviço escolhido"};
  }
}

std::unexpected<tarv::Erro> erroDeUso(const NomeQueFalta& nome) {
  return usoInvalido("%s", {nome.Uso});
}

// The list as completion offers it, fetched through the command's own client: a session that
// needs renewing is renewed here, as the command would.
std::vector<NomeOferecido> candidatos(const Contexto& ctx, Execucao& run, Lista lista) {
  auto cfg = CarregarConfig(run.Variaveis, run.Perfil);
  if (!cfg) return {};
  const AlvoDaCompletacao alvo{lista, "", lista == Lista::Projetos || lista == Lista::Servicos};
  const PrazoDaCompletacao prazo{run.Cronometro() + kPrazoDaLista, run.Cronometro};
  auto nomes =
      nomesComCache(run, *cfg, alvo, prazo, [&]() -> Resultado<std::vector<NomeOferecido>> {
        TRY(cliente, clienteDe(ctx, run, *cfg));
        return buscarNomes(ctx, cliente, cfg->Organization, alvo, prazo);
      });
  std::erase_if(nomes, [](const NomeOferecido& n) { return n.Nome.empty(); });
  return alvo.porNome ? pelosNomes(std::move(nomes)) : nomes;
}

std::string detalhe(const NomeOferecido& n, std::chrono::system_clock::time_point agora) {
  return inerte(descricaoDoNome(n, agora));
}

// `linha` within `colunas` code points (none: whole), a cut one ending in "…".
std::string cabendo(std::string linha, unsigned colunas) {
  if (colunas == 0 || contarCaracteres(linha) <= colunas) return linha;
  std::size_t i = 0;
  for (unsigned n = 0; n + 1 < colunas && i < linha.size(); ++n) i += decodificar(linha, i).tamanho;
  linha.resize(i);
  return linha + "…";
}

void mostrarLista(Execucao& run, const std::vector<NomeOferecido>& nomes, const Palavras& p) {
  const unsigned colunas = colunasParaUmaPessoa(run, Fluxo::Erro);
  const std::string maior = std::to_string(nomes.size());
  std::size_t largura = 0;
  for (const NomeOferecido& n : nomes)
    largura = std::max(largura, contarCaracteres(inerte(n.Nome)));
  *run.SaidaDeErro << p.pergunta << '\n';
  for (std::size_t i = 0; i < nomes.size(); ++i) {
    const std::string numero = std::to_string(i + 1);
    const std::string nome = inerte(nomes[i].Nome);
    std::string linha = std::string(2 + maior.size() - numero.size(), ' ') + numero + ") " + nome;
    if (std::string d = detalhe(nomes[i], run.Relogio()); !d.empty())
      linha += std::string(largura - contarCaracteres(nome) + 2, ' ') + d;
    *run.SaidaDeErro << cabendo(std::move(linha), colunas) << '\n';
  }
  *run.SaidaDeErro << "\nescolha o número: " << std::flush;
}

// The item `resposta` names: its number in the list, or its name as shown.
std::optional<std::size_t> escolhido(std::string_view resposta,
                                     const std::vector<NomeOferecido>& nomes) {
  std::size_t n = 0;
  const char* fim = resposta.data() + resposta.size();
  const auto [ate, erro] = std::from_chars(resposta.data(), fim, n);
  if (!resposta.empty() && erro == std::errc() && ate == fim && n >= 1 && n <= nomes.size())
    return n - 1;
  for (std::size_t i = 0; i < nomes.size(); ++i)
    if (!resposta.empty() && resposta == nomes[i].Nome) return i;
  return std::nullopt;
}

// Asks until an item is named. An interrupt stays an interrupt; the end of the input, with
// nothing of the list typed before it, ends the run.
Resultado<std::string> lerEscolha(Execucao& run, const std::vector<NomeOferecido>& nomes,
                                  const Palavras& p) {
  for (;;) {
    const Linha resposta = run.LerLinha();
    if (resposta.erro && resposta.erro->contem(ErrCancelado)) return falha(*resposta.erro);
    if (const auto i = escolhido(resposta.texto, nomes)) return nomes[*i].Nome;
    if (resposta.erro) {
      *run.SaidaDeErro << '\n';
      return falha(std::string(p.nenhum));
    }
    if (!resposta.texto.empty())
      *run.SaidaDeErro << formatar("%q não está na lista; ", {resposta.texto});
    *run.SaidaDeErro << formatar("digite um número de 1 a %d: ", {nomes.size()}) << std::flush;
  }
}

bool seguroNoShell(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

std::string palavraDoShell(std::string_view palavra) {
  if (!palavra.empty() && std::ranges::all_of(palavra, seguroNoShell)) return std::string(palavra);
  std::string r = "'";
  for (char c : palavra) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// The words of the run with `escolhido` where it is read as the missing name: right after the
// command's words, except where any order goes and the last one named is the one read.
std::vector<std::string> comandoEquivalente(const Execucao& run, const Lidos& lidos,
                                            const NomeQueFalta& nome,
                                            const std::string& escolhido) {
  std::vector<std::string> palavras = run.Args;
  auto onde = palavras.end();
  if (lidos.Declaracao->Leitura != Ordem::Livre) {
    onde = palavras.begin();
    std::string_view resto = nome.Comando;
    while (!resto.empty() && onde != palavras.end()) {
      const std::string_view palavra = resto.substr(0, resto.find(' '));
      resto.remove_prefix(std::min(resto.size(), palavra.size() + 1));
      onde = std::find(onde, palavras.end(), palavra);
      if (onde != palavras.end()) ++onde;
    }
  }
  palavras.insert(onde, escolhido);
  palavras.insert(palavras.begin(), "tarv");
  return palavras;
}

}  // namespace

bool semPosicional(const Lidos& lidos) {
  return lidos.Posicionais.empty();
}

bool alguemEscolhe(const Execucao& run, const Lidos& lidos) {
  return !lidos.Json && !run.Variaveis("TARV_NO_PROMPT") && paraUmaPessoa(run, Fluxo::Erro) &&
         entradaInterativa(run);
}

Resultado<void> conferirNome(const Execucao& run, const Lidos& lidos, const NomeQueFalta& nome) {
  if (nome.Falta(lidos) && !alguemEscolhe(run, lidos)) return erroDeUso(nome);
  return {};
}

Resultado<Lidos> escolherSeFaltar(const Contexto& ctx, Execucao& run, const Lidos& lidos,
                                  const NomeQueFalta& nome) {
  if (!nome.Falta(lidos)) return lidos;
  const std::vector<NomeOferecido> nomes = candidatos(ctx, run, nome.Candidatos);
  TRYV(ctx.verificar());
  if (nomes.empty()) return erroDeUso(nome);
  const Palavras palavras = palavrasDe(nome.Candidatos);
  mostrarLista(run, nomes, palavras);
  TRY(escolha, lerEscolha(run, nomes, palavras));
  *run.SaidaDeErro << "  → " << inerte(linhaDoShell(comandoEquivalente(run, lidos, nome, escolha)))
                   << '\n'
                   << std::flush;
  Lidos comEscolha = lidos;
  // Where the last one named is read, an empty one is what was missing.
  if (!comEscolha.Posicionais.empty() && comEscolha.Posicionais.back().empty())
    comEscolha.Posicionais.back() = std::move(escolha);
  else
    comEscolha.Posicionais.push_back(std::move(escolha));
  return comEscolha;
}

std::string linhaDoShell(const std::vector<std::string>& palavras) {
  std::string linha;
  for (const std::string& p : palavras) {
    if (!linha.empty()) linha += ' ';
    linha += palavraDoShell(p);
  }
  return linha;
}

}  // namespace tarv::cli
