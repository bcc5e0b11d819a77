// Records of services: what runs inside an environment, how it scales, what the platform last
// saw of it, and the bodies that create one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tarv/registros/projetos.h"
#include "tarv/registros/registro.h"

namespace tarv {

// Text types sent as the user typed them; the client does not interpret them.
using ServiceType = std::string;
using ScaleMode = std::string;

// The release a service runs now.
struct ReleaseRef {
  std::optional<std::string> ID{};
  std::optional<int64_t> Revision{};
  std::optional<std::string> ArtifactDigest{};
  std::optional<std::string> ActivatedAt{};

  static constexpr auto campos = std::tuple{
      campo("id", &ReleaseRef::ID),
      campo("revision", &ReleaseRef::Revision),
      campo("artifact_digest", &ReleaseRef::ArtifactDigest),
      campo("activated_at", &ReleaseRef::ActivatedAt),
  };
};

// A per-call adjustment of the project's source.
struct SourceAdjustment {
  std::optional<std::string> Branch{};
  std::optional<std::string> Subdirectory{};
  std::optional<std::string> Type{};

  static constexpr auto campos = std::tuple{
      campo("branch", &SourceAdjustment::Branch),
      campo("subdirectory", &SourceAdjustment::Subdirectory),
      campo("type", &SourceAdjustment::Type),
  };
};

// Requested scaling.
struct ScaleSpec {
  std::optional<std::string> Size{};
  std::optional<ScaleMode> Mode{};
  std::optional<int64_t> MinInstances{};
  std::optional<int64_t> MaxInstances{};
  std::optional<int64_t> CPUTargetPercent{};
  std::optional<int64_t> MemoryTargetPercent{};

  static constexpr auto campos = std::tuple{
      campo("size", &ScaleSpec::Size),
      campo("mode", &ScaleSpec::Mode),
      campo("min_instances", &ScaleSpec::MinInstances),
      campo("max_instances", &ScaleSpec::MaxInstances),
      campo("cpu_target_percent", &ScaleSpec::CPUTargetPercent),
      campo("memory_target_percent", &ScaleSpec::MemoryTargetPercent),
  };
};

// Scaling in force.
struct ScaleView {
  std::optional<std::string> Size{};
  ScaleMode Mode{};
  int64_t MinInstances = 0;
  int64_t MaxInstances = 0;
  std::optional<int64_t> CPUTargetPercent{};
  std::optional<int64_t> MemoryTargetPercent{};
  int64_t MaxAllowedInstances = 0;

  static constexpr auto campos = std::tuple{
      campo("size", &ScaleView::Size),
      campo("mode", &ScaleView::Mode),
      campo("min_instances", &ScaleView::MinInstances),
      campo("max_instances", &ScaleView::MaxInstances),
      campo("cpu_target_percent", &ScaleView::CPUTargetPercent),
      campo("memory_target_percent", &ScaleView::MemoryTargetPercent),
      campo("max_allowed_instances", &ScaleView::MaxAllowedInstances),
  };
};

struct ServiceObservedAutoscaler {
  std::optional<std::string> State{};
  std::optional<std::string> DisplayState{};

  static constexpr auto campos = std::tuple{
      campo("state", &ServiceObservedAutoscaler::State),
      campo("display_state", &ServiceObservedAutoscaler::DisplayState),
  };
};

// What the platform last saw of the running service.
struct ServiceObserved {
  std::optional<int64_t> ReplicasDesired{};
  std::optional<int64_t> ReplicasReady{};
  std::optional<int64_t> Restarts{};
  std::optional<int64_t> CPUUsedMillicores{};
  std::optional<int64_t> MemoryBytesUsed{};
  std::optional<ServiceObservedAutoscaler> Autoscaler{};
  std::optional<std::string> ObservedAt{};

  static constexpr auto campos = std::tuple{
      campo("replicas_desired", &ServiceObserved::ReplicasDesired),
      campo("replicas_ready", &ServiceObserved::ReplicasReady),
      campo("restarts", &ServiceObserved::Restarts),
      campo("cpu_used_millicores", &ServiceObserved::CPUUsedMillicores),
      campo("memory_bytes_used", &ServiceObserved::MemoryBytesUsed),
      campo("autoscaler", &ServiceObserved::Autoscaler),
      campo("observed_at", &ServiceObserved::ObservedAt),
  };
};

struct Service {
  std::string ID{};
  std::string EnvironmentID{};
  std::string Name{};
  ServiceType Type{};
  std::string Status{};
  std::string DisplayStatus{};
  std::optional<std::string> URL{};
  std::optional<ReleaseRef> CurrentRelease{};
  std::optional<std::string> PendingRevision{};
  std::optional<std::string> SourcePath{};
  // Kept verbatim; a null leaves it absent.
  std::optional<JSONBruto> Source{};
  std::optional<ScaleView> Scale{};
  std::optional<int64_t> Port{};
  std::optional<std::string> Command{};
  std::optional<std::string> Hostname{};
  std::optional<ServiceObserved> Observed{};
  bool UnpublishedChanges = false;
  int64_t DesiredGeneration = 0;
  std::optional<int64_t> ActiveGeneration{};
  tarv::VerificationLevel VerificationLevel{};
  std::string CreatedAt{};

  static constexpr auto campos = std::tuple{
      campo("id", &Service::ID),
      campo("environment_id", &Service::EnvironmentID),
      campo("name", &Service::Name),
      campo("type", &Service::Type),
      campo("status", &Service::Status),
      campo("display_status", &Service::DisplayStatus),
      campo("url", &Service::URL),
      campo("current_release", &Service::CurrentRelease),
      campo("pending_revision", &Service::PendingRevision),
      campo("source_path", &Service::SourcePath),
      campo("source", &Service::Source),
      campo("scale", &Service::Scale),
      campo("port", &Service::Port),
      campo("command", &Service::Command),
      campo("hostname", &Service::Hostname),
      campo("observed", &Service::Observed),
      campo("unpublished_changes", &Service::UnpublishedChanges),
      campo("desired_generation", &Service::DesiredGeneration),
      campo("active_generation", &Service::ActiveGeneration),
      campo("verification_level", &Service::VerificationLevel),
      campo("created_at", &Service::CreatedAt),
  };
};

struct ListServicesResponse {
  ListaOuNulo<Service> Items{};

  static constexpr auto campos = std::tuple{campo("items", &ListServicesResponse::Items)};
};

struct ServiceCreate {
  std::string EnvironmentID{};
  std::string Name{};
  std::optional<ServiceType> Type{};
  std::optional<std::string> SourcePath{};
  std::optional<SourceAdjustment> Source{};
  std::optional<int64_t> Port{};
  std::optional<std::string> Command{};
  std::optional<std::string> Schedule{};
  OmitidoSeVazio<MapaDeTextos> Env{};
  OmitidoSeVazio<std::vector<std::string>> SecretRefs{};
  std::optional<ScaleSpec> Scale{};
  std::optional<std::string> OrganizationID{};

  static constexpr auto campos = std::tuple{
      campo("environment_id", &ServiceCreate::EnvironmentID),
      campo("name", &ServiceCreate::Name),
      campo("type", &ServiceCreate::Type),
      campo("source_path", &ServiceCreate::SourcePath),
      campo("source", &ServiceCreate::Source),
      campo("port", &ServiceCreate::Port),
      campo("command", &ServiceCreate::Command),
      campo("schedule", &ServiceCreate::Schedule),
      campo("env", &ServiceCreate::Env),
      campo("secret_refs", &ServiceCreate::SecretRefs),
      campo("scale", &ServiceCreate::Scale),
      campo("organization_id", &ServiceCreate::OrganizationID),
  };
};

}  // namespace tarv
