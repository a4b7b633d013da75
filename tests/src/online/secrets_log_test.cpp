/*
 * Runs log-in, sign-up, social log-in, a failing cloud call and a push installation against canned
 * answers that contain secrets, then searches the captured log for them. Because the answers echo
 * passwords and tokens, a line that printed one untouched would be found by expectNoSecretInLog().
 */
#include <gtest/gtest.h>

#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

constexpr const char* kPassword = "Sup3r-S3cret!";
constexpr const char* kAccessToken = "EAAGsocialAccessToken0123";

class SecretsLogTest : public OnlineFixture {
 protected:
  SecretsLogTest() {
    config()["debug"] = true;  // every level is printed
    const std::string base = kBase;
    http_.respond("POST", base + "/login", 200,
                  R"({"objectId":"u1","username":"ann","sessionToken":"r:LOGINTOKEN","password":"Sup3r-S3cret!"})");
    // Sign-up and social log-in share this address. The authData field tells them apart and
    // decides which token comes back, and the social answer also returns the access token it was
    // sent.
    http_.route("POST", base + "/users", [](const engine::HttpRequest& request) {
      engine::HttpResponse r;
      r.status = 201;
      const Value body = Value::parse(request.body);
      if (body.contains("authData")) {
        r.body = Value({{"objectId", "u3"}, {"sessionToken", "r:SOCIALTOKEN"}, {"authData", body["authData"]}}).dump();
      } else {
        r.body = R"({"objectId":"u2","createdAt":"2025-06-15T10:00:00.000Z","sessionToken":"r:SIGNUPTOKEN"})";
      }
      return r;
    });
    // A game-server failure that echoes what it was sent.
    http_.respond(
        "POST", base + "/functions/me", 400,
        Value({{"code", 141},
               {"error", Value({{"code", 105}, {"sessionToken", "r:SIGNUPTOKEN"}, {"password", kPassword}}).dump()}})
            .dump());
  }

  // Looks for plain substrings, so a secret is also found inside JSON text nested in another
  // answer. A new token or key used in these tests has to be added to the list to be checked.
  void expectNoSecretInLog() {
    // With an empty log the loop would pass without having checked anything.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      for (const std::string& secret :
           {std::string(kPassword), std::string(kAccessToken), std::string("r:LOGINTOKEN"),
            std::string("r:SIGNUPTOKEN"), std::string("r:SOCIALTOKEN"), std::string(kAppId), std::string(kApiKey),
            std::string("switched-app-id"), std::string("switched-rest-key")}) {
        EXPECT_EQ(line.find(secret), std::string::npos) << "secret " << secret << " in: " << line;
      }
    }
  }
};

TEST_F(SecretsLogTest, LogInSignUpAndSocialLogInLogNoSecret) {
  // The new keys take effect at init(), and both are among the secrets searched for.
  api().changeParseKey("switched-app-id", "switched-rest-key");
  api().init();

  Heard login, signup, social, state;
  api().request("connect", {{"username", "ann"}, {"password", kPassword}}, login.callback());
  settle();
  ASSERT_FALSE(login.isError);
  EXPECT_EQ(login.data["sessionToken"], "r:LOGINTOKEN");  // the caller still gets it
  EXPECT_EQ(api().rest().sessionToken(), "r:LOGINTOKEN");

  api().request("account/create", {{"username", "ann"}, {"password", kPassword}, {"country", "FR"}, {"picture", "p"}},
                signup.callback());
  settle();
  ASSERT_FALSE(signup.isError);
  EXPECT_EQ(api().rest().sessionToken(), "r:SIGNUPTOKEN");

  // Has to come between sign-up and social log-in: the token installed now is the one that the
  // canned failure repeats inside its error text.
  api().request("player/state", {{"platform", "android"}}, state.callback());
  settle();
  ASSERT_TRUE(state.isError);
  EXPECT_EQ(state.data["code"], 141);

  const Value authData = {
      {"facebook", {{"access_token", kAccessToken}, {"id", "fb42"}, {"expiration_date", "2025-08-01T10:00:00Z"}}}};
  api().request("facebook_connect", {{"country", "FR"}, {"authData", authData}, {"picture", "p"}}, social.callback());
  settle();
  ASSERT_FALSE(social.isError);
  EXPECT_EQ(api().rest().sessionToken(), "r:SOCIALTOKEN");

  EXPECT_TRUE(logged("Result: "));
  EXPECT_TRUE(logged("fb42"));  // the rest of the answer is still shown
  expectNoSecretInLog();
}

TEST_F(SecretsLogTest, InstallationAnswerLogNoSecret) {
  api().setToken("r:LOGINTOKEN");
  // The answer repeats the installed token, so logging it whole would leak that token into the
  // line checked below.
  http_.respond("POST", std::string(kBase) + "/installations", 201,
                R"({"objectId":"i1","sessionToken":"r:LOGINTOKEN"})");
  api().registerNotifications("device-token", "u1", {});
  settle();
  EXPECT_TRUE(logged("Register notif ans "));
  expectNoSecretInLog();
}

}  // namespace
}  // namespace vantrel::testing
