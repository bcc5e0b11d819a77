// What the platform keeps in memory: the API's records as the client reads them, plus the
// script of each piece of long work (operations and publications), which unfolds step by step.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "registros.h"
#include "relogio.h"

namespace plataforma {

// Who a bearer credential belongs to.
struct Identidade {
  std::string email;
  std::vector<std::string> organizacoes;
};

// From `passos` steps after the start, the work shows this state.
struct Etapa {
  double passos = 0;
  std::string status;
  std::string exibicao;
  double progresso = 0;
};

// Long work behind an operation reference: project deletion, publication.
struct OperacaoViva {
  tarv::Operation registro;
  Instante inicio;
  std::vector<Etapa> etapas;
  // The problem of the last stage when that stage is "failed".
  std::optional<tarv::Problem> erro;
  // How many stages have already had their effects applied.
  std::size_t aplicadas = 0;
};

// One narrative event of a publication: a line, or a notice that lines were skipped.
struct EventoNarrado {
  double passos = 0;
  std::optional<tarv::LogEntry> linha;
  int64_t pulados = 0;  // a "salto" when no line
  std::string dica;
};

struct LinhaDeBuild {
  double passos = 0;
  tarv::BuildLogLine linha;
};

// A state the publication reaches at `passos`.
struct MarcoDaPublicacao {
  double passos = 0;
  std::string status;
  std::string exibicao;
  std::string verificacao;
};

struct PublicacaoViva {
  tarv::Deployment registro;
  std::string org;
  std::string projeto;
  Instante inicio;
  // Steps until the publication shows up in its service's list.
  double registraApos = 0;
  std::vector<MarcoDaPublicacao> marcos;
  std::vector<EventoNarrado> narrativa;
  std::vector<LinhaDeBuild> build;
  // The end event comes at this step.
  double fimEm = 0;
  std::optional<tarv::Problem> erro;
  // The digest of the image it publishes, and the commit it was built from.
  std::string digest;
  std::string commit;
  // Whether its end (release, service state) was already applied.
  bool concluida = false;
  // Above 0: a synthetic stream of this many lines, made on the fly (benchmarks).
  int linhasSinteticas = 0;
};

struct Varredura {
  tarv::SecurityScan analise;
  std::vector<tarv::SecurityFinding> achados;
};

struct Reino {
  tarv::RealmDirectory diretorio;
  std::vector<tarv::RealmUser> pessoas;
  // Provisionings by idempotency key, with the body that made each, so that a repeated
  // creation is a replay and the key reused for another person is refused.
  struct Provisao {
    tarv::RealmUserProvisioning registro;
    std::string corpo;
  };
  std::map<std::string, Provisao> provisoes;
};

struct Dados {
  std::vector<tarv::Organization> organizacoes;
  // Projects without their environments; answers embed them from `ambientes`.
  std::vector<tarv::Project> projetos;
  std::vector<tarv::Environment> ambientes;
  std::map<std::string, tarv::ProjectSource> origens;
  std::vector<tarv::Service> servicos;
  std::vector<PublicacaoViva> publicacoes;
  std::vector<tarv::Release> releases;
  std::vector<OperacaoViva> operacoes;
  std::map<std::string, Varredura> varreduras;
  std::map<std::string, Reino> reinos;
  std::map<std::string, std::vector<tarv::RuntimeLogLine>> saidas;
  int contador = 0;

  // A fresh identifier with this prefix: "dep-0007".
  std::string novoId(const std::string& prefixo);

  tarv::Project* projeto(const std::string& org, const std::string& idOuNome);
  tarv::Environment* ambiente(const std::string& org, const std::string& id);
  tarv::Service* servico(const std::string& org, const std::string& idOuNome);
  PublicacaoViva* publicacao(const std::string& org, const std::string& id);
  tarv::Release* release(const std::string& org, const std::string& id);
  OperacaoViva* operacao(const std::string& org, const std::string& id);
  // The project that holds an environment or a service.
  const tarv::Project* projetoDoAmbiente(const tarv::Environment& a) const;
  const tarv::Environment* ambienteDoServico(const tarv::Service& s) const;
};

// Fills `d` with two organizations and their believable contents.
void semear(Dados& d, const Relogio& relogio, int linhasDoFluxoLongo);

}  // namespace plataforma
