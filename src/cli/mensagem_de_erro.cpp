#include "cli/mensagem_de_erro.h"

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

void escreverErro(const Execucao& run, const tarv::Erro& erro) {
  if (!paraUmaPessoa(run, Fluxo::Erro)) return escreverErro(*run.SaidaDeErro, erro);
  std::string texto = mensagemDeErro(erro, comandoNoPerfil(run, "tarv auth login"));
  if (const auto palavras = falhaDeTransporte(run, erro))
    texto = *palavras + std::string(kRecuo) + texto;
  // Written by the one writer of the prefix, as a message already composed.
  escreverErro(*run.SaidaDeErro, tarv::Erro::novo(std::move(texto)));
}

std::string comandoNoPerfil(const Execucao& run, std::string_view comando) {
  std::string c(comando);
  if (paraUmaPessoa(run, Fluxo::Erro) && !run.Perfil.padrao()) c += " --profile " + run.Perfil.Nome;
  return c;
}

void escreverAtencao(std::ostream& saida, std::string_view texto) {
  saida << "atenção: " << texto << '\n';
}

}  // namespace tarv::cli
