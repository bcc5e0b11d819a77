#include <gtest/gtest.h>

#include "tarv/http/problema.h"
#include "tarv/json/leitura.h"
#include "tarv/registros/entregas.h"
#include "tarv/registros/logs.h"
#include "tarv/registros/projetos.h"
#include "tarv/registros/registro.h"
#include "tarv/registros/seguranca.h"
#include "tarv/registros/servicos.h"
#include "tarv/registros/usuarios.h"

namespace tarv {
namespace {

// The final newline means that a text compared with this output must end in one too. With
// escaparHTML off, <, > and & come out as themselves.
OpcoesDeEscrita comoEmitir() {
  return {.indentar = true, .escaparHTML = false, .novaLinhaFinal = true};
}

// Decodes `entrada` as T and writes it back the way --json output does.
template <class T>
std::string reescrito(std::string_view entrada) {
  auto r = decodificarJSON<T>(entrada);
  // A failed decode becomes the returned text. The caller's comparison then fails and shows the
  // decoder's message, and *r is never read without a value.
  if (!r) return "ERRO: " + r.error().mensagem();
  return paraJSON(*r, comoEmitir()).value();
}

TEST(Problem, CompletoVoltaIgual) {
  // The raw text opens right at the brace and closes after a line break, so it already has the
  // final newline that comoEmitir asks for. It mixes three things the record must tell apart: keys
  // with null, such as email, which come back as null; keys with an empty or false value, such as
  // project_ids and retryable, which are kept; and keys left out, such as created_at and
  // granted_at, which stay out.
  const std::string completo = R"({
  "code": "USUARIO_EXISTE",
  "title": "Já existe <alguém> & outro",
  "detail": "d",
  "action": "a",
  "operation_id": "op1",
  "request_id": "r1",
  "retryable": false,
  "help": "h",
  "existing_user": {
    "id": "u1",
    "username": "ana",
    "email": null,
    "first_name": "Ana",
    "last_name": null,
    "name": null,
    "enabled": true,
    "email_verified": null,
    "password_setup_pending": false,
    "access": {
      "user_id": "u1",
      "state": "active",
      "role": null,
      "project_ids": []
    }
  },
  "fields": [
    {
      "field": "email",
      "message": "inválido"
    },
    {
      "field": "name",
      "message": ""
    }
  ]
}
)";
  // The comparison is of the whole text, so it also fixes the order of the keys, the two-space
  // indent and the unescaped <alguém> & in the title.
  EXPECT_EQ(reescrito<Problem>(completo), completo);
}

TEST(Problem, MinimoDeixaDeForaOsAusentes) {
  // Two things here must vanish: fields, because an empty list of field errors is not written, and
  // extra, a key Problem does not have, which the decoder skips with its nested content instead of
  // failing.
  auto p = decodificarJSON<Problem>(R"({"code":"C","title":"T","fields":[],"extra":{"a":[1]}})");
  ASSERT_TRUE(p.has_value());
  // Missing keys leave the optionals empty. For Retryable that keeps "not stated" apart from
  // false, which the test above expects back as false.
  EXPECT_FALSE(p->Detail.has_value());
  EXPECT_FALSE(p->Retryable.has_value());
  EXPECT_EQ(paraJSON(*p, {.indentar = false}).value(), R"({"code":"C","title":"T"})");
}

// The compact twin of reescrito. Each instance has the plain signature
// std::string(std::string_view), which lets the table in CompletosVoltamIguais hold it as a
// function pointer; changing the parameter or return type breaks that table.
template <class T>
std::string idaEVoltaCompacta(std::string_view entrada) {
  auto r = decodificarJSON<T>(entrada);
  if (!r) return "ERRO: " + r.error().mensagem();
  return paraJSON(*r, {.indentar = false, .escaparHTML = false}).value();
}

// For records filled in by the test itself, as request bodies are, where there is no text to
// decode. It uses the same options as idaEVoltaCompacta, so both give text that can be compared
// with the same kind of literal.
template <class T>
std::string compacto(const T& v) {
  return paraJSON(v, {.indentar = false, .escaparHTML = false}).value();
}

// Every record with every field present, in key order, in the form the writer gives back: the
// decoder must keep each field and the writer must put each one back in its place.
TEST(Registros, CompletosVoltamIguais) {
  // One row per record type. A type cannot be stored in a row, so idaEVolta points at the instance
  // of idaEVoltaCompacta made for it, and a single loop can run them all. The views point at
  // string literals, which live for the whole program, so nothing is copied.
  struct Caso {
    std::string_view nome;
    std::string (*idaEVolta)(std::string_view);
    std::string_view json;
  };
  const Caso casos[] = {
      {"Problem", idaEVoltaCompacta<Problem>,
       R"({"code":"code-v","title":"Problem <&> é","detail":"detail-v","action":"action-v","operation_id":"operation_id-v","request_id":"request_id-v","retryable":true,"help":"help-v","existing_user":{"id":"id-v","username":"username-v","email":"email-v","first_name":"first_name-v","last_name":"last_name-v","name":"name-v","enabled":true,"email_verified":true,"password_setup_pending":true,"created_at":"created_at-v","access":{"user_id":"user_id-v","state":"state-v","role":"role-v","project_ids":["a","b"],"granted_at":"granted_at-v","granted_by":"granted_by-v","notification":{"x":[1e2,{}],"y":"\/"}}},"fields":[{"field":"field-v","message":"message-v"}]})"},
      {"ProblemFieldsItem", idaEVoltaCompacta<ProblemFieldsItem>,
       R"({"field":"field-v","message":"message-v"})"},
      {"Organization", idaEVoltaCompacta<Organization>,
       R"({"id":"id-v","name":"name-v","slug":"slug-v","status":"status-v","plan":"plan-v","role":"role-v","created_at":"created_at-v"})"},
      {"ListOrganizationsResponse", idaEVoltaCompacta<ListOrganizationsResponse>,
       R"({"items":[{"id":"id-v","name":"name-v","slug":"slug-v","status":"status-v","plan":"plan-v","role":"role-v","created_at":"created_at-v"}]})"},
      {"Project", idaEVoltaCompacta<Project>,
       R"({"id":"id-v","organization_id":"organization_id-v","name":"name-v","display_name":"display_name-v","description":"description-v","environment_count":-42,"created_at":"created_at-v","lifecycle_state":"lifecycle_state-v","deletion_operation_id":"deletion_operation_id-v","environments":[{"id":"id-v","project_id":"project_id-v","name":"name-v","kind":"kind-v","region":"region-v","status":"status-v","display_status":"display_status-v","service_count":-42,"created_at":"created_at-v"}]})"},
      {"ListProjectsResponse", idaEVoltaCompacta<ListProjectsResponse>,
       R"({"items":[{"id":"id-v","organization_id":"organization_id-v","name":"name-v","display_name":"display_name-v","description":"description-v","environment_count":-42,"created_at":"created_at-v","lifecycle_state":"lifecycle_state-v","deletion_operation_id":"deletion_operation_id-v","environments":[{"id":"id-v","project_id":"project_id-v","name":"name-v","kind":"kind-v","region":"region-v","status":"status-v","display_status":"display_status-v","service_count":-42,"created_at":"created_at-v"}]}]})"},
      {"ProjectCreate", idaEVoltaCompacta<ProjectCreate>,
       R"({"name":"name-v","display_name":"display_name-v","description":"description-v","create_default_environments":true,"region":"region-v","application_zone_id":"application_zone_id-v","hostname_label":"hostname_label-v","organization_id":"organization_id-v"})"},
      {"ProjectDeleteRequest", idaEVoltaCompacta<ProjectDeleteRequest>, R"({"reason":"reason-v"})"},
      {"Environment", idaEVoltaCompacta<Environment>,
       R"({"id":"id-v","project_id":"project_id-v","name":"name-v","kind":"kind-v","region":"region-v","status":"status-v","display_status":"display_status-v","service_count":-42,"created_at":"created_at-v"})"},
      {"EnvironmentCreate", idaEVoltaCompacta<EnvironmentCreate>,
       R"({"name":"name-v","kind":"kind-v","region":"region-v","organization_id":"organization_id-v"})"},
      {"EnvironmentRoute", idaEVoltaCompacta<EnvironmentRoute>,
       R"({"environment_id":"environment_id-v","hostname":"hostname-v","url":"url-v","state":"state-v","display_state":"display_state-v","evidence":{"verification_level":"verification_level-v","exposed_services":9007199254740993,"healthy_services":9007199254740993,"observed_at":"observed_at-v"}})"},
      {"EnvironmentRouteEvidence", idaEVoltaCompacta<EnvironmentRouteEvidence>,
       R"({"verification_level":"verification_level-v","exposed_services":9007199254740993,"healthy_services":9007199254740993,"observed_at":"observed_at-v"})"},
      {"ProjectSource", idaEVoltaCompacta<ProjectSource>,
       R"({"configured":true,"kind":"kind-v","provider":"provider-v","account":"account-v","repository":"repository-v","ref":"ref-v","state":"state-v","authenticated":true,"auth_method":"auth_method-v","oauth_providers":["a","b"]})"},
      {"ProjectSourceInput", idaEVoltaCompacta<ProjectSourceInput>,
       R"({"kind":"kind-v","provider":"provider-v","account":"account-v","repository":"repository-v","ref":"ref-v","authorization_id":"authorization_id-v","credential":"credential-v"})"},
      {"Service", idaEVoltaCompacta<Service>,
       R"({"id":"id-v","environment_id":"environment_id-v","name":"name-v","type":"type-v","status":"status-v","display_status":"display_status-v","url":"url-v","current_release":{"id":"id-v","revision":9007199254740993,"artifact_digest":"artifact_digest-v","activated_at":"activated_at-v"},"pending_revision":"pending_revision-v","source_path":"source_path-v","source":{"x":[1e2,{}],"y":"\/"},"scale":{"size":"size-v","mode":"mode-v","min_instances":9007199254740993,"max_instances":9007199254740993,"cpu_target_percent":9007199254740993,"memory_target_percent":9007199254740993,"max_allowed_instances":9007199254740993},"port":9007199254740993,"command":"command-v","hostname":"hostname-v","observed":{"replicas_desired":9007199254740993,"replicas_ready":9007199254740993,"restarts":9007199254740993,"cpu_used_millicores":9007199254740993,"memory_bytes_used":9007199254740993,"autoscaler":{"state":"state-v","display_state":"display_state-v"},"observed_at":"observed_at-v"},"unpublished_changes":true,"desired_generation":9007199254740993,"active_generation":9007199254740993,"verification_level":"verification_level-v","created_at":"created_at-v"})"},
      {"ListServicesResponse", idaEVoltaCompacta<ListServicesResponse>,
       R"({"items":[{"id":"id-v","environment_id":"environment_id-v","name":"name-v","type":"type-v","status":"status-v","display_status":"display_status-v","url":"url-v","current_release":{"id":"id-v","revision":9007199254740993,"artifact_digest":"artifact_digest-v","activated_at":"activated_at-v"},"pending_revision":"pending_revision-v","source_path":"source_path-v","source":{"x":[1e2,{}],"y":"\/"},"scale":{"size":"size-v","mode":"mode-v","min_instances":9007199254740993,"max_instances":9007199254740993,"cpu_target_percent":9007199254740993,"memory_target_percent":9007199254740993,"max_allowed_instances":9007199254740993},"port":9007199254740993,"command":"command-v","hostname":"hostname-v","observed":{"replicas_desired":9007199254740993,"replicas_ready":9007199254740993,"restarts":9007199254740993,"cpu_used_millicores":9007199254740993,"memory_bytes_used":9007199254740993,"autoscaler":{"state":"state-v","display_state":"display_state-v"},"observed_at":"observed_at-v"},"unpublished_changes":true,"desired_generation":9007199254740993,"active_generation":9007199254740993,"verification_level":"verification_level-v","created_at":"created_at-v"}]})"},
      {"ServiceCreate", idaEVoltaCompacta<ServiceCreate>,
       R"({"environment_id":"environment_id-v","name":"name-v","type":"type-v","source_path":"source_path-v","source":{"branch":"branch-v","subdirectory":"subdirectory-v","type":"type-v"},"port":9007199254740993,"command":"command-v","schedule":"schedule-v","env":{"A":"1","B":"2"},"secret_refs":["a","b"],"scale":{"size":"size-v","mode":"mode-v","min_instances":9007199254740993,"max_instances":9007199254740993,"cpu_target_percent":9007199254740993,"memory_target_percent":9007199254740993},"organization_id":"organization_id-v"})"},
      {"ScaleSpec", idaEVoltaCompacta<ScaleSpec>,
       R"({"size":"size-v","mode":"mode-v","min_instances":9007199254740993,"max_instances":9007199254740993,"cpu_target_percent":9007199254740993,"memory_target_percent":9007199254740993})"},
      {"ScaleView", idaEVoltaCompacta<ScaleView>,
       R"({"size":"size-v","mode":"mode-v","min_instances":9007199254740993,"max_instances":9007199254740993,"cpu_target_percent":9007199254740993,"memory_target_percent":9007199254740993,"max_allowed_instances":9007199254740993})"},
      {"ServiceObserved", idaEVoltaCompacta<ServiceObserved>,
       R"({"replicas_desired":9007199254740993,"replicas_ready":9007199254740993,"restarts":9007199254740993,"cpu_used_millicores":9007199254740993,"memory_bytes_used":9007199254740993,"autoscaler":{"state":"state-v","display_state":"display_state-v"},"observed_at":"observed_at-v"})"},
      {"ServiceObservedAutoscaler", idaEVoltaCompacta<ServiceObservedAutoscaler>,
       R"({"state":"state-v","display_state":"display_state-v"})"},
      {"ReleaseRef", idaEVoltaCompacta<ReleaseRef>,
       R"({"id":"id-v","revision":9007199254740993,"artifact_digest":"artifact_digest-v","activated_at":"activated_at-v"})"},
      {"SourceAdjustment", idaEVoltaCompacta<SourceAdjustment>,
       R"({"branch":"branch-v","subdirectory":"subdirectory-v","type":"type-v"})"},
      {"Deployment", idaEVoltaCompacta<Deployment>,
       R"({"id":"id-v","service_id":"service_id-v","status":"status-v","display_status":"display_status-v","revision_id":"revision_id-v","artifact_id":"artifact_id-v","release_id":"release_id-v","operation_id":"operation_id-v","target_generation":9007199254740993,"triggered_by":{"actor":"actor-v","source":"source-v"},"verification_level":"verification_level-v","reason":"reason-v","error":{"code":"code-v","title":"Problem <&> é","detail":"detail-v","action":"action-v","operation_id":"operation_id-v","request_id":"request_id-v","retryable":true,"help":"help-v","existing_user":{"id":"id-v","username":"username-v","email":"email-v","first_name":"first_name-v","last_name":"last_name-v","name":"name-v","enabled":true,"email_verified":true,"password_setup_pending":true,"created_at":"created_at-v","access":{"user_id":"user_id-v","state":"state-v","role":"role-v","project_ids":["a","b"],"granted_at":"granted_at-v","granted_by":"granted_by-v","notification":{"x":[1e2,{}],"y":"\/"}}},"fields":[{"field":"field-v","message":"message-v"}]},"created_at":"created_at-v","finished_at":"finished_at-v"})"},
      {"DeploymentTriggeredBy", idaEVoltaCompacta<DeploymentTriggeredBy>,
       R"({"actor":"actor-v","source":"source-v"})"},
      {"DeploymentCreate", idaEVoltaCompacta<DeploymentCreate>,
       R"({"source":{"branch":"branch-v","subdirectory":"subdirectory-v","type":"type-v"},"artifact_id":"artifact_id-v","reason":"reason-v"})"},
      {"DeploymentListItem", idaEVoltaCompacta<DeploymentListItem>,
       R"({"id":"id-v","status":"status-v","display_status":"display_status-v","project_id":"project_id-v","project_name":"project_name-v","service_id":"service_id-v","service_name":"service_name-v","environment":"environment-v","environment_kind":"environment_kind-v","revision":9007199254740993,"commit":"commit-v","commit_ref":"commit_ref-v","repository":"repository-v","triggered_by":{"a":[1.50,"\u00e9"],"b":null},"created_at":"created_at-v","finished_at":"finished_at-v","duration_seconds":1.5,"release_id":"release_id-v","rollback_eligible":true,"rollback_ineligible_reason":"rollback_ineligible_reason-v","error":{"x":[1e2,{}],"y":"\/"}})"},
      {"ListDeploymentsResponse", idaEVoltaCompacta<ListDeploymentsResponse>, R"({"items":[{"id":"id-v","service_id":"service_id-v","status":"status-v","display_status":"display_status-v","revision_id":"revision_id-v","artifact_id":"artifact_id-v","release_id":"release_id-v","operation_id":"operation_id-v","target_generation":9007199254740993,"triggered_by":{"actor":"actor-v","source":"source-v"},"verification_level":"verification_level-v","reason":"reason-v","error":{"code":"code-v","title":"Problem <&> é","detail":"detail-v","action":"action-v","operation_id":"operation_id-v","request_id":"request_id-v","retryable":true,"help":"help-v","existing_user":{"id":"id-v","username":"username-v","email":"email-v","first_name":"first_name-v","last_name":"last_name-v","name":"name-v","enabled":true,"email_verified":true,"password_setup_pending":true,"created_at":"created_at-v","access":{"user_id":"user_id-v","state":"state-v","role":"role-v","project_ids":["a","b"],"granted_at":"granted_at-v","granted_by":"granted_by-v","notification":{"x":[1e2,{}],"y":"\/"}}},"fields":[{"field":"field-v","message":"message-v"}]},"created_at":"created_at-v","finished_at":"finished_at-v"}],"next_cursor":"next_cursor-v"})"},
      {"Release", idaEVoltaCompacta<Release>,
       R"({"id":"id-v","service_id":"service_id-v","revision":9007199254740993,"status":"status-v","artifact_id":"artifact_id-v","artifact_digest":"artifact_digest-v","deployment_id":"deployment_id-v","revision_ref":"revision_ref-v","generation":9007199254740993,"activated_at":"activated_at-v","deactivated_at":"deactivated_at-v","rollback_eligible":true,"rollback_ineligible_reason":"rollback_ineligible_reason-v","reason":"reason-v"})"},
      {"ListReleasesResponse", idaEVoltaCompacta<ListReleasesResponse>,
       R"({"items":[{"id":"id-v","service_id":"service_id-v","revision":9007199254740993,"status":"status-v","artifact_id":"artifact_id-v","artifact_digest":"artifact_digest-v","deployment_id":"deployment_id-v","revision_ref":"revision_ref-v","generation":9007199254740993,"activated_at":"activated_at-v","deactivated_at":"deactivated_at-v","rollback_eligible":true,"rollback_ineligible_reason":"rollback_ineligible_reason-v","reason":"reason-v"}]})"},
      {"Operation", idaEVoltaCompacta<Operation>,
       R"({"id":"id-v","kind":"kind-v","status":"status-v","display_status":"display_status-v","progress":1.5,"organization_id":"organization_id-v","resource_type":"resource_type-v","resource_id":"resource_id-v","attempt":9007199254740993,"max_attempts":9007199254740993,"error":{"code":"code-v","title":"Problem <&> é","detail":"detail-v","action":"action-v","operation_id":"operation_id-v","request_id":"request_id-v","retryable":true,"help":"help-v","existing_user":{"id":"id-v","username":"username-v","email":"email-v","first_name":"first_name-v","last_name":"last_name-v","name":"name-v","enabled":true,"email_verified":true,"password_setup_pending":true,"created_at":"created_at-v","access":{"user_id":"user_id-v","state":"state-v","role":"role-v","project_ids":["a","b"],"granted_at":"granted_at-v","granted_by":"granted_by-v","notification":{"x":[1e2,{}],"y":"\/"}}},"fields":[{"field":"field-v","message":"message-v"}]},"created_at":"created_at-v","started_at":"started_at-v","finished_at":"finished_at-v"})"},
      {"OperationRef", idaEVoltaCompacta<OperationRef>,
       R"({"operation_id":"operation_id-v","status":"status-v","resource_id":"resource_id-v"})"},
      {"ProjectOverview", idaEVoltaCompacta<ProjectOverview>,
       R"({"project":{"id":"id-v","organization_id":"organization_id-v","name":"name-v","display_name":"display_name-v","description":"description-v","environment_count":-42,"created_at":"created_at-v","lifecycle_state":"lifecycle_state-v","deletion_operation_id":"deletion_operation_id-v","environments":[{"id":"id-v","project_id":"project_id-v","name":"name-v","kind":"kind-v","region":"region-v","status":"status-v","display_status":"display_status-v","service_count":-42,"created_at":"created_at-v"}]},"state":"state-v","display_state":"display_state-v","production":{"x":[1e2,{}],"y":"\/"},"environments":[{"id":"id-v","name":"name-v","kind":"kind-v","region":"region-v","state":"state-v","display_state":"display_state-v","hostname":"hostname-v","url":"url-v","evidence_level":"evidence_level-v","services":[{"id":"id-v","name":"name-v","type":"type-v","status":"status-v","display_status":"display_status-v","hostname":"hostname-v","desired_generation":9007199254740993,"active_generation":9007199254740993,"current_revision":9007199254740993,"artifact_digest":"artifact_digest-v","commit":"commit-v","unpublished_changes":true}],"active_deployment":{"x":[1e2,{}],"y":"\/"},"last_deployment":{"x":[1e2,{}],"y":"\/"}}],"recent_deployments":[{"id":"id-v","status":"status-v","display_status":"display_status-v","project_id":"project_id-v","project_name":"project_name-v","service_id":"service_id-v","service_name":"service_name-v","environment":"environment-v","environment_kind":"environment_kind-v","revision":9007199254740993,"commit":"commit-v","commit_ref":"commit_ref-v","repository":"repository-v","triggered_by":{"a":[1.50,"\u00e9"],"b":null},"created_at":"created_at-v","finished_at":"finished_at-v","duration_seconds":1.5,"release_id":"release_id-v","rollback_eligible":true,"rollback_ineligible_reason":"rollback_ineligible_reason-v","error":{"x":[1e2,{}],"y":"\/"}}],"capabilities":[{"key":"key-v","label":"label-v","available":true}]})"},
      {"ProjectEnvironment", idaEVoltaCompacta<ProjectEnvironment>,
       R"({"id":"id-v","name":"name-v","kind":"kind-v","region":"region-v","state":"state-v","display_state":"display_state-v","hostname":"hostname-v","url":"url-v","evidence_level":"evidence_level-v","services":[{"id":"id-v","name":"name-v","type":"type-v","status":"status-v","display_status":"display_status-v","hostname":"hostname-v","desired_generation":9007199254740993,"active_generation":9007199254740993,"current_revision":9007199254740993,"artifact_digest":"artifact_digest-v","commit":"commit-v","unpublished_changes":true}],"active_deployment":{"x":[1e2,{}],"y":"\/"},"last_deployment":{"x":[1e2,{}],"y":"\/"}})"},
      {"ProjectEnvironmentServicesItem", idaEVoltaCompacta<ProjectEnvironmentServicesItem>,
       R"({"id":"id-v","name":"name-v","type":"type-v","status":"status-v","display_status":"display_status-v","hostname":"hostname-v","desired_generation":9007199254740993,"active_generation":9007199254740993,"current_revision":9007199254740993,"artifact_digest":"artifact_digest-v","commit":"commit-v","unpublished_changes":true})"},
      {"ProjectOverviewCapabilitiesItem", idaEVoltaCompacta<ProjectOverviewCapabilitiesItem>,
       R"({"key":"key-v","label":"label-v","available":true})"},
      {"LogEntry", idaEVoltaCompacta<LogEntry>,
       R"({"at":"at-v","level":"level-v","message":"message-v","source":"source-v","state":"state-v","instance":"instance-v"})"},
      {"DeploymentLogPage", idaEVoltaCompacta<DeploymentLogPage>,
       R"({"items":[{"at":"at-v","level":"level-v","message":"message-v","source":"source-v","state":"state-v","instance":"instance-v"}],"next_cursor":"next_cursor-v"})"},
      {"BuildLogLine", idaEVoltaCompacta<BuildLogLine>,
       R"({"sequence":9007199254740993,"at":"at-v","stage":"stage-v","stream":"stream-v","message":"message-v","truncated":true})"},
      {"BuildLogPage", idaEVoltaCompacta<BuildLogPage>,
       R"({"items":[{"sequence":9007199254740993,"at":"at-v","stage":"stage-v","stream":"stream-v","message":"message-v","truncated":true}],"next_cursor":"next_cursor-v","limits":{"line_limit_bytes":9007199254740993,"line_limit_reached":true,"stream_limit_lines":9007199254740993,"stream_limit_reached":true,"notice":"notice-v"}})"},
      {"RuntimeLogLine", idaEVoltaCompacta<RuntimeLogLine>,
       R"({"at":"at-v","service_id":"service_id-v","service":"service-v","environment":"environment-v","replica":"replica-v","level":"level-v","stream":"stream-v","message":"message-v","truncated":true})"},
      {"RuntimeLogPage", idaEVoltaCompacta<RuntimeLogPage>,
       R"({"items":[{"at":"at-v","service_id":"service_id-v","service":"service-v","environment":"environment-v","replica":"replica-v","level":"level-v","stream":"stream-v","message":"message-v","truncated":true}],"next_cursor":"next_cursor-v","limits":{"line_limit_bytes":9007199254740993,"line_limit_reached":true,"stream_limit_lines":9007199254740993,"stream_limit_reached":true,"notice":"notice-v"}})"},
      {"LogLimits", idaEVoltaCompacta<LogLimits>,
       R"({"line_limit_bytes":9007199254740993,"line_limit_reached":true,"stream_limit_lines":9007199254740993,"stream_limit_reached":true,"notice":"notice-v"})"},
      {"SecurityScan", idaEVoltaCompacta<SecurityScan>,
       R"({"scanned":true,"artifact_digest":"artifact_digest-v","artifact_repository":"artifact_repository-v","status":"status-v","scanned_at":"scanned_at-v","started_at":"started_at-v","requested_by":"requested_by-v","scanner":"scanner-v","scanner_version":"scanner_version-v","vulnerability_db_version":"vulnerability_db_version-v","critical_count":-42,"high_count":-42,"medium_count":-42,"low_count":-42,"unknown_count":-42,"fixable_count":-42,"findings_total":9007199254740993,"policy":"policy-v","policy_version":9007199254740993,"decision":"decision-v","decision_reason":"decision_reason-v","failure_reason":"failure_reason-v","scan_id":"scan_id-v"})"},
      {"SecurityFinding", idaEVoltaCompacta<SecurityFinding>,
       R"({"id":"id-v","vulnerability_id":"vulnerability_id-v","severity":"severity-v","package_name":"package_name-v","installed_version":"installed_version-v","fixed_version":"fixed_version-v","fix_state":"fix_state-v","target":"target-v","title":"SecurityFinding <&> é","primary_url":"primary_url-v"})"},
      {"ListServiceFindingsResponse", idaEVoltaCompacta<ListServiceFindingsResponse>,
       R"({"items":[{"id":"id-v","vulnerability_id":"vulnerability_id-v","severity":"severity-v","package_name":"package_name-v","installed_version":"installed_version-v","fixed_version":"fixed_version-v","fix_state":"fix_state-v","target":"target-v","title":"SecurityFinding <&> é","primary_url":"primary_url-v"}],"next_cursor":"next_cursor-v","scan_id":"scan_id-v"})"},
      {"RealmUser", idaEVoltaCompacta<RealmUser>,
       R"({"id":"id-v","username":"username-v","email":"email-v","first_name":"first_name-v","last_name":"last_name-v","name":"name-v","enabled":true,"email_verified":true,"password_setup_pending":true,"created_at":"created_at-v","access":{"user_id":"user_id-v","state":"state-v","role":"role-v","project_ids":["a","b"],"granted_at":"granted_at-v","granted_by":"granted_by-v","notification":{"x":[1e2,{}],"y":"\/"}}})"},
      {"RealmUserPage", idaEVoltaCompacta<RealmUserPage>,
       R"({"directory":{"realm":"realm-v","issuer":"issuer-v","available":true,"reason":"reason-v","message":"message-v","missing_permissions":["a","b"],"can_create_users":true},"items":[{"id":"id-v","username":"username-v","email":"email-v","first_name":"first_name-v","last_name":"last_name-v","name":"name-v","enabled":true,"email_verified":true,"password_setup_pending":true,"created_at":"created_at-v","access":{"user_id":"user_id-v","state":"state-v","role":"role-v","project_ids":["a","b"],"granted_at":"granted_at-v","granted_by":"granted_by-v","notification":{"x":[1e2,{}],"y":"\/"}}}],"first":9007199254740993,"max":9007199254740993,"has_more":true})"},
      {"RealmDirectory", idaEVoltaCompacta<RealmDirectory>,
       R"({"realm":"realm-v","issuer":"issuer-v","available":true,"reason":"reason-v","message":"message-v","missing_permissions":["a","b"],"can_create_users":true})"},
      {"RealmUserCreate", idaEVoltaCompacta<RealmUserCreate>,
       R"({"email":"email-v","first_name":"first_name-v","last_name":"last_name-v","username":"username-v","role":"role-v","project_ids":["a","b"]})"},
      {"RealmUserProvisioning", idaEVoltaCompacta<RealmUserProvisioning>,
       R"({"id":"id-v","state":"state-v","user_id":"user_id-v","replayed":true,"error":"error-v","steps":{"identity_created":true,"membership_created":true,"tarv_email":{"x":[1e2,{}],"y":"\/"},"password_setup_email":{"state":"state-v","error":"error-v","requested_at":"requested_at-v"}},"user":{"x":[1e2,{}],"y":"\/"}})"},
      {"RealmUserProvisioningSteps", idaEVoltaCompacta<RealmUserProvisioningSteps>,
       R"({"identity_created":true,"membership_created":true,"tarv_email":{"x":[1e2,{}],"y":"\/"},"password_setup_email":{"state":"state-v","error":"error-v","requested_at":"requested_at-v"}})"},
      {"PasswordSetupRequest", idaEVoltaCompacta<PasswordSetupRequest>,
       R"({"state":"state-v","error":"error-v","requested_at":"requested_at-v"})"},
      {"UserAccess", idaEVoltaCompacta<UserAccess>,
       R"({"user_id":"user_id-v","state":"state-v","role":"role-v","project_ids":["a","b"],"granted_at":"granted_at-v","granted_by":"granted_by-v","notification":{"x":[1e2,{}],"y":"\/"}})"},
      {"UserAccessInput", idaEVoltaCompacta<UserAccessInput>,
       R"({"role":"role-v","project_ids":["a","b"]})"},
      {"AccessNotification", idaEVoltaCompacta<AccessNotification>,
       R"({"kind":"kind-v","state":"state-v","attempts":9007199254740993,"error":"error-v","sent_at":"sent_at-v"})"},
  };
  // A record nested in others is spelled out again inside each of them, so a new field of
  // Environment belongs in the rows of Environment, Project, ListProjectsResponse and
  // ProjectOverview, at its place in the writer's order. EXPECT_EQ lets the loop go on after a
  // mismatch, and c.nome tells which row failed.
  for (const auto& c : casos) EXPECT_EQ(c.idaEVolta(c.json), c.json) << c.nome;
}

// The items key is written in each case here, so a reader of the output can count on finding it.
// Missing and null fall together into null: the output no longer says which of the two came in.
TEST(Registros, ListasAusentesSaemNullEVaziasSaemVazias) {
  EXPECT_EQ(reescrito<ListOrganizationsResponse>("{}"), "{\n  \"items\": null\n}\n");
  EXPECT_EQ(reescrito<ListOrganizationsResponse>(R"({"items":null})"), "{\n  \"items\": null\n}\n");
  // An empty list stays on one line as [] even with indentation on.
  EXPECT_EQ(reescrito<ListOrganizationsResponse>(R"({"items":[]})"), "{\n  \"items\": []\n}\n");
  // A list of records at the top: null when missing, [] when it came empty.
  EXPECT_EQ(compacto(ListaOuNulo<Project>{}), "null");
  // Here the list is itself the whole document, with no record around it. Decoding [] marks it as
  // present, so it no longer writes the null of the default-built list in the line above.
  EXPECT_EQ(idaEVoltaCompacta<ListaOuNulo<Project>>("[]"), "[]");
}

TEST(Registros, ProjetoSemOpcionaisNemAmbientes) {
  // Two kinds of field show here. Plain ones that did not come are written anyway:
  // organization_id, name and created_at as empty texts, environment_count as 0. Optional ones are
  // dropped, whether null like display_name or missing like description. environments came as []
  // and is dropped too, unlike the items of a list response.
  EXPECT_EQ(idaEVoltaCompacta<Project>(
                R"({"id":"p","display_name":null,"environments":[],"lifecycle_state":"active"})"),
            R"({"id":"p","organization_id":"","name":"","environment_count":0,"created_at":"",)"
            R"("lifecycle_state":"active"})");
}

TEST(Registros, CorposComSoOQueFoiPosto) {
  // Only the name was set, so the seven other keys that ProjectCreate has in the table above are
  // left out, neither null nor empty. An unset create_default_environments is therefore not sent
  // as false.
  EXPECT_EQ(compacto(ProjectCreate{.Name = "api"}), R"({"name":"api"})");
  // repository is written even when nobody set it, as an empty text, while the other keys of this
  // body stay out until they have a value.
  EXPECT_EQ(compacto(ProjectSourceInput{}), R"({"repository":""})");
  EXPECT_EQ(compacto(DeploymentCreate{.ArtifactID = "art_1"}), R"({"artifact_id":"art_1"})");
  // The input form leaves out project_ids when it was not given. UserAccess, the form that is
  // read, writes it as null instead, as UsuarioSemEmailSaiNull shows.
  EXPECT_EQ(compacto(UserAccessInput{.Role = "viewer"}), R"({"role":"viewer"})");
  EXPECT_EQ(compacto(ProjectDeleteRequest{}), "{}");
  // One body changed between two writes. env and secret_refs, an object and a list in the table
  // above, are left out when not filled, just like the unset port or command.
  ServiceCreate s{.EnvironmentID = "env", .Name = "web"};
  s.Type = "worker";
  EXPECT_EQ(compacto(s), R"({"environment_id":"env","name":"web","type":"worker"})");
  // reset takes the value away, and the key goes with it; nothing of the first write is
  // remembered. source_path then follows name directly, since a key left out leaves no gap or
  // stray comma.
  s.Type.reset();
  s.SourcePath = "apps/web";
  EXPECT_EQ(compacto(s), R"({"environment_id":"env","name":"web","source_path":"apps/web"})");
}

// production has three states that the record keeps apart: an object, null and missing. The table
// covers the object; this test covers the other two.
TEST(Registros, VisaoGeralComProducaoNulaOuAusente) {
  auto com = decodificarJSON<ProjectOverview>(R"({"production":null})");
  ASSERT_TRUE(com.has_value());
  // From an input with one key comes a full skeleton. project is written although it was missing,
  // with its plain fields empty and its environments left out; the outer environments,
  // recent_deployments and capabilities come out as null. The same key name thus follows two
  // rules, one in Project and one in ProjectOverview.
  EXPECT_EQ(compacto(*com),
            R"({"project":{"id":"","organization_id":"","name":"","environment_count":0,)"
            R"("created_at":"","lifecycle_state":""},"state":"","display_state":"",)"
            R"("production":null,"environments":null,"recent_deployments":null,)"
            R"("capabilities":null})");
  auto sem = decodificarJSON<ProjectOverview>("{}");
  ASSERT_TRUE(sem.has_value());
  // The search is for the bare word, without quotes. It works because nothing else in the empty
  // record contains production, neither a key nor a value.
  EXPECT_EQ(compacto(*sem).find("production"), std::string::npos);
}

TEST(Registros, FonteDoServicoNulaSomeEObjetoVoltaIntacto) {
  // Here null counts as no value, unlike production above: the optional ends up empty and the key
  // is not written back.
  auto nula = decodificarJSON<Service>(R"({"id":"s","source":null})");
  ASSERT_TRUE(nula.has_value());
  EXPECT_FALSE(nula->Source.has_value());
  // The searched text is source followed by a quote, so it matches the key source but not
  // source_path.
  EXPECT_EQ(compacto(*nula).find("source\""), std::string::npos);

  auto obj = decodificarJSON<Service>(
      R"({"id":"s","source":{"repo" : "a\u0062c", "depth":1.0E0, "tags":[ ]}})");
  ASSERT_TRUE(obj.has_value());
  ASSERT_TRUE(obj->Source.has_value());
  // texto gives back the object exactly as it stood in the input, inner spaces included, from its
  // opening to its closing brace.
  EXPECT_EQ(obj->Source->texto(), R"({"repo" : "a\u0062c", "depth":1.0E0, "tags":[ ]})");
  std::string saida = paraJSON(*obj, {.indentar = true, .escaparHTML = false}).value();
  EXPECT_NE(saida.find("  \"source\": {\n"
                       "    \"repo\": \"a\\u0062c\",\n"
                       "    \"depth\": 1.0E0,\n"
                       "    \"tags\": []\n"
                       "  },\n"),
            std::string::npos)
      << saida;
}

TEST(Registros, MotivoDeRollbackAnulavelNaReleaseOmitidoNoItem) {
  // Both checks start from {}, so the field is missing in each. Release tells its reader that
  // there is no reason by writing null; DeploymentListItem says nothing.
  EXPECT_NE(
      compacto(decodificarJSON<Release>("{}").value()).find(R"("rollback_ineligible_reason":null)"),
      std::string::npos);
  // The word rollback covers two keys at once, rollback_eligible and rollback_ineligible_reason,
  // so this also checks that the list item does not write an unknown eligibility as false.
  EXPECT_EQ(compacto(decodificarJSON<DeploymentListItem>("{}").value()).find("rollback"),
            std::string::npos);
}

TEST(Registros, ErroDaOperacaoSemDetalhe) {
  // The nested error is decoded as a full Problem, with the same rules as at the top level: code
  // and title came, detail did not and stays empty.
  auto op = decodificarJSON<Operation>(
      R"({"id":"op","status":"failed","error":{"code":"C","title":"T","retryable":true}})");
  ASSERT_TRUE(op.has_value());
  ASSERT_TRUE(op->Error.has_value());
  EXPECT_FALSE(op->Error->Detail.has_value());
  // Compared with an optional that holds true. Testing the optional itself would only tell that a
  // value is present, so a false would pass as well.
  EXPECT_EQ(op->Error->Retryable, std::optional<bool>(true));
}

TEST(Registros, CursoresAnulavelEOpcional) {
  // next_cursor has two forms. A log page writes null when no cursor came; a findings page leaves
  // the key out, along with scan_id. limits was missing too, yet it is written with zeros and
  // false, and notice as null. A line_limit_bytes of 0 here comes from a missing limits, not from
  // a limit of zero.
  EXPECT_EQ(idaEVoltaCompacta<BuildLogPage>(R"({"items":[]})"),
            R"({"items":[],"next_cursor":null,"limits":{"line_limit_bytes":0,)"
            R"("line_limit_reached":false,"stream_limit_lines":0,"stream_limit_reached":false,)"
            R"("notice":null}})");
  EXPECT_EQ(idaEVoltaCompacta<ListServiceFindingsResponse>(R"({"items":[]})"), R"({"items":[]})");
}

TEST(Registros, UsuarioSemEmailSaiNull) {
  // Only id and username came. The other keys of the user come out as null, except created_at,
  // which is left out, and access, a nested record that is written with empty texts. Inside it the
  // pattern repeats: role and project_ids are null, while granted_at, granted_by and notification
  // are left out. enabled comes out as null rather than false, so an account of unknown state is
  // not shown as disabled.
  EXPECT_EQ(idaEVoltaCompacta<RealmUser>(R"({"id":"u","username":"ana"})"),
            R"({"id":"u","username":"ana","email":null,"first_name":null,"last_name":null,)"
            R"("name":null,"enabled":null,"email_verified":null,"password_setup_pending":null,)"
            R"("access":{"user_id":"","state":"","role":null,"project_ids":null}})");
}

TEST(Registros, EmailDoTarvNoProvisionamento) {
  // tarv_email is written as null when missing, but password_setup_email is a nested record and
  // comes out with its plain state field; its error and requested_at are left out. The two flags
  // become false, so in this record false may also stand for "not given".
  EXPECT_EQ(idaEVoltaCompacta<RealmUserProvisioningSteps>("{}"),
            R"({"identity_created":false,"membership_created":false,"tarv_email":null,)"
            R"("password_setup_email":{"state":""}})");
  // A tarv_email that did come is kept as text. 1.50 keeps its last zero, which a number printed
  // again from a double would normally lose, and the keys stay in the order state, at, n, not
  // sorted.
  EXPECT_EQ(idaEVoltaCompacta<RealmUserProvisioningSteps>(
                R"({"tarv_email":{"state":"sent","at":"2024-01-01T00:00:00.50Z","n":1.50}})"),
            R"({"identity_created":false,"membership_created":false,)"
            R"("tarv_email":{"state":"sent","at":"2024-01-01T00:00:00.50Z","n":1.50},)"
            R"("password_setup_email":{"state":""}})");
}

TEST(Registros, ObjetoLivreDoItemDeImplantacaoOrdenado) {
  // triggered_by is a free object here, while in Deployment it is a record with actor and source.
  // The keys enter as z, a, m so that sorting shows; the number, the inner object and the null
  // must each move along with their key.
  auto item = decodificarJSON<DeploymentListItem>(
      R"({"triggered_by":{"z":1,"a":{"k":"v"},"m":null},"error":null})");
  ASSERT_TRUE(item.has_value());
  std::string s = compacto(*item);
  // This object is written in key order, a, m, z, whereas the source of a service comes back in
  // the order it had. That is why the table's rows for triggered_by must already have sorted keys,
  // or the comparison there would fail. A null inside the object is a value and is kept.
  EXPECT_NE(s.find(R"("triggered_by":{"a":{"k":"v"},"m":null,"z":1})"), std::string::npos) << s;
  // A null error came in: it goes back out as null.
  EXPECT_NE(s.find(R"("error":null)"), std::string::npos) << s;
}

TEST(Registros, ListaDeRegistrosComErroDeTipoDizOnde) {
  // The first item is valid and the second has its revision in quotes. A text that looks like a
  // number is not converted, and one bad item fails the whole list: no partial result with r1
  // comes out.
  auto r = decodificarJSON<ListReleasesResponse>(
      R"({"items":[{"id":"r1","revision":1},{"id":"r2","revision":"2"}]})");
  ASSERT_FALSE(r.has_value());
  // The path counts items from 0, so items[1] is r2, and a dot leads to the field inside it. Then
  // come the type that was expected and the type found. The text is compared in full, so rewording
  // the decoder's message breaks this test.
  EXPECT_EQ(r.error().mensagem(), "items[1].revision: esperava um inteiro, veio um texto");
}

TEST(Operation, TerminadaSoNosEstadosDosQuaisNaoSai) {
  // Four states end an operation: succeeded, failed, cancelled and superseded, so finished does
  // not mean that it went well. The match is exact: Succeeded with a capital and the empty text
  // both count as not finished.
  const std::pair<const char*, bool> casos[] = {
      {"succeeded", true}, {"failed", true},   {"cancelled", true}, {"superseded", true},
      {"queued", false},   {"running", false}, {"", false},         {"Succeeded", false},
  };
  for (const auto& [status, esperado] : casos) {
    Operation op;
    op.Status = status;
    EXPECT_EQ(terminada(op), esperado) << status;
  }
}

}  // namespace
}  // namespace tarv
