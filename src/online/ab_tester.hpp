#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/core/wall_clock.hpp"
#include "engine/io/files.hpp"
#include "engine/io/http.hpp"

namespace vantrel {

class Log;

// The client of the A/B-testing service: keeps the service's token ("usk") and the
// last experiment list ("experiments.json") in the documents folder, answers
// attribute lookups from that list with the resource defaults behind it, asks for
// an experiment's activation when a lookup touches it while inactive, and posts
// goal events stamped with the local time and zone offset.
class ABTester {
 public:
  static constexpr const char* kTokenFile = "usk";
  static constexpr const char* kExperimentsFile = "experiments.json";
  static constexpr const char* kDefaultsFile = "data/abtesting/default_ab_testing.json";
  static constexpr const char* kSessionTimer = "maximize-sessions-length";

  using ReadyCallback = std::function<void(const engine::HttpResponse& response)>;
  // The device's current zone abbreviation, as "%Z" formats it.
  using ZoneName = std::function<std::string()>;

  struct Params {
    std::optional<std::string> userID;
    std::optional<std::string> country;
  };

  // Contacts nothing until init. Everything handed in must outlive it.
  ABTester(engine::Loop& loop, engine::Http& http, const engine::Files& files, const Value& config, Log& log,
           const engine::WallClock& clock, ZoneName zoneName);
  ~ABTester();
  ABTester(const ABTester&) = delete;
  ABTester& operator=(const ABTester&) = delete;

  void init(const Params& params, ReadyCallback callback);
  void loadExperiments(ReadyCallback callback);
  void finishedLoading(const engine::HttpResponse& response);
  void saveToken(const std::string& token);
  void processExperiments(const Value& list);
  void receiveExperiments(const engine::HttpResponse& response);
  void activateExperiment(const std::string& name);

  // Attribute name to {value, type} for one element of one screen.
  Value getAttributes(const std::string& element, const std::string& screen);
  void achieveGoal(const std::string& goal);

  void startSessionTimer(const std::string& goal);
  void stopSessionTimer(const std::string& goal);
  void setSessionCount(const std::string& goal, double n);
  void increaseSessionCount(const std::string& goal, double amount);
  void suspendSession();
  void resumeSession();
  // The session's events, logged and not sent; empty without a token or a user.
  Value endSession();

  // "2015-06-01T14:03:22+02": local date and time, then the zone's offset.
  std::string timestamp() const;

  const Value& userID() const { return userID_; }
  const std::string& country() const { return country_; }
  const std::optional<std::string>& apiToken() const { return apiToken_; }
  const std::set<std::string>& activeGoals() const { return activeGoals_; }
  const Value& sessionData() const { return sessionData_; }
  std::int64_t suspendedTime() const { return suspendedTime_; }
  bool ready() const { return ready_; }

 private:
  std::string baseURL() const;
  std::string projectKey() const;
  void send(engine::HttpRequest request, std::function<void(const engine::HttpResponse&)> onDone);
  void onSystemEvent(const std::string& type);

  engine::Loop& loop_;
  engine::Http& http_;
  const engine::Files& files_;
  const Value& config_;
  Log& log_;
  const engine::WallClock& clock_;
  ZoneName zoneName_;

  Value userID_ = 0;
  std::string country_ = "uk";
  Value defaultAttributes_ = Value::object();
  std::optional<std::string> apiToken_;
  std::set<std::string> activeGoals_;
  Value sessionData_ = Value::object();
  std::optional<std::int64_t> lastSuspend_;
  std::int64_t suspendedTime_ = 0;
  bool ready_ = false;
  ReadyCallback readyCallback_;
  engine::ListenerId systemListener_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
