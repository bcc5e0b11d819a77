// Records of organizations, projects, environments, an environment's public route and the
// project's source repository.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tarv/registros/registro.h"

namespace tarv {

// How far a route, service or deployment is known to work; the client does not interpret it.
using VerificationLevel = std::string;

struct Organization {
  std::string ID{};
  std::string Name{};
  std::string Slug{};
  std::string Status{};
  std::string Plan{};
  std::string Role{};
  std::string CreatedAt{};

  static constexpr auto campos = std::tuple{
      campo("id", &Organization::ID),
      campo("name", &Organization::Name),
      campo("slug", &Organization::Slug),
      campo("status", &Organization::Status),
      campo("plan", &Organization::Plan),
      campo("role", &Organization::Role),
      campo("created_at", &Organization::CreatedAt),
  };
};

struct ListOrganizationsResponse {
  ListaOuNulo<Organization> Items{};

  static constexpr auto campos = std::tuple{campo("items", &ListOrganizationsResponse::Items)};
};

struct Environment {
  std::string ID{};
  std::string ProjectID{};
  std::string Name{};
  std::string Kind{};
  std::optional<std::string> Region{};
  std::string Status{};
  std::optional<std::string> DisplayStatus{};
  std::optional<int64_t> ServiceCount{};
  std::optional<std::string> CreatedAt{};

  static constexpr auto campos = std::tuple{
      campo("id", &Environment::ID),
      campo("project_id", &Environment::ProjectID),
      campo("name", &Environment::Name),
      campo("kind", &Environment::Kind),
      campo("region", &Environment::Region),
      campo("status", &Environment::Status),
      campo("display_status", &Environment::DisplayStatus),
      campo("service_count", &Environment::ServiceCount),
      campo("created_at", &Environment::CreatedAt),
  };
};

struct Project {
  std::string ID{};
  std::string OrganizationID{};
  std::string Name{};
  std::optional<std::string> DisplayName{};
  std::optional<std::string> Description{};
  int64_t EnvironmentCount = 0;
  std::string CreatedAt{};
  std::string LifecycleState{};
  // The operation of a deletion under way.
  std::optional<std::string> DeletionOperationID{};
  OmitidoSeVazio<std::vector<Environment>> Environments{};

  static constexpr auto campos = std::tuple{
      campo("id", &Project::ID),
      campo("organization_id", &Project::OrganizationID),
      campo("name", &Project::Name),
      campo("display_name", &Project::DisplayName),
      campo("description", &Project::Description),
      campo("environment_count", &Project::EnvironmentCount),
      campo("created_at", &Project::CreatedAt),
      campo("lifecycle_state", &Project::LifecycleState),
      campo("deletion_operation_id", &Project::DeletionOperationID),
      campo("environments", &Project::Environments),
  };
};

struct ListProjectsResponse {
  ListaOuNulo<Project> Items{};

  static constexpr auto campos = std::tuple{campo("items", &ListProjectsResponse::Items)};
};

struct ProjectCreate {
  std::string Name{};
  std::optional<std::string> DisplayName{};
  std::optional<std::string> Description{};
  std::optional<bool> CreateDefaultEnvironments{};
  std::optional<std::string> Region{};
  std::optional<std::string> ApplicationZoneID{};
  std::optional<std::string> HostnameLabel{};
  std::optional<std::string> OrganizationID{};

  static constexpr auto campos = std::tuple{
      campo("name", &ProjectCreate::Name),
      campo("display_name", &ProjectCreate::DisplayName),
      campo("description", &ProjectCreate::Description),
      campo("create_default_environments", &ProjectCreate::CreateDefaultEnvironments),
      campo("region", &ProjectCreate::Region),
      campo("application_zone_id", &ProjectCreate::ApplicationZoneID),
      campo("hostname_label", &ProjectCreate::HostnameLabel),
      campo("organization_id", &ProjectCreate::OrganizationID),
  };
};

struct ProjectDeleteRequest {
  std::optional<std::string> Reason{};

  static constexpr auto campos = std::tuple{campo("reason", &ProjectDeleteRequest::Reason)};
};

struct EnvironmentCreate {
  std::string Name{};
  std::optional<std::string> Kind{};
  std::optional<std::string> Region{};
  std::optional<std::string> OrganizationID{};

  static constexpr auto campos = std::tuple{
      campo("name", &EnvironmentCreate::Name),
      campo("kind", &EnvironmentCreate::Kind),
      campo("region", &EnvironmentCreate::Region),
      campo("organization_id", &EnvironmentCreate::OrganizationID),
  };
};

struct EnvironmentRouteEvidence {
  tarv::VerificationLevel VerificationLevel{};
  int64_t ExposedServices = 0;
  int64_t HealthyServices = 0;
  std::string ObservedAt{};

  static constexpr auto campos = std::tuple{
      campo("verification_level", &EnvironmentRouteEvidence::VerificationLevel),
      campo("exposed_services", &EnvironmentRouteEvidence::ExposedServices),
      campo("healthy_services", &EnvironmentRouteEvidence::HealthyServices),
      campo("observed_at", &EnvironmentRouteEvidence::ObservedAt),
  };
};

// The environment's public address and how far it is known to work.
struct EnvironmentRoute {
  std::string EnvironmentID{};
  std::optional<std::string> Hostname{};
  std::optional<std::string> URL{};
  std::string State{};
  std::string DisplayState{};
  EnvironmentRouteEvidence Evidence{};

  static constexpr auto campos = std::tuple{
      campo("environment_id", &EnvironmentRoute::EnvironmentID),
      campo("hostname", &EnvironmentRoute::Hostname),
      campo("url", &EnvironmentRoute::URL),
      campo("state", &EnvironmentRoute::State),
      campo("display_state", &EnvironmentRoute::DisplayState),
      campo("evidence", &EnvironmentRoute::Evidence),
  };
};

// The project's source repository.
struct ProjectSource {
  bool Configured = false;
  std::optional<std::string> Kind{};
  std::optional<std::string> Provider{};
  std::optional<std::string> Account{};
  std::optional<std::string> Repository{};
  std::optional<std::string> Ref{};
  std::optional<std::string> State{};
  std::optional<bool> Authenticated{};
  std::optional<std::string> AuthMethod{};
  OmitidoSeVazio<std::vector<std::string>> OauthProviders{};

  static constexpr auto campos = std::tuple{
      campo("configured", &ProjectSource::Configured),
      campo("kind", &ProjectSource::Kind),
      campo("provider", &ProjectSource::Provider),
      campo("account", &ProjectSource::Account),
      campo("repository", &ProjectSource::Repository),
      campo("ref", &ProjectSource::Ref),
      campo("state", &ProjectSource::State),
      campo("authenticated", &ProjectSource::Authenticated),
      campo("auth_method", &ProjectSource::AuthMethod),
      campo("oauth_providers", &ProjectSource::OauthProviders),
  };
};

struct ProjectSourceInput {
  std::optional<std::string> Kind{};
  std::optional<std::string> Provider{};
  std::optional<std::string> Account{};
  std::string Repository{};
  std::optional<std::string> Ref{};
  std::optional<std::string> AuthorizationID{};
  // A credential for the repository.
  std::optional<std::string> Credential{};

  static constexpr auto campos = std::tuple{
      campo("kind", &ProjectSourceInput::Kind),
      campo("provider", &ProjectSourceInput::Provider),
      campo("account", &ProjectSourceInput::Account),
      campo("repository", &ProjectSourceInput::Repository),
      campo("ref", &ProjectSourceInput::Ref),
      campo("authorization_id", &ProjectSourceInput::AuthorizationID),
      campo("credential", &ProjectSourceInput::Credential),
  };
};

}  // namespace tarv
