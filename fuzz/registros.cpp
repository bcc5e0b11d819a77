// Decoding an arbitrary document into each kind of record (and a list of it): only JSON
// decodes, and whatever decodes is written back, and that text decodes again and is written
// the same, indented or compact, with or without HTML escaping.
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include "cli/config.h"
#include "tarv/http/problema.h"
#include "tarv/json/leitura_impl.h"
#include "tarv/json/sintaxe.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/logs.h"
#include "tarv/registros/projetos.h"
#include "tarv/registros/seguranca.h"
#include "tarv/registros/servicos.h"
#include "tarv/registros/usuarios.h"
#include "tarv/sessao/sessao.h"

namespace {

using tarv::OpcoesDeEscrita;

template <class T>
void idaEVolta(std::string_view documento) {
  auto v = tarv::decodificarJSON<T>(documento);
  if (!v) return;
  // Only JSON decodes.
  tarv::json::ErroDeSintaxe erro;
  if (!tarv::json::validarDocumento(documento, erro)) std::abort();
  auto escrito = tarv::paraJSON(*v);
  // Nothing that decoded lacks a JSON form.
  if (!escrito) std::abort();
  for (const OpcoesDeEscrita opcoes :
       {OpcoesDeEscrita{}, OpcoesDeEscrita{.indentar = false, .escaparHTML = false}}) {
    auto texto = tarv::paraJSON(*v, opcoes);
    if (!texto) std::abort();
    auto relido = tarv::decodificarJSON<T>(*texto);
    if (!relido) std::abort();
    auto reescrito = tarv::paraJSON(*relido);
    if (!reescrito || *reescrito != *escrito) std::abort();
  }
}

template <class T>
void comoRegistroELista(std::string_view documento) {
  idaEVolta<T>(documento);
  idaEVolta<std::vector<T>>(documento);
}

template <class... T>
struct Tipos {
  static constexpr std::size_t n = sizeof...(T);
  static void decodificar(std::size_t i, std::string_view documento) {
    std::size_t k = 0;
    ((k++ == i ? comoRegistroELista<T>(documento) : void()), ...);
  }
};

using Todos = Tipos<
    // Organizations, projects, environments, source.
    tarv::Organization, tarv::ListOrganizationsResponse, tarv::Environment, tarv::Project,
    tarv::ListProjectsResponse, tarv::ProjectCreate, tarv::ProjectDeleteRequest,
    tarv::EnvironmentCreate, tarv::EnvironmentRouteEvidence, tarv::EnvironmentRoute,
    tarv::ProjectSource, tarv::ProjectSourceInput,
    // Logs.
    tarv::LogEntry, tarv::DeploymentLogPage, tarv::LogLimits, tarv::BuildLogLine,
    tarv::BuildLogPage, tarv::RuntimeLogLine, tarv::RuntimeLogPage,
    // People.
    tarv::UserAccess, tarv::RealmUser, tarv::RealmDirectory, tarv::RealmUserPage,
    tarv::RealmUserCreate, tarv::PasswordSetupRequest, tarv::RealmUserProvisioningSteps,
    tarv::RealmUserProvisioning, tarv::UserAccessInput, tarv::AccessNotification,
    // Services.
    tarv::ReleaseRef, tarv::SourceAdjustment, tarv::ScaleSpec, tarv::ScaleView,
    tarv::ServiceObservedAutoscaler, tarv::ServiceObserved, tarv::Service,
    tarv::ListServicesResponse, tarv::ServiceCreate,
    // Problems and security.
    tarv::ProblemFieldsItem, tarv::Problem, tarv::SecurityScan, tarv::SecurityFinding,
    tarv::ListServiceFindingsResponse,
    // Delivery and operations.
    tarv::DeploymentTriggeredBy, tarv::Deployment, tarv::DeploymentCreate, tarv::DeploymentListItem,
    tarv::ListDeploymentsResponse, tarv::Release, tarv::ListReleasesResponse, tarv::Operation,
    tarv::OperationRef, tarv::ProjectEnvironmentServicesItem, tarv::ProjectEnvironment,
    tarv::ProjectOverviewCapabilitiesItem, tarv::ProjectOverview,
    // Sign-in and the files on disk.
    tarv::Sessao, tarv::AutorizacaoDeDispositivo, tarv::RespostaDeDispositivo,
    tarv::RespostaDeToken, tarv::cli::Config>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, std::size_t tamanho) {
  FuzzedDataProvider fdp(dados, tamanho);
  // The record kind comes from the last byte, so a seed is a document and its kind's number.
  const auto tipo = fdp.ConsumeIntegralInRange<std::size_t>(0, Todos::n - 1);
  const std::string documento = fdp.ConsumeRemainingBytesAsString();
  Todos::decodificar(tipo, documento);
  return 0;
}
