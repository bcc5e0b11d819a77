// Records of delivery: deployments, releases, the platform's long-running operations and the
// project overview that gathers environments, services and recent deployments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tarv/http/problema.h"
#include "tarv/registros/projetos.h"
#include "tarv/registros/registro.h"
#include "tarv/registros/servicos.h"

namespace tarv {

struct DeploymentTriggeredBy {
  std::optional<std::string> Actor{};
  std::optional<std::string> Source{};

  static constexpr auto campos = std::tuple{
      campo("actor", &DeploymentTriggeredBy::Actor),
      campo("source", &DeploymentTriggeredBy::Source),
  };
};

struct Deployment {
  std::string ID{};
  std::string ServiceID{};
  std::string Status{};
  std::string DisplayStatus{};
  std::optional<std::string> RevisionID{};
  std::optional<std::string> ArtifactID{};
  std::optional<std::string> ReleaseID{};
  // The operation that carries this deployment.
  std::optional<std::string> OperationID{};
  std::optional<int64_t> TargetGeneration{};
  std::optional<DeploymentTriggeredBy> TriggeredBy{};
  tarv::VerificationLevel VerificationLevel{};
  std::optional<std::string> Reason{};
  // Present when the deployment failed.
  std::optional<Problem> Error{};
  std::string CreatedAt{};
  std::optional<std::string> FinishedAt{};

  static constexpr auto campos = std::tuple{
      campo("id", &Deployment::ID),
      campo("service_id", &Deployment::ServiceID),
      campo("status", &Deployment::Status),
      campo("display_status", &Deployment::DisplayStatus),
      campo("revision_id", &Deployment::RevisionID),
      campo("artifact_id", &Deployment::ArtifactID),
      campo("release_id", &Deployment::ReleaseID),
      campo("operation_id", &Deployment::OperationID),
      campo("target_generation", &Deployment::TargetGeneration),
      campo("triggered_by", &Deployment::TriggeredBy),
      campo("verification_level", &Deployment::VerificationLevel),
      campo("reason", &Deployment::Reason),
      campo("error", &Deployment::Error),
      campo("created_at", &Deployment::CreatedAt),
      campo("finished_at", &Deployment::FinishedAt),
  };
};

// Publish from the project's source, or promote an already built artifact.
struct DeploymentCreate {
  std::optional<SourceAdjustment> Source{};
  std::optional<std::string> ArtifactID{};
  std::optional<std::string> Reason{};

  static constexpr auto campos = std::tuple{
      campo("source", &DeploymentCreate::Source),
      campo("artifact_id", &DeploymentCreate::ArtifactID),
      campo("reason", &DeploymentCreate::Reason),
  };
};

// A deployment as a project overview lists it; unlike `Deployment`, it keeps `triggered_by` as
// a free object and `error` verbatim.
struct DeploymentListItem {
  std::string ID{};
  std::string Status{};
  std::string DisplayStatus{};
  std::string ProjectID{};
  std::string ProjectName{};
  std::string ServiceID{};
  std::string ServiceName{};
  std::string Environment{};
  std::string EnvironmentKind{};
  std::optional<int64_t> Revision{};
  std::optional<std::string> Commit{};
  std::optional<std::string> CommitRef{};
  std::optional<std::string> Repository{};
  OmitidoSeVazio<MapaDeValores> TriggeredBy{};
  std::string CreatedAt{};
  std::optional<std::string> FinishedAt{};
  std::optional<double> DurationSeconds{};
  std::optional<std::string> ReleaseID{};
  std::optional<bool> RollbackEligible{};
  std::optional<std::string> RollbackIneligibleReason{};
  JSONBruto Error{};

  static constexpr auto campos = std::tuple{
      campo("id", &DeploymentListItem::ID),
      campo("status", &DeploymentListItem::Status),
      campo("display_status", &DeploymentListItem::DisplayStatus),
      campo("project_id", &DeploymentListItem::ProjectID),
      campo("project_name", &DeploymentListItem::ProjectName),
      campo("service_id", &DeploymentListItem::ServiceID),
      campo("service_name", &DeploymentListItem::ServiceName),
      campo("environment", &DeploymentListItem::Environment),
      campo("environment_kind", &DeploymentListItem::EnvironmentKind),
      campo("revision", &DeploymentListItem::Revision),
      campo("commit", &DeploymentListItem::Commit),
      campo("commit_ref", &DeploymentListItem::CommitRef),
      campo("repository", &DeploymentListItem::Repository),
      campo("triggered_by", &DeploymentListItem::TriggeredBy),
      campo("created_at", &DeploymentListItem::CreatedAt),
      campo("finished_at", &DeploymentListItem::FinishedAt),
      campo("duration_seconds", &DeploymentListItem::DurationSeconds),
      campo("release_id", &DeploymentListItem::ReleaseID),
      campo("rollback_eligible", &DeploymentListItem::RollbackEligible),
      campo("rollback_ineligible_reason", &DeploymentListItem::RollbackIneligibleReason),
      campo("error", &DeploymentListItem::Error),
  };
};

struct ListDeploymentsResponse {
  ListaOuNulo<Deployment> Items{};
  std::optional<std::string> NextCursor{};

  static constexpr auto campos = std::tuple{
      campo("items", &ListDeploymentsResponse::Items),
      campo("next_cursor", &ListDeploymentsResponse::NextCursor),
  };
};

struct Release {
  std::string ID{};
  std::string ServiceID{};
  int64_t Revision = 0;
  std::string Status{};
  std::optional<std::string> ArtifactID{};
  std::optional<std::string> ArtifactDigest{};
  std::optional<std::string> DeploymentID{};
  std::optional<std::string> RevisionRef{};
  int64_t Generation = 0;
  std::string ActivatedAt{};
  std::optional<std::string> DeactivatedAt{};
  bool RollbackEligible = false;
  Anulavel<std::string> RollbackIneligibleReason{};
  std::optional<std::string> Reason{};

  static constexpr auto campos = std::tuple{
      campo("id", &Release::ID),
      campo("service_id", &Release::ServiceID),
      campo("revision", &Release::Revision),
      campo("status", &Release::Status),
      campo("artifact_id", &Release::ArtifactID),
      campo("artifact_digest", &Release::ArtifactDigest),
      campo("deployment_id", &Release::DeploymentID),
      campo("revision_ref", &Release::RevisionRef),
      campo("generation", &Release::Generation),
      campo("activated_at", &Release::ActivatedAt),
      campo("deactivated_at", &Release::DeactivatedAt),
      campo("rollback_eligible", &Release::RollbackEligible),
      campo("rollback_ineligible_reason", &Release::RollbackIneligibleReason),
      campo("reason", &Release::Reason),
  };
};

struct ListReleasesResponse {
  ListaOuNulo<Release> Items{};

  static constexpr auto campos = std::tuple{campo("items", &ListReleasesResponse::Items)};
};

// The state of long-running platform work.
struct Operation {
  std::string ID{};
  std::string Kind{};
  std::string Status{};
  std::optional<std::string> DisplayStatus{};
  std::optional<double> Progress{};
  std::optional<std::string> OrganizationID{};
  std::optional<std::string> ResourceType{};
  std::optional<std::string> ResourceID{};
  std::optional<int64_t> Attempt{};
  std::optional<int64_t> MaxAttempts{};
  // Present when the operation failed.
  std::optional<Problem> Error{};
  std::string CreatedAt{};
  std::optional<std::string> StartedAt{};
  std::optional<std::string> FinishedAt{};

  static constexpr auto campos = std::tuple{
      campo("id", &Operation::ID),
      campo("kind", &Operation::Kind),
      campo("status", &Operation::Status),
      campo("display_status", &Operation::DisplayStatus),
      campo("progress", &Operation::Progress),
      campo("organization_id", &Operation::OrganizationID),
      campo("resource_type", &Operation::ResourceType),
      campo("resource_id", &Operation::ResourceID),
      campo("attempt", &Operation::Attempt),
      campo("max_attempts", &Operation::MaxAttempts),
      campo("error", &Operation::Error),
      campo("created_at", &Operation::CreatedAt),
      campo("started_at", &Operation::StartedAt),
      campo("finished_at", &Operation::FinishedAt),
  };
};

// Whether the operation reached a state it never leaves: succeeded, failed, cancelled or
// superseded.
bool terminada(const Operation& op);

// The operation that a call started.
struct OperationRef {
  std::string OperationID{};
  std::string Status{};
  std::optional<std::string> ResourceID{};

  static constexpr auto campos = std::tuple{
      campo("operation_id", &OperationRef::OperationID),
      campo("status", &OperationRef::Status),
      campo("resource_id", &OperationRef::ResourceID),
  };
};

struct ProjectEnvironmentServicesItem {
  std::string ID{};
  std::string Name{};
  std::string Type{};
  std::string Status{};
  std::string DisplayStatus{};
  std::optional<std::string> Hostname{};
  int64_t DesiredGeneration = 0;
  std::optional<int64_t> ActiveGeneration{};
  std::optional<int64_t> CurrentRevision{};
  std::optional<std::string> ArtifactDigest{};
  std::optional<std::string> Commit{};
  bool UnpublishedChanges = false;

  static constexpr auto campos = std::tuple{
      campo("id", &ProjectEnvironmentServicesItem::ID),
      campo("name", &ProjectEnvironmentServicesItem::Name),
      campo("type", &ProjectEnvironmentServicesItem::Type),
      campo("status", &ProjectEnvironmentServicesItem::Status),
      campo("display_status", &ProjectEnvironmentServicesItem::DisplayStatus),
      campo("hostname", &ProjectEnvironmentServicesItem::Hostname),
      campo("desired_generation", &ProjectEnvironmentServicesItem::DesiredGeneration),
      campo("active_generation", &ProjectEnvironmentServicesItem::ActiveGeneration),
      campo("current_revision", &ProjectEnvironmentServicesItem::CurrentRevision),
      campo("artifact_digest", &ProjectEnvironmentServicesItem::ArtifactDigest),
      campo("commit", &ProjectEnvironmentServicesItem::Commit),
      campo("unpublished_changes", &ProjectEnvironmentServicesItem::UnpublishedChanges),
  };
};

struct ProjectEnvironment {
  std::string ID{};
  std::string Name{};
  std::string Kind{};
  std::string Region{};
  std::string State{};
  std::string DisplayState{};
  std::optional<std::string> Hostname{};
  std::optional<std::string> URL{};
  std::string EvidenceLevel{};
  ListaOuNulo<ProjectEnvironmentServicesItem> Services{};
  JSONBruto ActiveDeployment{};
  JSONBruto LastDeployment{};

  static constexpr auto campos = std::tuple{
      campo("id", &ProjectEnvironment::ID),
      campo("name", &ProjectEnvironment::Name),
      campo("kind", &ProjectEnvironment::Kind),
      campo("region", &ProjectEnvironment::Region),
      campo("state", &ProjectEnvironment::State),
      campo("display_state", &ProjectEnvironment::DisplayState),
      campo("hostname", &ProjectEnvironment::Hostname),
      campo("url", &ProjectEnvironment::URL),
      campo("evidence_level", &ProjectEnvironment::EvidenceLevel),
      campo("services", &ProjectEnvironment::Services),
      campo("active_deployment", &ProjectEnvironment::ActiveDeployment),
      campo("last_deployment", &ProjectEnvironment::LastDeployment),
  };
};

struct ProjectOverviewCapabilitiesItem {
  std::string Key{};
  std::string Label{};
  bool Available = false;

  static constexpr auto campos = std::tuple{
      campo("key", &ProjectOverviewCapabilitiesItem::Key),
      campo("label", &ProjectOverviewCapabilitiesItem::Label),
      campo("available", &ProjectOverviewCapabilitiesItem::Available),
  };
};

// One project with its environments, their services and recent deployments.
struct ProjectOverview {
  tarv::Project Project{};
  std::string State{};
  std::string DisplayState{};
  JSONBruto Production{};
  ListaOuNulo<ProjectEnvironment> Environments{};
  ListaOuNulo<DeploymentListItem> RecentDeployments{};
  ListaOuNulo<ProjectOverviewCapabilitiesItem> Capabilities{};

  static constexpr auto campos = std::tuple{
      campo("project", &ProjectOverview::Project),
      campo("state", &ProjectOverview::State),
      campo("display_state", &ProjectOverview::DisplayState),
      campo("production", &ProjectOverview::Production),
      campo("environments", &ProjectOverview::Environments),
      campo("recent_deployments", &ProjectOverview::RecentDeployments),
      campo("capabilities", &ProjectOverview::Capabilities),
  };
};

}  // namespace tarv
