/*
 * Feeds log lines and design events through the file-backed analytics service and reads the
 * resulting event file back, one JSON value per line. Starting the service hands back a reporter
 * that turns log lines into error events for as long as it lives, so each test keeps it in a local
 * variable. The last test swaps in a recording service to look at the keys, options and user id
 * chosen at start.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "engine/plugins/local_analytics.hpp"
#include "online/analytics.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

constexpr const char* kGameKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kSecretKey = "fedcba9876543210fedcba9876543210fedcba98";

class AnalyticsTest : public OnlineFixture {
 protected:
  // The build name differs from the version, so seeing 2.3 in the events and keys later proves
  // that the start replaced it.
  AnalyticsTest() : analytics(files_) {
    config()["analyticsKeys"]["android"] = {{"build_name", "old"}, {"game_key", kGameKey}, {"secret_key", kSecretKey}};
    config()["version"] = "2.3";
  }

  std::vector<Value> events() const {
    std::vector<Value> all;
    std::ifstream in(root_ / "docs" / engine::LocalAnalytics::kEventsFile);
    for (std::string line; std::getline(in, line);) all.push_back(Value::parse(line));
    return all;
  }
  std::string eventFile() const {
    std::ifstream in(root_ / "docs" / engine::LocalAnalytics::kEventsFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::unique_ptr<AnalyticsErrorReporter> start() {
    return initAnalytics(analytics, config(), *services_.log, "dev-1");
  }

  engine::LocalAnalytics analytics;
};

TEST_F(AnalyticsTest, LogWarningsAndWorseBecomeErrorEventsTenInEachMinute) {
  // Level 4 would be sent, but no reporter exists yet, so this line reaches the printed log only.
  log().write("EARLY", "before the service started", 4);
  auto reporter = start();
  log().write("GAME", "debug line");
  log().write("GAME", "info line", 2);
  log().write("GAME", "a warning", 3);
  log().write("SERVER", "an error", 4);
  log().write("MAIN", "a crash", 5);
  // These nine and the three above make 12 lines that qualify. Ten fit into the minute, so the
  // three heads and seven of the nine are sent.
  for (int i = 0; i < 9; ++i) log().write("GAME", "more " + std::to_string(i), 4);

  std::vector<Value> sent = events();
  ASSERT_EQ(sent.size(), 10u) << "12 lines of level 3 and up in the first minute: ten are sent";
  const std::pair<const char*, const char*> heads[] = {{"warning", "GAME"}, {"error", "SERVER"}, {"critical", "MAIN"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i]["kind"], "error");
    EXPECT_EQ(sent[i]["severity"], heads[i].first);
    EXPECT_EQ(sent[i]["area"], heads[i].second);
    EXPECT_EQ(sent[i]["build"], "2.3");
  }
  EXPECT_EQ(sent[0]["message"], "a warning");
  EXPECT_TRUE(logged("before the service started")) << "still printed";

  // A full minute, 60000 ms, opens a new allowance. The total is 10 + 1 = 11, so the two lines
  // over the limit are dropped, not sent late.
  advance(60000);
  log().write("GAME", "next minute", 3);
  sent = events();
  ASSERT_EQ(sent.size(), 11u);
  EXPECT_EQ(sent.back()["message"], "next minute");

  reporter.reset();
  // Only one of this minute's ten events has been used, so the limit cannot be what holds this
  // line back; the destroyed reporter is.
  log().write("GAME", "after the reporter left", 4);
  EXPECT_EQ(events().size(), 11u);
}

TEST_F(AnalyticsTest, ScreensSendDesignEventsThroughTheSameService) {
  auto reporter = start();
  analytics.designEvent("New game:Random");
  analytics.newEvent("design", {{"event_id", "Statistics"}, {"password", "not for the file"}});
  const std::vector<Value> sent = events();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (Value{{"kind", "design"}, {"build", "2.3"}, {"event_id", "New game:Random"}}));
  EXPECT_FALSE(sent[1].contains("password"));
}

TEST_F(AnalyticsTest, NoSecretReachesTheEventFile) {
  const std::string apiKey = config()["parse"]["prod"]["apiKey"];
  auto reporter = start();
  log().write("SERVER", "request refused with key " + apiKey, 4);
  // Levels 3 and 4 both become events, so these texts do head for the file and the keys must be
  // taken out on the way.
  log().write("ANALYTICS", std::string("keys ") + kGameKey + " / " + kSecretKey, 3);
  analytics.designEvent("Login:Facebook");
  const std::string file = eventFile();
  // An empty file would pass every search below without proving anything.
  ASSERT_FALSE(file.empty());
  for (const std::string& secret : {apiKey, std::string(kGameKey), std::string(kSecretKey)})
    EXPECT_EQ(file.find(secret), std::string::npos) << secret;
}

// Answers the user id the test gives and remembers how it was started.
class RecordingAnalytics final : public engine::Analytics {
 public:
  std::optional<std::string> id;
  engine::AnalyticsKeys keys;
  engine::AnalyticsOptions options;
  bool init(const engine::AnalyticsKeys& k, const engine::AnalyticsOptions& o) override {
    keys = k;
    options = o;
    return true;
  }
  void newEvent(const std::string&, const engine::Json&) override {}
  std::optional<std::string> userId() override { return id; }
};

TEST_F(AnalyticsTest, StartTakesThePlatformsKeysAndSetsTheUserId) {
  struct Case {
    const char* name;
    bool apple;
    bool simulator;
    std::optional<std::string> serviceId;
    std::optional<std::string> userID;
  };
  // The service's own id wins, and the device id passed at start stands in when there is none. In
  // the Apple simulator neither is used and userID is absent.
  const Case cases[] = {{"android device", false, false, "svc-7", "svc-7"},
                        {"no id from the service", false, false, std::nullopt, "dev-1"},
                        {"apple simulator", true, true, "svc-7", std::nullopt}};
  config()["analyticsKeys"]["apple"] = {{"build_name", "old"}, {"game_key", "apple-game"}, {"secret_key", "s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config()["apple"] = c.apple;
    config()["simulator"] = c.simulator;
    // A leftover value makes each case prove something: it must be overwritten, or removed in the
    // simulator.
    config()["userID"] = "stale";
    RecordingAnalytics service;
    service.id = c.serviceId;
    auto reporter = initAnalytics(service, config(), *services_.log, "dev-1");
    EXPECT_EQ(service.keys.gameKey, c.apple ? "apple-game" : kGameKey);
    EXPECT_EQ(service.keys.buildName, "2.3");
    EXPECT_EQ(config()["analyticsKeys"][c.apple ? "apple" : "android"]["build_name"], "2.3");
    EXPECT_TRUE(service.options.sendUnhandledErrors);
    EXPECT_EQ(service.options.maxUnhandledErrors, 10);
    EXPECT_EQ(service.options.fpsIntervalSeconds, 30);
    EXPECT_EQ(service.options.maxArchivedEvents, 1024);
    EXPECT_TRUE(service.options.debug) << "config debug is on in the fixture";
    if (c.userID)
      EXPECT_EQ(config()["userID"], *c.userID);
    else
      EXPECT_FALSE(config().contains("userID"));
  }
}

}  // namespace
}  // namespace vantrel::testing
