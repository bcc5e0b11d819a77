// The configuration: which installation to talk to, a pasted credential and the organization
// in scope. One small JSON file per user, overridden for one run by four TARV_* variables.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "cli/perfil.h"
#include "cli/variaveis.h"
#include "tarv/cofres/chaveiro.h"
#include "tarv/cofres/cofre.h"
#include "tarv/contexto.h"
#include "tarv/erro.h"
#include "tarv/registros/registro.h"

namespace tarv::cli {

// The official installation's API, fixed when the executable is built.
inline constexpr std::string_view kEnderecoPadrao = TARV_API_PADRAO;

// A configuration record that came from no file and was given none.
inline const Erro ErrConfigSemArquivo = Erro::fixo("a configuração não tem arquivo");

struct Config {
  // As the user gave it; the client normalises it.
  std::string BaseURL;
  // A service or application token pasted with `tarv auth login --token`.
  OmitidoSeVazio<std::string> Token;
  OmitidoSeVazio<std::string> Organization;
  // For messages only.
  OmitidoSeVazio<std::string> OrganizationName;

  static constexpr auto campos = std::tuple{
      campo("base_url", &Config::BaseURL),
      campo("token", &Config::Token),
      campo("organization", &Config::Organization),
      campo("organization_name", &Config::OrganizationName),
  };

  // The file this record came from or goes to.
  const std::string& Caminho() const { return caminho; }
  // The pasted token without surrounding white space.
  std::string TokenColado() const;
  // Whether TARV_TOKEN gave this run a credential.
  bool TokenDoAmbiente() const { return !tokenDoAmbiente.empty(); }

  // "sessao.json" in the directory of the configuration file.
  std::string CaminhoDaSessao() const;
  // The vault of the session: encrypted with its key in `chaveiro` when there is one (the run's
  // keychain, see Execucao::chaveiro), plain otherwise. A new vault on each call.
  std::shared_ptr<tarv::Cofre> CofreDaSessao(
      std::shared_ptr<tarv::ChaveiroDoSistema> chaveiro) const;

  // Writes the file atomically (a ".novo" file renamed over it), mode 0600, directories 0700;
  // ErrConfigSemArquivo when the record does not say which file it is.
  Resultado<void> Salvar() const;
  // Removes the file; one already gone is no error.
  Resultado<void> Apagar() const;

  std::string caminho;
  // TARV_TOKEN, trimmed; never written anywhere.
  std::string tokenDoAmbiente;
  // The profile this record belongs to.
  cli::Perfil perfil;
};

// TARV_CONFIG, or "tarv/config.json" under the user's configuration directory; for a named
// profile, "config.json" in its directory.
Resultado<std::string> CaminhoDaConfig(const Variaveis& variaveis, const Perfil& perfil = {});

// The file at `caminho` as it is stored, no variable applied; a missing file is an empty record.
Resultado<Config> LerConfigGravada(const std::string& caminho);

// The configuration of `perfil` with the overrides of the run's variables applied; a missing
// file is no error, a named profile without its directory is.
Resultado<Config> CarregarConfig(const Variaveis& variaveis, const Perfil& perfil = {});
// As CarregarConfig, for the one command that creates a profile: its directory may be missing.
Resultado<Config> CarregarConfigParaCriar(const Variaveis& variaveis, const Perfil& perfil);

}  // namespace tarv::cli
