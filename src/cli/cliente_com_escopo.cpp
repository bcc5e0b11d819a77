#include "cli/cliente_com_escopo.h"

#include <filesystem>
#include <ostream>

#include "cli/mensagem_de_erro.h"
#include "cli/saida.h"
#include "cli/texto.h"
#include "tarv/cofres/cifra.h"
#include "tarv/sessao/erros_de_sessao.h"
#include "tarv/sessao/fonte_de_sessao.h"
#include "tarv/texto_ascii.h"

namespace tarv::cli {

namespace {

constexpr std::string_view kUserAgent = "tarv-cli";

Erro semCredencial(const Execucao& run) {
  return Erro::novo(formatar("nenhuma credencial configurada.\n      Rode `%s`, ou defina %s.",
                             {comandoNoPerfil(run, "tarv auth login"), "TARV_TOKEN"}));
}

// The session file is there, encrypted, and its key could not be had: saying "no credential"
// would send the person looking for a sign-in that exists.
Erro sessaoFechada(const Execucao& run, const Erro& causa) {
  const auto* fechada = causa.como<tarv::SessaoFechada>();
  return Erro::comCausa(formatar("a sessão guardada em %s não pôde ser aberta: %s.\n"
                                 "      Rode `%s` de novo, ou defina %s.",
                                 {fechada->caminho, fechada->motivo,
                                  comandoNoPerfil(run, "tarv auth login"), "TARV_TOKEN"}),
                        causa);
}

// A renewed session that did not reach the disk: this run goes on with it, but its refresh
// token is spent, so the next run may find the stored one refused.
tarv::AvisoDeGravacao avisoDeGravacao(Execucao& run) {
  return [&run](const Erro& falha) {
    run.Saida->flush();
    escreverAtencao(run, "a sessão renovada não pôde ser gravada (" +
                             semControles(falha.mensagem()) + "); o próximo comando pode pedir `" +
                             comandoNoPerfil(run, "tarv auth login") + "`.");
    run.SaidaDeErro->flush();
  };
}

}  // namespace

Resultado<RecursosDaExecucao> recursosDaExecucao(const Contexto& ctx, const Execucao& run,
                                                 const Config& cfg) {
  TRY(http, run.rede());
  return RecursosDaExecucao{std::move(http), cfg.CofreDaSessao(run.chaveiro(&ctx))};
}

Resultado<tarv::TokenSource> fonteDeToken(Execucao& run, const Config& cfg,
                                          const RecursosDaExecucao& recursos) {
  std::string credencial = cfg.tokenDoAmbiente;
  if (credencial.empty()) credencial = cfg.TokenColado();
  if (!credencial.empty()) return tarv::StaticToken(std::move(credencial));
  // Only proves that a session is stored; the source reads the vault again on every call.
  if (auto lida = recursos.cofre->Ler(); !lida) {
    if (lida.error().contem(ErrCancelado)) return falha(lida.error());
    if (lida.error().como<tarv::SessaoFechada>()) return falha(sessaoFechada(run, lida.error()));
    return falha(semCredencial(run));
  }
  std::filesystem::path diretorio = std::filesystem::path(cfg.CaminhoDaSessao()).parent_path();
  if (diretorio.empty()) diretorio = ".";
  return tarv::FonteDeSessao(recursos.cofre, recursos.http, diretorio.string(),
                             avisoDeGravacao(run), run.Relogio);
}

Resultado<tarv::Client> clienteDe(const Contexto& ctx, Execucao& run, const Config& cfg) {
  TRY(recursos, recursosDaExecucao(ctx, run, cfg));
  return clienteDe(run, cfg, recursos);
}

Resultado<tarv::Client> clienteDe(Execucao& run, const Config& cfg,
                                  const RecursosDaExecucao& recursos) {
  // Comes before the credential is looked for, so an empty address is reported without the vault
  // being read.
  if (vazioOuEspacos(cfg.BaseURL))
    return falha(
        formatar("o endereço da API está vazio.\n"
                 "      Apague %s do ambiente para usar o padrão (%s),\n"
                 "      ou aponte uma instalação com `tarv auth login --api <url>`.",
                 {"TARV_API_BASE_URL", kEnderecoPadrao}));
  TRY(fonte, fonteDeToken(run, cfg, recursos));
  return tarv::New(tarv::NormalizarBase(cfg.BaseURL), std::move(fonte), cfg.Organization,
                   tarv::Duracao::zero(), recursos.http, std::string(kUserAgent));
}

Resultado<tarv::CallOption> exigirOrganizacao(const Config& cfg) {
  if (!vazioOuEspacos(cfg.Organization)) return tarv::WithOrganization(cfg.Organization);
  return falha(
      "nenhuma organização em escopo.\n"
      "      Rode `tarv orgs list` para ver as suas e `tarv orgs use <id>` para escolher.");
}

void anunciarEscrita(const Execucao& run, const Config& cfg) {
  // Silent for runs that only read and for the default profile.
  if (!run.Escreve || cfg.perfil.padrao()) return;
  // The readable name is preferred and the identifier is the fallback. The line goes to the error
  // stream, which keeps the command's output free for its result.
  const std::string& org = cfg.OrganizationName.empty() ? cfg.Organization : cfg.OrganizationName;
  *run.SaidaDeErro << "perfil " << cfg.perfil.Nome << " · organização " << inerte(org) << "\n"
                   << std::flush;
}

Resultado<ClienteComEscopo> clienteComEscopo(const Contexto& ctx, Execucao& run) {
  TRY(cfg, CarregarConfig(run.Variaveis, run.Perfil));
  TRY(cliente, clienteDe(ctx, run, cfg));
  TRY(org, exigirOrganizacao(cfg));
  // Placed after every step that can fail and before the client is handed over: a run that stops
  // for lack of an organization announces nothing, and a command cannot send its own request
  // before the line is out.
  anunciarEscrita(run, cfg);
  return ClienteComEscopo{std::move(cliente), std::move(org), cfg.Organization};
}

std::string chaveDeIdempotencia() {
  // 16 bytes at two digits each make 32 digits, so with the prefix a key has 36 characters.
  auto bytes = tarv::BytesAleatorios(16);
  if (!bytes) return "";
  std::string chave = "cli-";
  for (unsigned char b : *bytes) chave += tarv::byteEmHex(b);
  return chave;
}

tarv::Opcoes comIdempotencia(const tarv::CallOption& organizacao) {
  tarv::Opcoes opcoes{organizacao};
  // Each call makes a different key, so repeating the same write under one key means reusing the
  // returned options, not calling this again.
  if (std::string chave = chaveDeIdempotencia(); !chave.empty())
    opcoes.push_back(tarv::WithIdempotencyKey(std::move(chave)));
  return opcoes;
}

}  // namespace tarv::cli
