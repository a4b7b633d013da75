/*
 * Drives the account requests over HTTP: sign-up, log-in, log-out, profile and password changes,
 * password resets and social log-in. Most tests create users with signUp, send one request after
 * another and compare the status, the numeric code in the body and what later requests then see.
 * State builds up within a test, in sessions, reset counts and the fixed clock, so the order of
 * the steps matters; each test starts again with its own data. Some checks go past the HTTP
 * answers and look at table rows or at mail files in the outbox folder.
 */
#include <fstream>
#include <sstream>

#include "server_fixture.hpp"

namespace backend::testing {
namespace {

class SignInTest : public ServerTest {
 protected:
  // Must differ from the default app id, because WrongOrMissingKeysAnswerUnauthorized expects the
  // default pair of keys to be refused here.
  void configure(Settings& settings) override { settings.appId = "test-app"; }
};

TEST_F(SignInTest, SignUpThenLogInThenMeGiveOneUserAndWorkingSessions) {
  const Account ann = signUp("ann", "pw1", "Ann@Example.com");
  ASSERT_FALSE(ann.id.empty());
  // A search backwards from position 0 can match only at the very start, so this tests the prefix.
  // With the 64 characters after it, a token is 66 long.
  EXPECT_EQ(ann.token.rfind("r:", 0), 0u);
  EXPECT_EQ(ann.token.size(), 2u + 64u);

  const Reply login = get("/login", {{"username", "ann"}, {"password", "pw1"}});
  ASSERT_EQ(login.status, 200) << login.body.dump();
  EXPECT_EQ(login.body["objectId"], ann.id);
  EXPECT_EQ(login.body["email"], "ann@example.com");
  EXPECT_EQ(login.body["displayName"], "ann");
  // The clock has not been moved since SetUp, so the time can be compared exactly with kStartMs.
  EXPECT_EQ(login.body["createdAt"], "2026-01-01T00:00:00.000Z");
  EXPECT_FALSE(login.body.contains("password"));
  const std::string second = login.body["sessionToken"];
  EXPECT_NE(second, ann.token);

  const Reply postLogin = post("/login", Value{{"username", "ann"}, {"password", "pw1"}});
  EXPECT_EQ(postLogin.status, 200);

  // Logging in adds a session and does not end the one from the sign-up, so both tokens must work,
  // and each answer names the token it was asked with.
  for (const std::string& token : {ann.token, second}) {
    const Reply me = get("/users/me", {}, token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["objectId"], ann.id);
    EXPECT_EQ(me.body["sessionToken"], token);
  }
}

TEST_F(SignInTest, RefusalsCarryTheParseCodes) {
  signUp("ann", "pw1", "ann@example.com");
  struct Case {
    const char* name;
    Value body;
    int status;
    int code;
  };
  // Every case breaks one rule while "ann" is the one user present. The taken address differs from
  // the stored one in case alone, so 203 shows that case is ignored. A field that players may not
  // set answers 403, the others 400. Strings with a NUL are built with an explicit length, since a
  // plain literal would end at the NUL and test a different, valid name.
  const Case cases[] = {
      {"username taken", {{"username", "ann"}, {"password", "x"}}, 400, 202},
      {"email taken, other case", {{"username", "bob"}, {"password", "x"}, {"email", "ANN@example.com"}}, 400, 203},
      {"missing username", {{"password", "x"}}, 400, 200},
      {"empty username", {{"username", ""}, {"password", "x"}}, 400, 200},
      {"missing password", {{"username", "carl"}}, 400, 201},
      {"bad email", {{"username", "carl"}, {"password", "x"}, {"email", "not-an-address"}}, 400, 125},
      {"wrong type", {{"username", "carl"}, {"password", "x"}, {"gender", "male"}}, 400, 111},
      {"game field", {{"username", "carl"}, {"password", "x"}, {"coins", 1000}}, 403, 119},
      {"bad field name", {{"username", "carl"}, {"password", "x"}, {"$where", 1}}, 400, 105},
      {"NUL in the username", {{"username", std::string("ann\0zz", 6)}, {"password", "x"}}, 400, 142},
      {"line break in the username", {{"username", "carl\nx"}, {"password", "x"}}, 400, 142},
      {"DEL in the username", {{"username", "carl\x7f"}, {"password", "x"}}, 400, 142},
      {"NUL in the email",
       {{"username", "carl"}, {"password", "x"}, {"email", std::string("c\0@example.com", 15)}},
       400,
       125},
  };
  // The case name goes into each message, since all the cases share the same lines.
  for (const Case& c : cases) {
    const Reply reply = post("/users", c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(reply.body["code"], c.code) << c.name << ": " << reply.body.dump();
    EXPECT_TRUE(reply.body["error"].is_string()) << c.name;
  }
  // None of the refused sign-ups left a user behind.
  EXPECT_EQ(get("/users", {{"count", "1"}, {"limit", "0"}}).body["count"], 1);
}

// A name stored with a NUL inside (before such names were refused) is a different name: it
// neither blocks the real one nor lets a log-in of the real one into its account.
TEST_F(SignInTest, UserNamesAreComparedWhole) {
  // seed writes past the sign-up checks, so a name that is refused today can still be placed in
  // the table. The explicit lengths keep the bytes after the NUL.
  const std::string squatter =
      seed("_User", Value{{"username", std::string("name\0zz", 7)}, {"email", std::string("a@b.cd\0x", 9)}});
  const Account other = signUp("other");
  // A rename is held to the same rule as a sign-up, so such a name cannot come in this way either.
  ASSERT_EQ(put("/users/" + other.id, Value{{"username", std::string("name\0zz", 7)}}, other.token).body["code"], 142);
  // A comparison that stopped at the NUL would take "name" and "name\0zz" for equal and refuse
  // this sign-up with 202, or with 203 for the address.
  const Account real = signUp("name", "pw", "a@b.cd");
  ASSERT_FALSE(real.id.empty());
  const Reply login = get("/login", {{"username", "name"}, {"password", "pw"}});
  ASSERT_EQ(login.status, 200) << login.body.dump();
  EXPECT_EQ(login.body["objectId"], real.id);
  EXPECT_NE(real.id, squatter);
  // The seeded user was stored without a password, so even its exact name does not log in.
  EXPECT_EQ(get("/login", {{"username", std::string("name\0zz", 7)}, {"password", "pw"}}).body["code"], 101);
}

TEST_F(SignInTest, LogInFailuresAnswer101Or200s) {
  signUp("ann", "pw1");
  const Reply wrong = get("/login", {{"username", "ann"}, {"password", "nope"}});
  EXPECT_EQ(wrong.status, 404);
  EXPECT_EQ(wrong.body["code"], 101);
  const Reply unknown = get("/login", {{"username", "nobody"}, {"password", "pw1"}});
  EXPECT_EQ(unknown.body["code"], 101);
  EXPECT_EQ(unknown.body["error"], wrong.body["error"]);  // no hint which part was wrong
  // A missing field is told apart from a wrong one, with the codes a sign-up uses: 200 for the
  // name, 201 for the password, and 111 for a value of the wrong type.
  EXPECT_EQ(get("/login", {{"password", "pw1"}}).body["code"], 200);
  EXPECT_EQ(get("/login", {{"username", "ann"}}).body["code"], 201);
  EXPECT_EQ(post("/login", Value{{"username", 5}, {"password", "pw1"}}).body["code"], 111);
}

TEST_F(SignInTest, UnknownOrRevokedTokensAnswer209) {
  const Account ann = signUp("ann");
  // A made-up token and no token at all get the same code, so a client can handle both as "log in
  // again".
  EXPECT_EQ(get("/users/me", {}, "r:0000").body["code"], 209);
  EXPECT_EQ(get("/users/me").body["code"], 209);
  ASSERT_EQ(post("/logout", Value::object(), ann.token).status, 200);
  const Reply afterLogout = get("/users/me", {}, ann.token);
  EXPECT_EQ(afterLogout.status, 400);
  EXPECT_EQ(afterLogout.body["code"], 209);
  // A revoked token is refused everywhere, even where no session is needed.
  EXPECT_EQ(get("/classes/Playlist", {}, ann.token).body["code"], 209);
  // The token itself is refused, so a second log-out does not pass as a success.
  EXPECT_EQ(post("/logout", Value::object(), ann.token).body["code"], 209);
}

TEST_F(SignInTest, WrongOrMissingKeysAnswerUnauthorized) {
  httplib::Headers wrongKey{{"X-Parse-Application-Id", "test-app"}, {"X-Parse-REST-API-Key", "guess"}};
  httplib::Headers devDefaults{{"X-Parse-Application-Id", "vantrel-dev-app-id"},
                               {"X-Parse-REST-API-Key", "vantrel-dev-rest-key"}};
  // No headers at all, the right app id with a wrong key, and the default pair, whose app id is
  // not the one configured here.
  for (const auto& h : {httplib::Headers{}, wrongKey, devDefaults}) {
    // Sent on client_ directly, because the request helpers would add the right keys. The body is
    // compared whole, so it may carry no numeric code.
    const Reply reply = toReply(client_->Get("/parse/users/me", h));
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.body, Value({{"error", "unauthorized"}}));
  }
}

// A launcher asks whether the program on the port is this server, with no keys.
TEST_F(SignInTest, HealthNamesTheServerWithoutKeysAndNothingElseIsOpen) {
  const Reply health = toReply(client_->Get("/parse/health"));
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, Value({{"status", "ok"}, {"server", "vantrel-server"}}));
  // The exemption is for GET on this exact path: another method or a longer path needs the keys
  // again.
  EXPECT_EQ(toReply(client_->Post("/parse/health", "{}", "application/json")).status, 401);
  EXPECT_EQ(toReply(client_->Get("/parse/health/x")).status, 401);
}

TEST_F(SignInTest, ProfileUpdateChangesOnlyEditableFieldsOfOneself) {
  const Account ann = signUp("ann", "pw1", "ann@example.com");
  signUp("bob", "pw2", "bob@example.com");
  // Moves the clock away from the creation time; otherwise updatedAt would equal createdAt and the
  // check on 00:00:05 would prove nothing.
  clock_->advance(5000);
  const Reply update =
      put("/users/" + ann.id, Value{{"country", "FR"}, {"gender", 1}, {"picture", "1;2,3"}, {"username", "annie"}},
          ann.token);
  ASSERT_EQ(update.status, 200) << update.body.dump();
  EXPECT_EQ(update.body["updatedAt"], "2026-01-01T00:00:05.000Z");
  const Reply me = get("/users/me", {}, ann.token);
  EXPECT_EQ(me.body["country"], "FR");
  EXPECT_EQ(me.body["gender"], 1);
  EXPECT_EQ(me.body["username"], "annie");
  EXPECT_EQ(me.body["displayName"], "annie");  // follows the new user name
  EXPECT_EQ(get("/login", {{"username", "annie"}, {"password", "pw1"}}).status, 200);

  // Updates keep names and addresses unique just as sign-ups do, again without regard to case in
  // the address, and protect the same game fields.
  EXPECT_EQ(put("/users/" + ann.id, Value{{"username", "bob"}}, ann.token).body["code"], 202);
  EXPECT_EQ(put("/users/" + ann.id, Value{{"email", "BOB@example.com"}}, ann.token).body["code"], 203);
  EXPECT_EQ(put("/users/" + ann.id, Value{{"coins", 99999}}, ann.token).body["code"], 119);
  // The id is right but no session comes with it, so the update is refused.
  EXPECT_EQ(put("/users/" + ann.id, Value{{"country", "DE"}}).body["code"], 209);

  // After the change the old password must fail and the new one work; checking just the new one
  // would miss a server that accepts both.
  ASSERT_EQ(put("/users/" + ann.id, Value{{"password", "new"}}, ann.token).status, 200);
  EXPECT_EQ(get("/login", {{"username", "annie"}, {"password", "pw1"}}).body["code"], 101);
  EXPECT_EQ(get("/login", {{"username", "annie"}, {"password", "new"}}).status, 200);
}

// Whoever knew the old password keeps no session; the one that changed it stays.
TEST_F(SignInTest, PasswordChangeRevokesTheUsersOtherSessions) {
  const Account ann = signUp("ann", "pw1");
  const Account bob = signUp("bob", "pw2");
  // Gives ann a second session beside the one from her sign-up, as if from another device.
  const std::string elsewhere = get("/login", {{"username", "ann"}, {"password", "pw1"}}).body["sessionToken"];
  ASSERT_EQ(get("/users/me", {}, elsewhere).status, 200);

  // The control step: an ordinary change sent from one session leaves the other alive, so the loss
  // further down can be put down to the password.
  ASSERT_EQ(put("/users/" + ann.id, Value{{"displayName", "Ann"}}, elsewhere).status, 200);
  EXPECT_EQ(get("/users/me", {}, ann.token).status, 200) << "other changes keep the sessions";

  // Sent with ann.token, so that session survives and `elsewhere` ends. The look at bob guards
  // against revoking by too wide a condition.
  ASSERT_EQ(put("/users/" + ann.id, Value{{"password", "pw3"}}, ann.token).status, 200);
  EXPECT_EQ(get("/users/me", {}, ann.token).status, 200);
  EXPECT_EQ(get("/users/me", {}, elsewhere).body["code"], 209);
  EXPECT_EQ(get("/users/me", {}, bob.token).status, 200) << "other users keep theirs";
  EXPECT_EQ(get("/login", {{"username", "ann"}, {"password", "pw3"}}).status, 200);
}

TEST_F(SignInTest, PasswordResetWritesOneMailToTheOutbox) {
  signUp("ann", "pw1", "ann@example.com");
  // The refused requests come first on purpose: the outbox folder must still be absent after them,
  // which shows that none of them wrote a mail.
  EXPECT_EQ(post("/requestPasswordReset", Value{{"email", "nobody@example.com"}}).body["code"], 205);
  EXPECT_EQ(post("/requestPasswordReset", Value::object()).body["code"], 204);
  EXPECT_EQ(post("/requestPasswordReset", Value{{"email", "no at sign"}}).body["code"], 125);
  EXPECT_FALSE(std::filesystem::exists(dataDir_ / "outbox"));

  // The whole body is a bare JSON string here, not an object with an "email" field, and the server
  // takes both forms. The mixed case must still find the stored address.
  const Reply reply = postRaw("/requestPasswordReset", "\"Ann@Example.com\"");
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  std::vector<std::filesystem::path> mails;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir_ / "outbox")) mails.push_back(entry.path());
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].extension(), ".eml");
  std::ifstream in(mails[0]);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("To: ann@example.com"), std::string::npos);
  EXPECT_NE(text.str().find("reset code"), std::string::npos);
  // The mail may carry a reset code but must not contain the current password.
  EXPECT_EQ(text.str().find("pw1"), std::string::npos);
}

// Each request writes a mail and a valid code: one code per user, a bound per address and per
// client, and mails only the server's user can read.
TEST_F(SignInTest, PasswordResetsAreLimitedAndKeepOneCode) {
  signUp("ann", "pw1", "ann@example.com");
  signUp("bob", "pw2", "bob@example.com");
  auto ask = [&](const std::string& email) { return post("/requestPasswordReset", Value{{"email", email}}); };
  auto resetRows = [&] { return tableRows("password_resets"); };
  // Three requests are within the bound for one address. The fourth is written in capitals and
  // still answers 429, so the count does not depend on how the address is typed.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ask("ann@example.com").status, 200) << i;
  EXPECT_EQ(resetRows(), 1) << "a new code replaces the old";
  const Reply limited = ask("ANN@example.com");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.body["code"], 155);
  EXPECT_EQ(ask("bob@example.com").status, 200) << "another address is not held back";
  EXPECT_EQ(resetRows(), 2);

  size_t mails = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir_ / "outbox")) {
    ++mails;
    // Masking with perms::all leaves the nine permission bits, which must be exactly read and
    // write for the owner, with nothing for group or others.
    EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << entry.path();
  }
  // Three for ann and one for bob; the request that was held back wrote none.
  EXPECT_EQ(mails, 4u);

  // The window passes on the server's clock.
  clock_->advance(3600 * 1000);
  // The advance is one hour in milliseconds, after which ann's three earlier requests no longer
  // count against her.
  EXPECT_EQ(ask("ann@example.com").status, 200);

  // One client asking for many addresses is bounded too, known ones or not.
  int answered = 0;
  // Each address is new and unknown, so 205 means the request was looked at, and the bound per
  // address cannot be what stops the later ones. The checks ask for at least 1 and at most 39 such
  // answers, which leaves the exact limit free to change.
  for (int i = 0; i < 40; ++i)
    if (ask("someone" + std::to_string(i) + "@example.com").body["code"] == 205) ++answered;
  EXPECT_LT(answered, 40);
  EXPECT_GT(answered, 0);
  // Bob's address was asked for just once, before the hour passed, so this refusal can come only
  // from the bound on the client.
  EXPECT_EQ(ask("bob@example.com").body["code"], 155);
}

TEST_F(SignInTest, SocialLogInCreatesTheUserOnceAndRefusesUnknownAccounts) {
  // The id and token match one of the two test accounts that SetUp puts into the settings.
  const Value auth{
      {"facebook", {{"id", "fb-100"}, {"access_token", "fb-token-100"}, {"expiration_date", "2030-01-01T00:00:00Z"}}}};
  const Reply first = post("/users", Value{{"authData", auth}, {"country", "FR"}, {"picture", "1;0,0"}});
  ASSERT_EQ(first.status, 201) << first.body.dump();
  EXPECT_EQ(first.body["country"], "FR");
  EXPECT_EQ(first.body["isFacebook"], true);
  EXPECT_FALSE(first.body.contains("authData"));
  // The same request serves as sign-up and log-in: 201 when it creates the user, 200 when it finds
  // one. The second call returns the same user with a new session.
  const Reply again = post("/users", Value{{"authData", auth}, {"country", "US"}});
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.body["objectId"], first.body["objectId"]);
  EXPECT_NE(again.body["sessionToken"], first.body["sessionToken"]);

  // Id and token must belong together: a known id with a wrong token and an unknown id with a
  // valid token are both refused with 101.
  const Value wrongToken{{"facebook", {{"id", "fb-100"}, {"access_token", "stolen"}}}};
  const Value unknown{{"facebook", {{"id", "fb-999"}, {"access_token", "fb-token-100"}}}};
  EXPECT_EQ(post("/users", Value{{"authData", wrongToken}}).body["code"], 101);
  EXPECT_EQ(post("/users", Value{{"authData", unknown}}).body["code"], 101);
  // An unsupported provider (252) and a supported one without an id (250) have codes of their own,
  // apart from failed credentials.
  EXPECT_EQ(post("/users", Value{{"authData", {{"twitter", {{"id", "1"}}}}}}).body["code"], 252);
  EXPECT_EQ(post("/users", Value{{"authData", {{"facebook", {{"access_token", "x"}}}}}}).body["code"], 250);

  // Linking an account that belongs to someone else answers 208.
  const Account bob = signUp("bob");
  // This account already belongs to the user created above. The second configured account is free,
  // so bob can link it, and a social log-in with it then finds bob instead of creating another
  // user.
  EXPECT_EQ(put("/users/" + bob.id, Value{{"authData", auth}}, bob.token).body["code"], 208);
  const Value other{{"facebook", {{"id", "fb-200"}, {"access_token", "fb-token-200"}}}};
  ASSERT_EQ(put("/users/" + bob.id, Value{{"authData", other}}, bob.token).status, 200);
  EXPECT_EQ(post("/users", Value{{"authData", other}}).body["objectId"], bob.id);
}

}  // namespace
}  // namespace backend::testing
