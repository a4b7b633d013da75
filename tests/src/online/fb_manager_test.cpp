#include <gtest/gtest.h>

#include "fake_social_network.hpp"
#include "online/fb_manager.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

constexpr const char* kFriends = R"({"data": [
  {"id": "101", "name": "Ann", "picture": {"data": {"url": "https://pics/ann.jpg"}}},
  {"id": 202, "name": "Bob"},
  {"name": "no id"}], "paging": {}})";

class FBManagerTest : public OnlineFixture {
 protected:
  FBManagerTest() : network(loop_), client(network, loop_) { config()["facebook"]["prod"]["id"] = "app-123"; }

  struct FriendsHeard {
    int calls = 0;
    bool isError = false;
    Value result;
    FBManager::FriendsCallback callback() {
      return [this](bool error, const Value& v) {
        ++calls;
        isError = error;
        result = v;
      };
    }
  };

  FakeSocialNetwork network;
  FBManager client;
};

TEST_F(FBManagerTest, LoginAsksTheBasePermissionsAndReportsTheOutcome) {
  struct Case {
    const char* name;
    engine::SocialEvent answer;
    bool isError;
  };
  const Case cases[] = {{"granted", FakeSocialNetwork::success(), false},
                        {"refused", FakeSocialNetwork::refusal(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    network.loginAnswer = c.answer;
    int calls = 0;
    bool isError = !c.isError;
    std::string token;
    client.login(
        [&](bool error, const engine::SocialEvent& event) {
          ++calls;
          isError = error;
          token = event.token;
        },
        {"email"});
    EXPECT_EQ(calls, 0) << "never inside the call";
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(isError, c.isError);
    if (!c.isError) {
      EXPECT_EQ(token, FakeSocialNetwork::kToken);
    }
    EXPECT_EQ(network.appIds.back(), "app-123");
    EXPECT_EQ(network.permissions.back(), (std::vector<std::string>{"public_profile", "user_friends", "email"}));
  }
  for (const auto& line : lines) EXPECT_EQ(line.find(FakeSocialNetwork::kToken), std::string::npos) << line;
}

TEST_F(FBManagerTest, PlayingFriendsAreAskedOnceAndKeptForTheRun) {
  client.login([](bool, const engine::SocialEvent&) {});
  network.answers["me/friends"] = kFriends;
  FriendsHeard first, second, later;
  client.getPlayingFriends(first.callback());
  client.getPlayingFriends(second.callback());
  settle();
  ASSERT_EQ(network.requests.size(), 1u);
  EXPECT_EQ(network.requests[0].path, "me/friends");
  for (const FriendsHeard* heard : {&first, &second}) {
    EXPECT_EQ(heard->calls, 1);
    EXPECT_FALSE(heard->isError);
    EXPECT_EQ(heard->result,
              (Value::array({
                  {{"id", "101"}, {"name", "Ann"}, {"picture", {{"data", {{"url", "https://pics/ann.jpg"}}}}}},
                  {{"id", "202"}, {"name", "Bob"}, {"picture", {{"data", {{"url", ""}}}}}},
              })));
  }
  client.getPlayingFriends(later.callback());
  EXPECT_EQ(later.calls, 0) << "a kept list still answers on a later turn";
  settle();
  EXPECT_EQ(later.calls, 1);
  EXPECT_EQ(later.result, first.result);
  EXPECT_EQ(network.requests.size(), 1u);

  // A log-out forgets the list: the next account asks again.
  client.logout();
  EXPECT_EQ(network.logouts, 1);
  EXPECT_FALSE(client.playingFriends());
  client.getPlayingFriends(later.callback());
  settle();
  EXPECT_EQ(network.requests.size(), 2u);
}

TEST_F(FBManagerTest, AFailedListIsReportedAndAskedAgainNextTime) {
  client.login([](bool, const engine::SocialEvent&) {});
  network.failures["me/invitable_friends"] = R"({"error": {"message": "denied"}})";
  FriendsHeard heard;
  client.getInvitableFriends(heard.callback());
  settle();
  EXPECT_EQ(heard.calls, 1);
  EXPECT_TRUE(heard.isError);
  EXPECT_EQ(heard.result, R"({"error": {"message": "denied"}})");
  EXPECT_FALSE(client.invitableFriends());
  network.failures.clear();
  network.answers["me/invitable_friends"] = kFriends;
  client.getInvitableFriends(heard.callback());
  settle();
  EXPECT_FALSE(heard.isError);
  EXPECT_EQ(network.requests.size(), 2u);
}

TEST_F(FBManagerTest, ARequestThatNeverAnswersTimesOutAndFreesTheQueue) {
  client.login([](bool, const engine::SocialEvent&) {});
  int profiles = 0;
  client.getProfile([&](const Value&) { ++profiles; });  // "me" never answers
  FriendsHeard friends;
  client.getPlayingFriends(friends.callback());
  settle();
  ASSERT_EQ(network.requests.size(), 1u) << "one request at a time";
  advance(FBManager::kRequestTimeoutMs);
  EXPECT_EQ(profiles, 0) << "a profile that cannot be had calls nothing";
  ASSERT_EQ(network.requests.size(), 2u);
  EXPECT_EQ(network.requests[1].path, "me/friends");

  // The late profile arrives while the friends request is out: it is not a list.
  network.answer(R"({"id": "555", "name": "Me"})");
  settle();
  EXPECT_EQ(profiles, 0);
  EXPECT_EQ(friends.calls, 1);
  EXPECT_TRUE(friends.isError);
  EXPECT_FALSE(client.playingFriends()) << "nothing wrong is kept";
}

TEST_F(FBManagerTest, TheProfileArrivesDecoded) {
  client.login([](bool, const engine::SocialEvent&) {});
  network.answers["me"] = R"({"id": "555", "name": "Me"})";
  Value profile;
  client.getProfile([&](const Value& p) { profile = p; });
  settle();
  EXPECT_EQ(profile["id"], "555");
}

}  // namespace
}  // namespace vantrel::testing
