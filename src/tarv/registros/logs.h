// Records of log pages: a deployment's narrative, its build output and a project's runtime
// output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "tarv/registros/registro.h"

namespace tarv {

// Where a narrative line came from; the client does not interpret it.
using LogSource = std::string;

// One line of a deployment's narrative.
struct LogEntry {
  std::string At{};
  std::string Level{};
  std::string Message{};
  LogSource Source{};
  std::optional<std::string> State{};
  std::optional<std::string> Instance{};

  static constexpr auto campos = std::tuple{
      campo("at", &LogEntry::At),           campo("level", &LogEntry::Level),
      campo("message", &LogEntry::Message), campo("source", &LogEntry::Source),
      campo("state", &LogEntry::State),     campo("instance", &LogEntry::Instance),
  };
};

struct DeploymentLogPage {
  ListaOuNulo<LogEntry> Items{};
  Anulavel<std::string> NextCursor{};

  static constexpr auto campos = std::tuple{
      campo("items", &DeploymentLogPage::Items),
      campo("next_cursor", &DeploymentLogPage::NextCursor),
  };
};

// The limits that the server applied to a page.
struct LogLimits {
  int64_t LineLimitBytes = 0;
  bool LineLimitReached = false;
  int64_t StreamLimitLines = 0;
  bool StreamLimitReached = false;
  Anulavel<std::string> Notice{};

  static constexpr auto campos = std::tuple{
      campo("line_limit_bytes", &LogLimits::LineLimitBytes),
      campo("line_limit_reached", &LogLimits::LineLimitReached),
      campo("stream_limit_lines", &LogLimits::StreamLimitLines),
      campo("stream_limit_reached", &LogLimits::StreamLimitReached),
      campo("notice", &LogLimits::Notice),
  };
};

// One line of build output.
struct BuildLogLine {
  int64_t Sequence = 0;
  std::string At{};
  Anulavel<std::string> Stage{};
  std::string Stream{};
  std::string Message{};
  bool Truncated = false;

  static constexpr auto campos = std::tuple{
      campo("sequence", &BuildLogLine::Sequence), campo("at", &BuildLogLine::At),
      campo("stage", &BuildLogLine::Stage),       campo("stream", &BuildLogLine::Stream),
      campo("message", &BuildLogLine::Message),   campo("truncated", &BuildLogLine::Truncated),
  };
};

struct BuildLogPage {
  ListaOuNulo<BuildLogLine> Items{};
  Anulavel<std::string> NextCursor{};
  LogLimits Limits{};

  static constexpr auto campos = std::tuple{
      campo("items", &BuildLogPage::Items),
      campo("next_cursor", &BuildLogPage::NextCursor),
      campo("limits", &BuildLogPage::Limits),
  };
};

// One line written by a running service.
struct RuntimeLogLine {
  std::string At{};
  std::string ServiceID{};
  std::string Service{};
  std::string Environment{};
  Anulavel<std::string> Replica{};
  std::string Level{};
  std::string Stream{};
  std::string Message{};
  bool Truncated = false;

  static constexpr auto campos = std::tuple{
      campo("at", &RuntimeLogLine::At),
      campo("service_id", &RuntimeLogLine::ServiceID),
      campo("service", &RuntimeLogLine::Service),
      campo("environment", &RuntimeLogLine::Environment),
      campo("replica", &RuntimeLogLine::Replica),
      campo("level", &RuntimeLogLine::Level),
      campo("stream", &RuntimeLogLine::Stream),
      campo("message", &RuntimeLogLine::Message),
      campo("truncated", &RuntimeLogLine::Truncated),
  };
};

struct RuntimeLogPage {
  ListaOuNulo<RuntimeLogLine> Items{};
  Anulavel<std::string> NextCursor{};
  LogLimits Limits{};

  static constexpr auto campos = std::tuple{
      campo("items", &RuntimeLogPage::Items),
      campo("next_cursor", &RuntimeLogPage::NextCursor),
      campo("limits", &RuntimeLogPage::Limits),
  };
};

}  // namespace tarv
