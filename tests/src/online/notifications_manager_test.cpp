/*
 * Drives NotificationsManager through its push service and a backend function that the fixture
 * supplies. A token event from the push service leads to a backend call, and the installation id
 * in the answer ends up in the cookie file, which cookie() reads back. LocalPush delivers a token,
 * SilentPush never does and UnavailablePush reports an error, so the tests cover success, time-out
 * and refusal. Because these steps run on the loop, tests call settle or advance before they look
 * at the outcome.
 */
#include <gtest/gtest.h>

#include "engine/plugins/local_push.hpp"
#include "online/notifications_manager.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

// A push service that answers only when the test says so (a declined permission never answers).
class SilentPush final : public engine::Push {
 public:
  bool start(const engine::PushSettings&) override { return true; }
  void registerForNotifications() override { ++registrations; }
  int registrations = 0;
};

class NotificationsTest : public OnlineFixture {
 protected:
  // What the backend answers each registration; the registered tokens in order.
  Value answer = {{"response", {{"objectId", "inst-1"}}}};
  std::vector<std::string> registered;

  NotificationsManager::RegisterDevice backend() {
    // The answer is posted rather than given inside the call, as a network answer would be. The
    // member is read when the posted step runs, so the value it holds at that moment is the one
    // delivered.
    return [this](const std::string& token, NotificationsManager::Answer done) {
      registered.push_back(token);
      loop_.post([this, done] { done(answer); });
    };
  }
  std::optional<Value> cookie() const {
    const auto text = files_.read(NotificationsManager::kCookieFile, engine::Folder::Documents);
    // A missing file gives nullopt, which lets a test tell "nothing was kept" from kept content.
    if (!text) return std::nullopt;
    return Value::parse(*text);
  }
  void platform(bool apple) {
    // Both flags are written so that exactly one is true, whatever the base config holds.
    config()["apple"] = apple;
    config()["android"] = !apple;
  }
};

TEST_F(NotificationsTest, AppleRegistrationCreatesTheInstallationAndKeepsItsId) {
  platform(true);
  engine::LocalPush push(loop_, files_);
  NotificationsManager manager(push, loop_, files_, config(), *services_.log, backend());
  manager.registerDevice();
  // The token does not arrive inside registerDevice, so the wait is visible until the loop runs.
  EXPECT_TRUE(manager.waitingForToken());
  settle();
  EXPECT_FALSE(manager.waitingForToken());
  const std::string token = push.deviceToken();
  ASSERT_EQ(token.size(), 64u);
  EXPECT_EQ(registered, std::vector<std::string>{token});
  EXPECT_EQ(cookie(), (Value{{"installation_id", "inst-1"}, {"device_token", token}}));

  manager.registerDevice();  // every home refresh registers again, as the same device
  settle();
  EXPECT_EQ(registered, (std::vector<std::string>{token, token}));
  // Runs the full limit after the answer: a timer still armed would fire here and log the removal.
  advance(NotificationsManager::kRegistrationTimeoutMs);
  EXPECT_FALSE(logged("Remove parse installation")) << "the answered registration disarmed its limit";
}

TEST_F(NotificationsTest, AppleRegistrationWithoutAnswerTimesOutAfterThirtySeconds) {
  platform(true);
  SilentPush push;
  NotificationsManager manager(push, loop_, files_, config(), *services_.log, backend());
  manager.registerDevice();
  EXPECT_EQ(push.registrations, 1);
  // Stops 100 ms before the limit, then goes 200 ms further and so ends 100 ms after it. The pair
  // pins the time-out from both sides.
  advance(NotificationsManager::kRegistrationTimeoutMs - 100);
  EXPECT_TRUE(manager.waitingForToken());
  EXPECT_FALSE(logged("Remove parse installation"));
  advance(200);
  EXPECT_FALSE(manager.waitingForToken());
  EXPECT_TRUE(logged("Remove parse installation"));
  EXPECT_TRUE(registered.empty());
  EXPECT_FALSE(cookie());
}

TEST_F(NotificationsTest, AndroidKeepsTheTokenUntilTheNextRegistration) {
  platform(false);
  engine::LocalPush push(loop_, files_);
  NotificationsManager manager(push, loop_, files_, config(), *services_.log, backend());
  manager.registerDevice();  // no token yet: nothing to do
  EXPECT_FALSE(manager.waitingForToken());
  // On this platform a token event is only stored: deviceToken() returns it, but the backend hears
  // nothing until registerDevice is called.
  push.registerForNotifications();  // the push service's token arrives before the first refresh
  settle();
  EXPECT_EQ(manager.deviceToken(), push.deviceToken());
  EXPECT_TRUE(registered.empty());
  manager.registerDevice();
  settle();
  EXPECT_EQ(registered, std::vector<std::string>{push.deviceToken()});
  EXPECT_TRUE(cookie());
}

TEST_F(NotificationsTest, AFailedInstallationLeavesTheKeptFileAlone) {
  platform(true);
  const Value kept = {{"installation_id", "old"}, {"device_token", "old-token"}};
  struct Case {
    const char* name;
    Value answer;
  };
  // What the three answers share is that none has an objectId inside "response": it is empty,
  // empty beside an error, or holds another field. Without an id there is nothing to keep, so the
  // old cookie must survive.
  const Case cases[] = {{"no response", Value::object()},
                        {"an error", {{"error", "unauthorized"}, {"code", 0}, {"response", Value::object()}}},
                        {"no id", {{"response", {{"createdAt", "now"}}}}}};
  engine::LocalPush push(loop_, files_);
  NotificationsManager manager(push, loop_, files_, config(), *services_.log, backend());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, so a case that changed the file cannot affect the next one.
    ASSERT_TRUE(files_.write(NotificationsManager::kCookieFile, kept.dump()));
    answer = c.answer;
    manager.registerDevice();
    settle();
    EXPECT_EQ(cookie(), kept);
  }
}

TEST_F(NotificationsTest, ReceivedNotificationsAndErrorsAreOnlyLogged) {
  platform(true);
  engine::LocalPush push(loop_, files_);
  NotificationsManager manager(push, loop_, files_, config(), *services_.log, backend());
  push.deliver("your_turn", {{"matchId", "m-9"}});
  settle();
  EXPECT_TRUE(logged("New event: your_turn - content: {\"matchId\":\"m-9\"}"));
  EXPECT_FALSE(manager.deviceToken());
  EXPECT_TRUE(registered.empty());

  engine::UnavailablePush none(loop_);
  NotificationsManager refused(none, loop_, files_, config(), *services_.log, backend());
  refused.registerDevice();
  settle();
  EXPECT_FALSE(refused.waitingForToken()) << "the error event ends the wait at once";
  EXPECT_TRUE(logged("Remove parse installation"));
  EXPECT_FALSE(cookie());
}

}  // namespace
}  // namespace vantrel::testing
