/*
 * Builds the API client from the configuration alone. clienteComEscopo loads the configuration,
 * has clienteDe check the address and get a token source from fonteDeToken, then asks
 * exigirOrganizacao for the scope option. The first step that fails ends the chain with its own
 * error, so a caller holds a client only when address, credential and organization are all there.
 */
#include "cli/cliente.h"

#include <filesystem>

#include "cli/saida.h"
#include "cli/texto.h"
#include "tarv/fonte_de_sessao.h"

namespace tarv::cli {

namespace {

constexpr std::string_view kUserAgent = "tarv-cli";

Erro semCredencial() {
  return Erro::novo(
      formatar("nenhuma credencial configurada.\n      Rode `tarv auth login`, ou defina %s.",
               {"TARV_TOKEN"}));
}

}  // namespace

Resultado<tarv::TokenSource> fonteDeToken(const Config& cfg) {
  // A token from the environment wins over a pasted one, and either one returns before the
  // session's vault is created.
  std::string credencial = cfg.tokenDoAmbiente;
  if (credencial.empty()) credencial = cfg.TokenColado();
  if (!credencial.empty()) return tarv::StaticToken(std::move(credencial));
  auto cofre = cfg.CofreDaSessao();
  // Only proves that a session is stored; the source reads the vault again on every call.
  if (!cofre->Ler()) return falha(semCredencial());
  // The parent of a bare file name is empty: "a.json" gives "", which becomes "." so that the
  // source still receives a usable directory.
  std::filesystem::path diretorio = std::filesystem::path(cfg.CaminhoDaSessao()).parent_path();
  if (diretorio.empty()) diretorio = ".";
  return tarv::FonteDeSessao(std::move(cofre), nullptr, diretorio.string());
}

Resultado<tarv::Client> clienteDe(const Config& cfg) {
  if (vazioOuEspacos(cfg.BaseURL))
    return falha(
        formatar("o endereço da API está vazio.\n"
                 "      Apague %s do ambiente para usar o padrão (%s),\n"
                 "      ou aponte uma instalação com `tarv auth login --api <url>`.",
                 {"TARV_API_BASE_URL", kEnderecoPadrao}));
  TRY(fonte, fonteDeToken(cfg));
  return tarv::New(tarv::NormalizarBase(cfg.BaseURL), std::move(fonte), cfg.Organization,
                   tarv::Duracao::zero(), nullptr, std::string(kUserAgent));
}

Resultado<tarv::CallOption> exigirOrganizacao(const Config& cfg) {
  if (!vazioOuEspacos(cfg.Organization)) return tarv::WithOrganization(cfg.Organization);
  return falha(
      "nenhuma organização em escopo.\n"
      "      Rode `tarv orgs list` para ver as suas e `tarv orgs use <id>` para escolher.");
}

Resultado<ClienteComEscopo> clienteComEscopo() {
  TRY(cfg, CarregarConfig());
  TRY(cliente, clienteDe(cfg));
  // Checked last, so a run that lacks both credential and organization hears about the credential
  // first.
  TRY(org, exigirOrganizacao(cfg));
  return ClienteComEscopo{std::move(cliente), std::move(org), cfg.Organization};
}

tarv::Opcoes comIdempotencia(const tarv::CallOption& organizacao) {
  tarv::Opcoes opcoes{organizacao};
  // An empty key means none could be made; the write then goes out with the organization alone.
  if (std::string chave = chaveDeIdempotencia(); !chave.empty())
    opcoes.push_back(tarv::WithIdempotencyKey(std::move(chave)));
  return opcoes;
}

}  // namespace tarv::cli
