/*
 * Starts the analytics service from the config and forwards the log's reports to it as "error"
 * events. initAnalytics completes the platform's key record, starts the service, settles the
 * config's userID and hands back the reporter. The caller has to keep that pointer, because
 * destroying the reporter ends the forwarding.
 */
#include "online/analytics.hpp"

namespace vantrel {

namespace {

// Anything that is not text, such as an absent key, becomes an empty string.
std::string text(const Value& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

engine::AnalyticsOptions startOptions(bool debug) {
  engine::AnalyticsOptions o;
  o.sendSystemInfo = true;
  o.sendUnhandledErrors = true;
  o.maxUnhandledErrors = 10;
  o.sendFps = true;
  o.fpsIntervalSeconds = 30;
  o.sendWhileRoaming = true;
  o.archiveEvents = true;
  o.maxArchivedEvents = 1024;
  o.runInSimulator = debug;
  o.debug = debug;
  return o;
}

}  // namespace

AnalyticsErrorReporter::AnalyticsErrorReporter(engine::Analytics& analytics, Log& log)
    : analytics_(analytics), log_(log) {
  log_.setReporter(this);
}

// Keeps the log from calling a reporter that no longer exists.
AnalyticsErrorReporter::~AnalyticsErrorReporter() { log_.setReporter(nullptr); }

void AnalyticsErrorReporter::reportError(const std::string& message, const std::string& severity,
                                         const std::string& area) {
  analytics_.newEvent("error", {{"message", message}, {"severity", severity}, {"area", area}});
}

std::unique_ptr<AnalyticsErrorReporter> initAnalytics(engine::Analytics& analytics, Value& config, Log& log,
                                                      const std::string& deviceId) {
  const char* platform = truthy(field(config, "apple")) ? "apple" : "android";
  Value& keys = config["analyticsKeys"][platform];
  // Written into the config's own record, and before init, which reads it back from there.
  keys["build_name"] = field(config, "version");
  analytics.init({text(field(keys, "build_name")), text(field(keys, "game_key")), text(field(keys, "secret_key"))},
                 startOptions(truthy(field(config, "debug"))));
  if (truthy(field(config, "simulator"))) {
    config.erase("userID");
  } else {
    // Asked after init, with the device id as the fallback.
    config["userID"] = analytics.userId().value_or(deviceId);
  }
  return std::make_unique<AnalyticsErrorReporter>(analytics, log);
}

}  // namespace vantrel
