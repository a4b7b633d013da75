#pragma once

#include <optional>
#include <string>

#include "engine/io/json.hpp"

namespace engine {

// The game's keys of the analytics service: settings, never logged.
struct AnalyticsKeys {
  std::string buildName;
  std::string gameKey;
  std::string secretKey;
};

struct AnalyticsOptions {
  bool sendSystemInfo = false;
  bool sendUnhandledErrors = false;
  int maxUnhandledErrors = 0;
  bool sendFps = false;
  int fpsIntervalSeconds = 0;
  bool sendWhileRoaming = false;
  bool archiveEvents = false;  // keep unsent events for later
  int maxArchivedEvents = 0;
  bool runInSimulator = false;
  bool debug = false;
};

enum class ErrorSeverity { Warning, Error, Critical };

// "warning", "error", "critical".
const char* severityName(ErrorSeverity severity);

// The analytics service: design events (what the player does) and error
// events (what went wrong). Sending is the service's business; nothing is
// answered.
class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual bool init(const AnalyticsKeys& keys, const AnalyticsOptions& options) = 0;
  // kind "design" with {event_id}, or "error" with {message, severity, area}.
  virtual void newEvent(const std::string& kind, const Json& fields) = 0;
  // The service's id for this user; nothing when it has none.
  virtual std::optional<std::string> userId() = 0;

  void designEvent(const std::string& eventId) { newEvent("design", {{"event_id", eventId}}); }
  void errorEvent(const std::string& message, ErrorSeverity severity, const std::string& area) {
    newEvent("error", {{"message", message}, {"severity", severityName(severity)}, {"area", area}});
  }
};

// Where there is no analytics service: it does not start and drops events.
class UnavailableAnalytics final : public Analytics {
 public:
  bool init(const AnalyticsKeys&, const AnalyticsOptions&) override { return false; }
  void newEvent(const std::string&, const Json&) override {}
  std::optional<std::string> userId() override { return std::nullopt; }
};

}  // namespace engine
