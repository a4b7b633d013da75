/*
 * Checks how a player signs in, creates an account and edits the profile against a fake backend.
 * Login and account creation end alike: the token and id of the answer go into
 * connection_cookie.json and the token into the REST client, while a refused login leaves no file.
 * A profile update sends the differences, and a refused one leaves the local name as it was. In
 * the simulator, the social login just supplies the configured test account.
 */
#include <gtest/gtest.h>

#include "core/file_utils.hpp"
#include "model/player.hpp"
#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

class PlayerSignInTest : public ModelFixture {
 protected:
  PlayerSignInTest() : player(std::make_unique<Player>(playerServices())) { api().userId = kMyId; }
  ~PlayerSignInTest() override { player.reset(); }

  // Every backend address answers with the same body.
  void answerAll(int status, const std::string& body) {
    // The wildcard covers the paths and the loop the methods, so the tests do not depend on which
    // request a step sends.
    for (const char* method : {"GET", "POST", "PUT"}) http_.respond(method, std::string(kBase) + "/*", status, body);
  }
  // Empty when there is no session file, which the refusal test relies on.
  std::optional<Value> cookie() const { return loadJSON(files_, "connection_cookie.json"); }
  // Needs at least one request to have been sent, since back() on an empty list is undefined.
  Value lastBody() const { return Value::parse(http_.requests().back().body); }

  // Serves both sign-in and account creation, and has one member more than the session file may
  // hold.
  static constexpr const char* kSignedIn = R"({"objectId": "u42", "sessionToken": "r:session-42", "username": "ann"})";
  std::unique_ptr<Player> player;
};

TEST_F(PlayerSignInTest, SignInAndAccountCreationWriteTheSessionFileAndSettleOnce) {
  struct Case {
    const char* name;
    std::function<void(Deferred)> step;
  };
  const Case cases[] = {
      {"login",
       [this](Deferred d) {
         player->signIn().login(d, {{"username", "ann"}, {"password", "pw-secret"}});
       }},
      {"create_account",
       [this](Deferred d) {
         player->signIn().create_account(
             d,
             {{"username", "ann"}, {"password", "pw-secret"}, {"email", ""}, {"country", "US"}, {"picture", kAvatar}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the previous case, so that each step has to write its own.
    player->store().deleteCookie();
    answerAll(200, kSignedIn);
    Outcome outcome(loop_);
    outcome.run([&](Deferred d, const Values&) { c.step(d); });
    settle();
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 0);
    // An exact comparison, so the username of the answer must not end up in the file.
    EXPECT_EQ(cookie(), (Value{{"sessionToken", "r:session-42"}, {"objectId", "u42"}}));
    EXPECT_EQ(api().rest().sessionToken(), "r:session-42");
    EXPECT_FALSE(lastBody().contains("email"));  // an empty e-mail is left out
  }
  // Looks through the log of both cases, after success, for the password and the token.
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("pw-secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("r:session-42"), std::string::npos) << line;
  }
}

TEST_F(PlayerSignInTest, ARefusedSignInWritesNoSessionFile) {
  answerAll(404, R"({"code": 101, "error": "Invalid username/password."})");
  Outcome outcome(loop_);
  outcome.run([this](Deferred d, const Values&) {
    player->signIn().login(d, {{"username", "ann"}, {"password", "bad"}});
  });
  settle();
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(outcome.successes, 0);
  EXPECT_FALSE(cookie());
}

TEST_F(PlayerSignInTest, ProfileUpdateSendsOnlyWhatChanged) {
  player->profile->username = "ann";
  player->profile->displayName = "Ann";
  answerAll(200, R"({"updatedAt": "2025-06-15T14:06:40.000Z"})");

  Outcome same(loop_);
  same.run(player->signIn().updateProfile({{"displayName", "Ann"}}));
  settle();
  EXPECT_EQ(same.successes, 1);
  // Ann equals the display name already held, so there is nothing to send. The request still goes
  // out with an empty object, and the step succeeds.
  EXPECT_EQ(lastBody(), Value::object());

  Outcome renamed(loop_);
  renamed.run(player->signIn().updateProfile({{"username", "anna"}, {"country", "DE"}, {"gender", 2}}));
  settle();
  EXPECT_EQ(renamed.successes, 1);
  EXPECT_EQ(player->profile->username, "anna");
  // No displayName was given, yet the new username replaces Ann here too.
  EXPECT_EQ(player->profile->displayName, "anna");
  EXPECT_EQ(player->country, "DE");
  EXPECT_EQ(player->profile->gender, 2);

  answerAll(400, R"({"code": 202, "error": "taken"})");
  Outcome refused(loop_);
  refused.run(player->signIn().updateProfile({{"username", "bob"}}));
  settle();
  EXPECT_EQ(refused.failures, 1);
  // bob was refused, so the name from the previous update stands.
  EXPECT_EQ(player->profile->username, "anna");
}

TEST_F(PlayerSignInTest, SimulatorSocialLoginUsesTheTestAccount) {
  config()["simulator"] = true;
  config()["simulatorAccount"] = {{"username", "sim"}, {"password", "sim-pw"}};
  Outcome outcome(loop_);
  outcome.run(player->facebookLogin());
  settle();
  ASSERT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.values.at(0)["username"], "sim");
  // False goes with a username and password; a real social login gives true here.
  EXPECT_EQ(outcome.values.at(1), false);
  // The account is merely handed over, without contacting the backend.
  EXPECT_TRUE(http_.requests().empty());
}

}  // namespace
}  // namespace vantrel::testing
