// Records of a service's vulnerability scan and its findings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "tarv/registros/registro.h"

namespace tarv {

// The last vulnerability scan of the image that a service runs.
struct SecurityScan {
  bool Scanned = false;
  std::string ArtifactDigest{};
  std::optional<std::string> ArtifactRepository{};
  std::string Status{};
  std::optional<std::string> ScannedAt{};
  std::optional<std::string> StartedAt{};
  std::optional<std::string> RequestedBy{};
  std::optional<std::string> Scanner{};
  std::optional<std::string> ScannerVersion{};
  std::optional<std::string> VulnerabilityDbVersion{};
  std::optional<int64_t> CriticalCount{};
  std::optional<int64_t> HighCount{};
  std::optional<int64_t> MediumCount{};
  std::optional<int64_t> LowCount{};
  std::optional<int64_t> UnknownCount{};
  std::optional<int64_t> FixableCount{};
  std::optional<int64_t> FindingsTotal{};
  std::optional<std::string> Policy{};
  std::optional<int64_t> PolicyVersion{};
  std::optional<std::string> Decision{};
  std::optional<std::string> DecisionReason{};
  std::optional<std::string> FailureReason{};
  std::optional<std::string> ScanID{};

  static constexpr auto campos = std::tuple{
      campo("scanned", &SecurityScan::Scanned),
      campo("artifact_digest", &SecurityScan::ArtifactDigest),
      campo("artifact_repository", &SecurityScan::ArtifactRepository),
      campo("status", &SecurityScan::Status),
      campo("scanned_at", &SecurityScan::ScannedAt),
      campo("started_at", &SecurityScan::StartedAt),
      campo("requested_by", &SecurityScan::RequestedBy),
      campo("scanner", &SecurityScan::Scanner),
      campo("scanner_version", &SecurityScan::ScannerVersion),
      campo("vulnerability_db_version", &SecurityScan::VulnerabilityDbVersion),
      campo("critical_count", &SecurityScan::CriticalCount),
      campo("high_count", &SecurityScan::HighCount),
      campo("medium_count", &SecurityScan::MediumCount),
      campo("low_count", &SecurityScan::LowCount),
      campo("unknown_count", &SecurityScan::UnknownCount),
      campo("fixable_count", &SecurityScan::FixableCount),
      campo("findings_total", &SecurityScan::FindingsTotal),
      campo("policy", &SecurityScan::Policy),
      campo("policy_version", &SecurityScan::PolicyVersion),
      campo("decision", &SecurityScan::Decision),
      campo("decision_reason", &SecurityScan::DecisionReason),
      campo("failure_reason", &SecurityScan::FailureReason),
      campo("scan_id", &SecurityScan::ScanID),
  };
};

// One vulnerability found in one package.
struct SecurityFinding {
  std::string ID{};
  std::string VulnerabilityID{};
  std::string Severity{};
  std::string PackageName{};
  std::string InstalledVersion{};
  std::optional<std::string> FixedVersion{};
  std::string FixState{};
  std::string Target{};
  std::optional<std::string> Title{};
  std::optional<std::string> PrimaryURL{};

  static constexpr auto campos = std::tuple{
      campo("id", &SecurityFinding::ID),
      campo("vulnerability_id", &SecurityFinding::VulnerabilityID),
      campo("severity", &SecurityFinding::Severity),
      campo("package_name", &SecurityFinding::PackageName),
      campo("installed_version", &SecurityFinding::InstalledVersion),
      campo("fixed_version", &SecurityFinding::FixedVersion),
      campo("fix_state", &SecurityFinding::FixState),
      campo("target", &SecurityFinding::Target),
      campo("title", &SecurityFinding::Title),
      campo("primary_url", &SecurityFinding::PrimaryURL),
  };
};

struct ListServiceFindingsResponse {
  ListaOuNulo<SecurityFinding> Items{};
  std::optional<std::string> NextCursor{};
  std::optional<std::string> ScanID{};

  static constexpr auto campos = std::tuple{
      campo("items", &ListServiceFindingsResponse::Items),
      campo("next_cursor", &ListServiceFindingsResponse::NextCursor),
      campo("scan_id", &ListServiceFindingsResponse::ScanID),
  };
};

}  // namespace tarv
