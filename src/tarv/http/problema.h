// The platform's problem description: the body of an error answer, and the `error` of a failed
// operation or deployment.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tarv/registros/registro.h"
#include "tarv/registros/usuarios.h"

namespace tarv {

// One invalid input field and what is wrong with it.
struct ProblemFieldsItem {
  std::string Field{};
  std::string Message{};

  static constexpr auto campos = std::tuple{
      campo("field", &ProblemFieldsItem::Field),
      campo("message", &ProblemFieldsItem::Message),
  };
};

struct Problem {
  std::string Code{};
  std::string Title{};
  std::optional<std::string> Detail{};
  std::optional<std::string> Action{};
  std::optional<std::string> OperationID{};
  std::optional<std::string> RequestID{};
  std::optional<bool> Retryable{};
  std::optional<std::string> Help{};
  std::optional<RealmUser> ExistingUser{};
  OmitidoSeVazio<std::vector<ProblemFieldsItem>> Fields{};

  static constexpr auto campos = std::tuple{
      campo("code", &Problem::Code),
      campo("title", &Problem::Title),
      campo("detail", &Problem::Detail),
      campo("action", &Problem::Action),
      campo("operation_id", &Problem::OperationID),
      campo("request_id", &Problem::RequestID),
      campo("retryable", &Problem::Retryable),
      campo("help", &Problem::Help),
      campo("existing_user", &Problem::ExistingUser),
      campo("fields", &Problem::Fields),
  };
};

}  // namespace tarv
