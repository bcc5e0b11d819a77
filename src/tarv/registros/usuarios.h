// Records of the organization's identity realm: its users, their provisioning and their access
// to the platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tarv/registros/registro.h"

namespace tarv {

struct UserAccess {
  std::string UserID{};
  std::string State{};
  Anulavel<std::string> Role{};
  ListaOuNulo<std::string> ProjectIds{};
  std::optional<std::string> GrantedAt{};
  std::optional<std::string> GrantedBy{};
  JSONBruto Notification{};

  static constexpr auto campos = std::tuple{
      campo("user_id", &UserAccess::UserID),
      campo("state", &UserAccess::State),
      campo("role", &UserAccess::Role),
      campo("project_ids", &UserAccess::ProjectIds),
      campo("granted_at", &UserAccess::GrantedAt),
      campo("granted_by", &UserAccess::GrantedBy),
      campo("notification", &UserAccess::Notification),
  };
};

struct RealmUser {
  std::string ID{};
  std::string Username{};
  Anulavel<std::string> Email{};
  Anulavel<std::string> FirstName{};
  Anulavel<std::string> LastName{};
  Anulavel<std::string> Name{};
  Anulavel<bool> Enabled{};
  Anulavel<bool> EmailVerified{};
  Anulavel<bool> PasswordSetupPending{};
  std::optional<std::string> CreatedAt{};
  UserAccess Access{};

  static constexpr auto campos = std::tuple{
      campo("id", &RealmUser::ID),
      campo("username", &RealmUser::Username),
      campo("email", &RealmUser::Email),
      campo("first_name", &RealmUser::FirstName),
      campo("last_name", &RealmUser::LastName),
      campo("name", &RealmUser::Name),
      campo("enabled", &RealmUser::Enabled),
      campo("email_verified", &RealmUser::EmailVerified),
      campo("password_setup_pending", &RealmUser::PasswordSetupPending),
      campo("created_at", &RealmUser::CreatedAt),
      campo("access", &RealmUser::Access),
  };
};

// Whether the organization's identity realm can be read and managed.
struct RealmDirectory {
  Anulavel<std::string> Realm{};
  Anulavel<std::string> Issuer{};
  bool Available = false;
  std::optional<std::string> Reason{};
  std::optional<std::string> Message{};
  ListaOuNulo<std::string> MissingPermissions{};
  std::optional<bool> CanCreateUsers{};

  static constexpr auto campos = std::tuple{
      campo("realm", &RealmDirectory::Realm),
      campo("issuer", &RealmDirectory::Issuer),
      campo("available", &RealmDirectory::Available),
      campo("reason", &RealmDirectory::Reason),
      campo("message", &RealmDirectory::Message),
      campo("missing_permissions", &RealmDirectory::MissingPermissions),
      campo("can_create_users", &RealmDirectory::CanCreateUsers),
  };
};

// One page of the realm's users, from position `First`, at most `Max` of them.
struct RealmUserPage {
  RealmDirectory Directory{};
  ListaOuNulo<RealmUser> Items{};
  int64_t First = 0;
  int64_t Max = 0;
  bool HasMore = false;

  static constexpr auto campos = std::tuple{
      campo("directory", &RealmUserPage::Directory), campo("items", &RealmUserPage::Items),
      campo("first", &RealmUserPage::First),         campo("max", &RealmUserPage::Max),
      campo("has_more", &RealmUserPage::HasMore),
  };
};

struct RealmUserCreate {
  std::string Email{};
  std::string FirstName{};
  std::string LastName{};
  std::optional<std::string> Username{};
  std::string Role{};
  OmitidoSeVazio<std::vector<std::string>> ProjectIds{};

  static constexpr auto campos = std::tuple{
      campo("email", &RealmUserCreate::Email),
      campo("first_name", &RealmUserCreate::FirstName),
      campo("last_name", &RealmUserCreate::LastName),
      campo("username", &RealmUserCreate::Username),
      campo("role", &RealmUserCreate::Role),
      campo("project_ids", &RealmUserCreate::ProjectIds),
  };
};

struct PasswordSetupRequest {
  std::string State{};
  std::optional<std::string> Error{};
  std::optional<std::string> RequestedAt{};

  static constexpr auto campos = std::tuple{
      campo("state", &PasswordSetupRequest::State),
      campo("error", &PasswordSetupRequest::Error),
      campo("requested_at", &PasswordSetupRequest::RequestedAt),
  };
};

struct RealmUserProvisioningSteps {
  bool IdentityCreated = false;
  bool MembershipCreated = false;
  Anulavel<JSONBruto> TarvEmail{};
  PasswordSetupRequest PasswordSetupEmail{};

  static constexpr auto campos = std::tuple{
      campo("identity_created", &RealmUserProvisioningSteps::IdentityCreated),
      campo("membership_created", &RealmUserProvisioningSteps::MembershipCreated),
      campo("tarv_email", &RealmUserProvisioningSteps::TarvEmail),
      campo("password_setup_email", &RealmUserProvisioningSteps::PasswordSetupEmail),
  };
};

// The progress of creating a user and granting access.
struct RealmUserProvisioning {
  std::string ID{};
  std::string State{};
  Anulavel<std::string> UserID{};
  bool Replayed = false;
  std::optional<std::string> Error{};
  RealmUserProvisioningSteps Steps{};
  JSONBruto User{};

  static constexpr auto campos = std::tuple{
      campo("id", &RealmUserProvisioning::ID),
      campo("state", &RealmUserProvisioning::State),
      campo("user_id", &RealmUserProvisioning::UserID),
      campo("replayed", &RealmUserProvisioning::Replayed),
      campo("error", &RealmUserProvisioning::Error),
      campo("steps", &RealmUserProvisioning::Steps),
      campo("user", &RealmUserProvisioning::User),
  };
};

struct UserAccessInput {
  std::string Role{};
  OmitidoSeVazio<std::vector<std::string>> ProjectIds{};

  static constexpr auto campos = std::tuple{
      campo("role", &UserAccessInput::Role),
      campo("project_ids", &UserAccessInput::ProjectIds),
  };
};

struct AccessNotification {
  std::string Kind{};
  std::string State{};
  int64_t Attempts = 0;
  std::optional<std::string> Error{};
  std::optional<std::string> SentAt{};

  static constexpr auto campos = std::tuple{
      campo("kind", &AccessNotification::Kind),         campo("state", &AccessNotification::State),
      campo("attempts", &AccessNotification::Attempts), campo("error", &AccessNotification::Error),
      campo("sent_at", &AccessNotification::SentAt),
  };
};

}  // namespace tarv
