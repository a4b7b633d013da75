#pragma once

#include <memory>
#include <string>

#include "core/log.hpp"
#include "core/value.hpp"
#include "engine/plugins/analytics.hpp"

namespace vantrel {

// The log's warnings, errors and critical lines as analytics error events. The log
// masks the configured secrets and caps the events at 10 a minute before they get here.
class AnalyticsErrorReporter final : public ErrorReporter {
 public:
  // Installs itself as the log's reporter and takes itself out again when it goes.
  AnalyticsErrorReporter(engine::Analytics& analytics, Log& log);
  ~AnalyticsErrorReporter() override;
  AnalyticsErrorReporter(const AnalyticsErrorReporter&) = delete;
  AnalyticsErrorReporter& operator=(const AnalyticsErrorReporter&) = delete;

  void reportError(const std::string& message, const std::string& severity, const std::string& area) override;

 private:
  engine::Analytics& analytics_;
  Log& log_;
};

// Starts the analytics service once: the platform's keys record (apple or android)
// gets config `version` as its build name, the service its options (config `debug`
// for the simulator and debug modes), config `userID` the service's user id (the
// device id when it has none; absent in the simulator), and the log starts
// forwarding. `analytics` is then the app-wide handle the screens send through.
std::unique_ptr<AnalyticsErrorReporter> initAnalytics(engine::Analytics& analytics, Value& config, Log& log,
                                                      const std::string& deviceId);

}  // namespace vantrel
