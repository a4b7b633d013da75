#pragma once

#include <optional>
#include <string>

#include "engine/io/files.hpp"
#include "engine/plugins/analytics.hpp"

namespace engine {

// The analytics service of the desktop: each event becomes one JSON line of a
// documents file, so a developer can read what the game reported. Only the known
// fields of each kind are written, never the service's keys: the file holds no secret.
class LocalAnalytics final : public Analytics {
 public:
  static constexpr const char* kEventsFile = "analytics_events.jsonl";
  static constexpr const char* kUserIdFile = "analytics_user_id";

  explicit LocalAnalytics(const Files& files) : files_(files) {}

  bool init(const AnalyticsKeys& keys, const AnalyticsOptions& options) override;
  // Dropped before init, like a service that has not started.
  void newEvent(const std::string& kind, const Json& fields) override;
  // Made once per documents folder and kept there.
  std::optional<std::string> userId() override;

 private:
  const Files& files_;
  bool started_ = false;
  std::string buildName_;
};

}  // namespace engine
