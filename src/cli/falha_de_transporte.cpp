#include "cli/falha_de_transporte.h"

#include "cli/mensagem_de_erro.h"
#include "cli/texto.h"
#include "tarv/http/endereco.h"

namespace tarv::cli {

namespace {

using Etapa = tarv::FalhaDeConexao::Etapa;

constexpr std::string_view kRecuo = "\n      ";

std::string confiraOEndereco(const Execucao& run) {
  return "Confira o endereço da API: `" + comandoNoPerfil(run, "tarv auth status") +
         "` mostra o que está em uso.";
}

// Where the trust store came from: the variables set (as the client reads them), or the
// system's, and which variables would choose another.
std::string origemDasAutoridades(const Execucao& run) {
  const auto arquivo = run.Variaveis("SSL_CERT_FILE");
  const auto diretorio = run.Variaveis("SSL_CERT_DIR");
  std::string onde;
  if (arquivo && !arquivo->empty()) onde = formatar("SSL_CERT_FILE=%q", {*arquivo});
  if (diretorio && !diretorio->empty())
    onde += (onde.empty() ? "" : " e ") + formatar("SSL_CERT_DIR=%q", {*diretorio});
  if (onde.empty())
    return "Valem as autoridades do sistema: aponte SSL_CERT_FILE (um arquivo) ou" +
           std::string(kRecuo) + "SSL_CERT_DIR (um diretório) para a que emitiu o certificado.";
  return "As autoridades vêm de " + onde + ":" + std::string(kRecuo) +
         "confira se a que emitiu o certificado está lá.";
}

std::string doProxy(const Execucao& run, const tarv::FalhaDeConexao& f) {
  const std::string host = inerte(f.host);
  if (f.variavelDoProxy.empty())
    return "o proxy não deixou chegar a " + host + "." + std::string(kRecuo) +
           "Confira HTTPS_PROXY, HTTP_PROXY, ALL_PROXY e NO_PROXY.";
  const std::string& nome = f.variavelDoProxy;
  std::string primeira = f.respostaDoProxy > 0
                             ? formatar("o proxy de %s recusou a passagem para %s (resposta %d).",
                                        {nome, host, f.respostaDoProxy})
                             : formatar("o proxy de %s não atendeu.", {nome});
  const std::string valor = tarv::mascararSenha(run.Variaveis(nome).value_or(""));
  return primeira + std::string(kRecuo) + formatar("Confira %s=%q,", {nome, valor}) +
         std::string(kRecuo) + formatar("ou ponha %s em NO_PROXY para ir direto.", {host});
}

}  // namespace

std::optional<std::string> falhaDeTransporte(const Execucao& run, const tarv::Erro& erro) {
  const tarv::FalhaDeConexao* f = erro.como<tarv::FalhaDeConexao>();
  if (!f) return std::nullopt;
  const std::string host = inerte(f->host);
  switch (f->etapa) {
    case Etapa::Nome:
      return "o nome " + host + " não resolve: ele não existe, ou esta rede não tem DNS." +
             std::string(kRecuo) + confiraOEndereco(run);
    case Etapa::Conexao:
      return "nenhum servidor atendeu em " + host + ": a conexão foi recusada ou não chegou lá." +
             std::string(kRecuo) + confiraOEndereco(run);
    case Etapa::Certificado:
      return "o certificado de " + host + " não é de uma autoridade em que esta máquina confia." +
             std::string(kRecuo) + origemDasAutoridades(run);
    case Etapa::Proxy:
      return doProxy(run, *f);
  }
  return std::nullopt;
}

}  // namespace tarv::cli
