#include "cli/mensagem_de_erro.h"

#include <algorithm>

#include "cli/falha_de_transporte.h"
#include "cli/pessoa.h"
#include "cli/repeticoes.h"
#include "cli/texto.h"

#include "tarv/http/erros_api.h"
#include "tarv/sessao/erros_de_sessao.h"

namespace tarv::cli {

namespace {

// Continuation lines sit under the text that follows "erro: ".
constexpr std::string_view kRecuo = "\n      ";

// Every field came from outside and is shown through `inerte`; the words around them are ours.
std::string textoDoProblema(const Error& e) {
  std::string t = inerte(e.Title);
  if (const std::string detalhe = e.detalhe(); !detalhe.empty()) {
    t += kRecuo;
    t += inerte(detalhe);
  }
  for (const ProblemFieldsItem& campo : e.camposInvalidos()) {
    t += kRecuo;
    t += "· " + inerte(campo.Field) + ": " + inerte(campo.Message);
  }
  if (const std::string acao = e.acao(); !acao.empty()) {
    t += "\n";
    t += kRecuo;
    t += inerte(acao);
  }
  if (e.repetivel()) {
    t += kRecuo;
    t += "(repetir a mesma chamada pode dar certo)";
  }
  t += "\n";
  t += kRecuo;
  t += "código: " + inerte(e.Code);
  if (!e.RequestID.empty()) t += " · requisição: " + inerte(e.RequestID);
  return t;
}

// `entrar`: the command that signs in, as the hints name it.
std::string composta(const tarv::Erro& erro, std::string_view entrar = "tarv auth login") {
  if (erro.contem(ErrSessaoInvalida))
    return "a sua sessão não vale mais — ela expirou ou foi encerrada.\n"
           "      Rode `" +
           std::string(entrar) + "` para entrar de novo.";
  if (erro.contem(ErrNenhumaSessao))
    return "nenhuma credencial configurada.\n"
           "      Rode `" +
           std::string(entrar) + "`, ou defina TARV_TOKEN.";
  if (const Error* api = erro.como<Error>()) return textoDoProblema(*api);
  return erro.mensagem();
}

// A problem's fields are shown through `inerte` one by one; any other message is our words
// around what a cause quotes from outside, so the whole keeps no control that could act.
std::string mensagemDeErro(const tarv::Erro& erro, std::string_view entrar) {
  std::string texto = composta(erro, entrar);
  if (const tarv::Tentativas* t = erro.como<tarv::Tentativas>()) texto += textoDasTentativas(*t);
  return semControles(texto);
}

}  // namespace

std::string mensagemDeErro(const tarv::Erro& erro) {
  return mensagemDeErro(erro, "tarv auth login");
}

void escreverErro(std::ostream& saida, const tarv::Erro& erro) {
  saida << "erro: " << mensagemDeErro(erro) << '\n';
}

std::string comandoNoPerfil(const Execucao& run, std::string_view comando) {
  std::string c(comando);
  if (paraUmaPessoa(run, Fluxo::Erro) && !run.Perfil.padrao()) c += " --profile " + run.Perfil.Nome;
  return c;
}

void escreverAtencao(std::ostream& saida, std::string_view texto) {
  saida << "atenção: " << texto << '\n';
}

namespace {

// The message with each continuation line that tells what to run next dim, its indentation
// left as it is.
std::string comDicasEsmaecidas(const Estilo& estilo, std::string_view texto) {
  std::string s;
  for (std::size_t inicio = 0; inicio <= texto.size();) {
    const std::size_t fim = std::min(texto.find('\n', inicio), texto.size());
    const std::string_view linha = texto.substr(inicio, fim - inicio);
    const std::size_t recuo = linha.find_first_not_of(' ');
    if (inicio > 0 && recuo != std::string_view::npos && linha.substr(recuo).starts_with("Rode `"))
      s.append(linha.substr(0, recuo)).append(esmaecer(estilo, linha.substr(recuo)));
    else
      s.append(linha);
    if (fim == texto.size()) break;
    s += '\n';
    inicio = fim + 1;
  }
  return s;
}

}  // namespace

void escreverErro(const Execucao& run, const tarv::Erro& erro) {
  const Estilo estilo = estiloDe(run, Fluxo::Erro);
  const bool pessoa = paraUmaPessoa(run, Fluxo::Erro);
  if (!pessoa && !estilo.Cor) return escreverErro(*run.SaidaDeErro, erro);
  std::string texto =
      pessoa ? mensagemDeErro(erro, comandoNoPerfil(run, "tarv auth login")) : mensagemDeErro(erro);
  if (const auto palavras = pessoa ? falhaDeTransporte(run, erro) : std::nullopt)
    texto = semControles(*palavras + std::string(kRecuo) + texto);
  if (!estilo.Cor) {
    *run.SaidaDeErro << "erro: " << texto << '\n';
    return;
  }
  *run.SaidaDeErro << pintar(estilo, Tom::Falha, "erro:") << ' '
                   << comDicasEsmaecidas(estilo, texto) << '\n';
}

void escreverAtencao(const Execucao& run, std::string_view texto) {
  const Estilo estilo = estiloDe(run, Fluxo::Erro);
  if (!estilo.Cor) return escreverAtencao(*run.SaidaDeErro, texto);
  *run.SaidaDeErro << pintar(estilo, Tom::Atencao, "atenção:") << ' ' << texto << '\n';
}

}  // namespace tarv::cli
