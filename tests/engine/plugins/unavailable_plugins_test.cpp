#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/plugins/ads.hpp"
#include "engine/plugins/analytics.hpp"
#include "engine/plugins/chat.hpp"
#include "engine/plugins/push.hpp"
#include "engine/plugins/social_network.hpp"

namespace {

using namespace engine;

struct UnavailablePlugins : ::testing::Test {
  // The loop is built on this clock, so the clock must be declared first.
  VirtualClock clock;
  Loop loop{clock};
};

TEST_F(UnavailablePlugins, SocialNetworkFailsThroughTheLastLoginListener) {
  UnavailableSocialNetwork social(loop);
  std::vector<SocialEvent> first, events;
  social.request("me", "GET", Json::object());  // before any log-in: nobody to tell
  // The first listener gets only the answer to its own log-in. The second log-in replaces it, so
  // the later request, dialog and log-out answers go to the new one: one event against four.
  social.login("123", [&](const SocialEvent& e) { first.push_back(e); }, {"public_profile"});
  social.login("123", [&](const SocialEvent& e) { events.push_back(e); }, {"public_profile", "user_friends"});
  social.request("me/friends", "GET", {{"fields", "id,name"}});
  social.showDialog("feed", {{"link", "https://example.com"}});
  social.logout();
  EXPECT_TRUE(events.empty());  // never inside the call
  loop.runFrame();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].isError);
  ASSERT_EQ(events.size(), 4u);
  struct Expected {
    const char* type;
    const char* phase;
    bool isError;
  };
  // Answers come in the order of the calls. Logging out is the one thing that can succeed without
  // a network, so only that event is no error.
  const Expected expected[] = {
      {"session", "login", true}, {"request", "", true}, {"dialog", "", true}, {"session", "logout", false}};
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].type, expected[i].type) << i;
    EXPECT_EQ(events[i].phase, expected[i].phase) << i;
    EXPECT_EQ(events[i].isError, expected[i].isError) << i;
    EXPECT_FALSE(events[i].response) << i;
    EXPECT_TRUE(events[i].token.empty()) << i;
  }
}

TEST_F(UnavailablePlugins, PushRegistrationIsAnsweredByAnError) {
  UnavailablePush push(loop);
  std::vector<PushEvent> events;
  push.onEvent = [&](const PushEvent& e) { events.push_back(e); };
  EXPECT_FALSE(push.start({"app", "123456789012", {}}));
  push.registerForNotifications();
  // The answer must not arrive inside the call, because a caller may still be setting itself up.
  EXPECT_TRUE(events.empty());
  loop.runFrame();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].isError);
  EXPECT_EQ(events[0].type, "remoteRegistration");
  EXPECT_TRUE(events[0].token.empty());
}

TEST_F(UnavailablePlugins, AdsFailThroughEventsAndEventsDieWithTheirSource) {
  std::vector<AdEvent> events;
  {
    UnavailableAds ads(loop);
    ads.onEvent = [&](const AdEvent& e) { events.push_back(e); };
    EXPECT_FALSE(ads.init({}));
    EXPECT_FALSE(ads.createPlacement("FullscreenPlacement"));
    EXPECT_FALSE(ads.load("FullscreenPlacement"));
    EXPECT_FALSE(ads.show("FullscreenPlacement"));
    loop.runFrame();
    // Four refused calls leave two events, the second being a failure that names its placement, so
    // a refusal isn't always reported by an event.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].phase, AdPhase::Failed);
    EXPECT_EQ(events[1].placement, "FullscreenPlacement");
    EXPECT_TRUE(events[1].isError);
    // Leaves an event in the queue as the provider is destroyed; running it afterwards would call
    // into a dead object.
    ads.load("FullscreenPlacement");
  }
  loop.runFrame();  // the provider is gone: its pending event is dropped
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(UnavailablePlugins, ChatNeverConnectsAndReportsOnceFromService) {
  UnavailableChatClient chat;
  std::vector<int> errors;
  chat.onError = [&](int code, const std::string&) { errors.push_back(code); };
  // Without an earlier connect there is nothing to report.
  chat.service();
  EXPECT_FALSE(chat.connect({"ns.example.com:4533", "app", "1.0", "EU", "username=a&token=b", "Chat"}, "alice"));
  // connect returns false at once, but the error itself waits for the next service call.
  EXPECT_TRUE(errors.empty());
  chat.service();
  // The second call must stay silent: one failed connect gives one error, however often the client
  // is polled.
  chat.service();
  EXPECT_EQ(errors, std::vector<int>{UnavailableChatClient::kNotAvailable});
  // The name given to connect is kept even though the connection failed.
  EXPECT_EQ(chat.userId(), "alice");
  EXPECT_FALSE(chat.isConnected());
  EXPECT_FALSE(chat.sendPrivateMessage("bob", "hi"));
}

TEST_F(UnavailablePlugins, AnalyticsEventsHaveTheirFields) {
  // A recording service shows what the typed helpers send.
  struct Recording : Analytics {
    std::vector<std::pair<std::string, Json>> sent;
    bool init(const AnalyticsKeys&, const AnalyticsOptions&) override { return true; }
    void newEvent(const std::string& kind, const Json& fields) override { sent.emplace_back(kind, fields); }
    std::optional<std::string> userId() override { return "u"; }
  } analytics;
  analytics.designEvent("New game:Random");
  analytics.errorEvent("boom", ErrorSeverity::Critical, "NETWORK");
  ASSERT_EQ(analytics.sent.size(), 2u);
  // designEvent and errorEvent both end in the virtual newEvent, so a service that implements only
  // that still receives them with these fields.
  EXPECT_EQ(analytics.sent[0].first, "design");
  EXPECT_EQ(analytics.sent[0].second, (Json{{"event_id", "New game:Random"}}));
  EXPECT_EQ(analytics.sent[1].first, "error");
  EXPECT_EQ(analytics.sent[1].second, (Json{{"message", "boom"}, {"severity", "critical"}, {"area", "NETWORK"}}));
  EXPECT_STREQ(severityName(ErrorSeverity::Warning), "warning");
  EXPECT_STREQ(severityName(ErrorSeverity::Error), "error");

  UnavailableAnalytics none;
  EXPECT_FALSE(none.init({}, {}));
  // Sending to a service that never started must be harmless.
  none.designEvent("x");
  EXPECT_FALSE(none.userId());
}

}  // namespace
