/*
 * Checks the player's dealings with a social network, played by FakeSocialNetwork, and the random
 * avatar given to records without a picture. A social login has two stages, the network's own
 * login and then a request for the me profile, which races against a time-out; the outcome must
 * settle once, whichever comes first. Success hands on the sign-in parameters and a flag. The
 * access token is kept in memory and must reach neither the log nor the saved record.
 */
#include <gtest/gtest.h>

#include "../online/fake_social_network.hpp"
#include "avatar/avatar_model.hpp"
#include "model/player.hpp"
#include "model_fixture.hpp"
#include "online/fb_manager.hpp"

namespace vantrel::testing {
namespace {

class PlayerSocialTest : public ModelFixture {
 protected:
  // Members are built in the order of their declaration: the network, the manager that uses it,
  // then the player that receives the manager.
  PlayerSocialTest()
      : network(loop_),
        social(std::make_shared<FBManager>(network, loop_, config(), *services_.log)),
        player(std::make_unique<Player>(playerServices(social))) {
    player->country = "FR";
    player->profile->picture = kAvatar;
  }
  ~PlayerSocialTest() override { player.reset(); }

  FakeSocialNetwork network;
  std::shared_ptr<FBManager> social;
  std::unique_ptr<Player> player;
};

TEST_F(PlayerSocialTest, ASocialLoginGivesTheSignInParametersOnce) {
  network.answers["me"] = R"({"id": "10205", "name": "Ann"})";
  Outcome outcome(loop_);
  outcome.run(player->facebookLogin());
  settle();
  ASSERT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.failures, 0);
  // Country and picture are the values set in the fixture, the id comes from the me answer, and
  // the token with its expiry from the login.
  EXPECT_EQ(outcome.values.at(0), (Value{{"country", "FR"},
                                         {"authData",
                                          {{"facebook",
                                            {{"access_token", FakeSocialNetwork::kToken},
                                             {"id", "10205"},
                                             {"expiration_date", "2030-01-01T00:00:00Z"}}}}},
                                         {"picture", kAvatar}}));
  EXPECT_EQ(outcome.values.at(1), true);
  EXPECT_EQ(player->token, FakeSocialNetwork::kToken) << "kept for the run";
  // Runs the clock beyond the time-out, to show that it has no effect after a success.
  settle(PlayerSocial::kProfileTimeoutMs + 1000);
  EXPECT_EQ(outcome.successes + outcome.failures, 1) << "the time-out does not settle it again";
  for (const auto& line : lines) EXPECT_EQ(line.find(FakeSocialNetwork::kToken), std::string::npos) << line;
  EXPECT_EQ(player->toValue().dump().find(FakeSocialNetwork::kToken), std::string::npos) << "the token is not saved";
}

TEST_F(PlayerSocialTest, ARefusedLoginFailsWithTheEventAndNoToken) {
  network.loginAnswer = FakeSocialNetwork::refusal();
  Outcome outcome(loop_);
  outcome.run(player->facebookLogin());
  settle(PlayerSocial::kProfileTimeoutMs + 1000);
  EXPECT_EQ(outcome.successes, 0);
  ASSERT_EQ(outcome.failures, 1);
  // The failure carries the network's own event, including the phase that went wrong.
  EXPECT_EQ(outcome.values.at(0)["isError"], true);
  EXPECT_EQ(outcome.values.at(0)["phase"], "login");
  EXPECT_FALSE(player->token);
  EXPECT_TRUE(network.requests.empty()) << "no profile asked";
}

TEST_F(PlayerSocialTest, AProfileThatNeverComesFailsAfterTheTimeOutOnly) {
  Outcome outcome(loop_);
  outcome.run(player->facebookLogin());  // "me" never answers
  settle();
  ASSERT_EQ(network.requests.size(), 1u);
  // Stops 1000 short of the time-out; the 1500 that follow lead past it.
  advance(PlayerSocial::kProfileTimeoutMs - 1000);
  EXPECT_EQ(outcome.successes + outcome.failures, 0) << "still waiting";
  advance(1500);
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(outcome.values.at(0)["errorMessage"], "timeout");

  // The profile comes after all: the step stays settled once.
  network.answer(R"({"id": "10205"})");
  settle();
  EXPECT_EQ(outcome.successes, 0);
  EXPECT_EQ(outcome.failures, 1);
}

TEST_F(PlayerSocialTest, WithoutASocialNetworkTheLoginFailsOnALaterTurn) {
  // Replaces the fixture's player with one whose services were made without a social manager.
  player = std::make_unique<Player>(playerServices());
  Outcome outcome(loop_);
  outcome.run(player->facebookLogin());
  // Read before the loop has turned: a caller can still attach its handlers before the failure
  // reaches them.
  EXPECT_EQ(outcome.failures, 0) << "never inside the call";
  settle();
  EXPECT_EQ(outcome.failures, 1);
}

TEST_F(PlayerSocialTest, ExpiryIsWrittenAsUtc) {
  // 0 is the epoch and the 2030 value a midnight. 1750000000 has an hour, minute and second other
  // than zero, so a lost time of day or a shift to local time would show.
  const std::pair<std::int64_t, const char*> cases[] = {
      {1893456000, "2030-01-01T00:00:00Z"}, {0, "1970-01-01T00:00:00Z"}, {1750000000, "2025-06-15T15:06:40Z"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(PlayerSocial::isoUtc(seconds), text);
}

TEST_F(PlayerSocialTest, FriendsOfASocialPlayerAskTheNetworkForThoseWhoPlay) {
  network.answers["me/friends"] = R"({"data": [{"id": "77", "name": "Zoe"}]})";
  // Logs in on the manager directly; whether the player counts as connected is set in each case.
  social->login([](bool, const engine::SocialEvent&) {});
  settle();
  struct Case {
    const char* name;
    bool connected;
    Value list;
    // The total since the test began, not the number for this case.
    std::size_t requests;
  };
  // A player who is not connected, or an empty list, asks nothing. The first connected list raises
  // the total to 1, and the fourth case leaves it at 1, because the friends already fetched are
  // kept.
  const Case cases[] = {
      {"not connected", false, Value::array({userRecord("f1", "Zoe")}), 0},
      {"connected, empty list", true, Value::array(), 0},
      {"connected", true, Value::array({userRecord("f1", "Zoe")}), 1},
      {"connected, list kept", true, Value::array({userRecord("f1", "Zoe")}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->isFacebookConnectedFlag = c.connected;
    player->refresh().receiveFriends(c.list);
    settle();
    EXPECT_EQ(network.requests.size(), c.requests);
  }
  ASSERT_TRUE(social->playingFriends());
  EXPECT_EQ((*social->playingFriends())[0]["name"], "Zoe");
  // f1 came in three lists and is still one friend, and the empty list in between removed nobody.
  EXPECT_EQ(player->friends.size(), 1u);
}

TEST_F(PlayerSocialTest, ResetLogsOutOfTheSocialNetwork) {
  player->reset();
  // The logout happens although this player was not marked as connected.
  EXPECT_EQ(network.logouts, 1);
}

TEST_F(PlayerSocialTest, NewRecordsWithoutAPictureGetAFreeRandomAvatar) {
  const AvatarModel avatars;
  // Decodes the avatar and checks each part against the free elements and colors of the category
  // at the same position.
  auto isFree = [&](const std::string& code) {
    // Comes first, so that only a valid code is decoded.
    if (!avatars.isValidCode(code)) return false;
    const AvatarList list = avatars.getListFromCode(code);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const AvatarCategory& category = *avatars.getCategoryForPos(static_cast<int>(i));
      const auto& free = category.freeElements;
      if (std::find(free.begin(), free.end(), list[i].element) == free.end()) return false;
      // A category without freeColors puts no limit on the color, so the element alone decides.
      if (category.freeColors) {
        const auto& colors = *category.freeColors;
        if (std::find(colors.begin(), colors.end(), list[i].color) == colors.end()) return false;
      }
    }
    return true;
  };
  player->reset();  // a first-run profile
  EXPECT_TRUE(isFree(player->profile->picture)) << player->profile->picture;
  // This record has no picture key at all.
  player->refresh().receiveFriends(Value::array({{{"objectId", "f9"}, {"username", "nopic"}}}));
  ASSERT_EQ(player->friends.size(), 1u);
  EXPECT_TRUE(isFree(player->friends[0]->picture)) << player->friends[0]->picture;
}

}  // namespace
}  // namespace vantrel::testing
