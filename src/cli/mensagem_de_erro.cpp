#include "cli/mensagem_de_erro.h"

#include "cli/texto.h"

#include "tarv/erros_api.h"
#include "tarv/erros_de_sessao.h"

namespace tarv::cli {

namespace {

// Continuation lines sit under the text that follows "erro: ".
constexpr std::string_view kRecuo = "\n      ";

std::string textoDoProblema(const Error& e) {
  std::string t = e.Title;
  if (const std::string detalhe = e.detalhe(); !detalhe.empty()) {
    t += kRecuo;
    t += detalhe;
  }
  for (const ProblemFieldsItem& campo : e.camposInvalidos()) {
    t += kRecuo;
    t += "· " + campo.Field + ": " + campo.Message;
  }
  if (const std::string acao = e.acao(); !acao.empty()) {
    t += "\n";
    t += kRecuo;
    t += acao;
  }
  if (e.repetivel()) {
    t += kRecuo;
    t += "(repetir a mesma chamada pode dar certo)";
  }
  t += "\n";
  t += kRecuo;
  t += "código: " + e.Code;
  if (!e.RequestID.empty()) t += " · requisição: " + e.RequestID;
  return t;
}

std::string composta(const tarv::Erro& erro) {
  if (erro.contem(ErrSessaoInvalida))
    return "a sua sessão não vale mais — ela expirou ou foi encerrada.\n"
           "      Rode `tarv auth login` para entrar de novo.";
  if (erro.contem(ErrNenhumaSessao))
    return "nenhuma credencial configurada.\n"
           "      Rode `tarv auth login`, ou defina TARV_TOKEN.";
  if (const Error* api = erro.como<Error>()) return textoDoProblema(*api);
  return erro.mensagem();
}

}  // namespace

// The whole text goes through `inerte`: a problem's fields, a request id, the start of a body
// that was not JSON and whatever a cause quotes all came from outside.
std::string mensagemDeErro(const tarv::Erro& erro) {
  return inerte(composta(erro));
}

}  // namespace tarv::cli
