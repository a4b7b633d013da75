/*
 * Calls cloud functions and registers installations over HTTP, then opens the store directly to
 * see what was really kept. The two functions registered here write before they fail, so a row or
 * a coin left behind shows that the call's transaction was not rolled back. A function's failure
 * arrives as code 141, and for a game error the error text is itself JSON holding the game's own
 * code. The installation tests need no account and follow one device through repeated
 * registrations.
 */
#include "server_fixture.hpp"

namespace backend::testing {
namespace {

// Functions the tests register: one that writes then fails, one that writes and succeeds.
class FunctionsTest : public ServerTest {
 protected:
  void registerFunctions(FunctionRegistry& registry) override {
    registry.add("grantCoins", [](CallContext& call) -> Result<Value> {
      Value user = *call.user;
      user["coins"] = user.value("coins", 0) + call.params.value("amount", 0);
      // The write comes before the limit check on purpose of the test: a refusal then has
      // something to undo. It works on a copy of the caller, who must be signed in.
      call.store.replaceObject("_User", user);
      if (user["coins"].get<int>() > 100) return gameError(304, "too many coins");
      return Value{{"coins", user["coins"]}, {"at", call.clock.nowMs()}};
    });
    registry.add("explode", [](CallContext& call) -> Result<Value> {
      call.store.insertObject("Match", Value{{"objectId", "m000000001"}, {"createdAt", "x"}, {"updatedAt", "x"}});
      throw std::runtime_error("bug");
    });
  }
};

TEST_F(FunctionsTest, HelloAnswersWithTheCaller) {
  const Account ann = signUp("ann");
  const Reply anonymous = post("/functions/hello", Value{{"serverVersion", 1}});
  ASSERT_EQ(anonymous.status, 200);
  EXPECT_EQ(anonymous.body["result"], Value({{"message", "hello"}, {"user", nullptr}, {"serverVersion", 1}}));
  const Reply signedIn = post("/functions/hello", Value::object(), ann.token);
  EXPECT_EQ(signedIn.body["result"]["user"], ann.id);
  // A bad token is refused outright and not treated as an anonymous call.
  EXPECT_EQ(post("/functions/hello", Value::object(), "r:revoked").body["code"], 209);
}

TEST_F(FunctionsTest, GameErrorsAre141WithJsonTextAndRollBack) {
  const Account ann = signUp("ann");
  const Reply granted = post("/functions/grantCoins", Value{{"amount", 60}}, ann.token);
  ASSERT_EQ(granted.status, 200) << granted.body.dump();
  EXPECT_EQ(granted.body["result"]["coins"], 60);
  // The function reads the test clock, which has not been moved yet.
  EXPECT_EQ(granted.body["result"]["at"], kStartMs);

  // 60 + 60 = 120 passes the limit of 100, after the new total has been written.
  const Reply refused = post("/functions/grantCoins", Value{{"amount", 60}}, ann.token);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body["code"], 141);
  // The error field is a string, so the game code needs a second parse.
  const Value inner = Value::parse(refused.body["error"].get<std::string>());
  EXPECT_EQ(inner["code"], 304);
  EXPECT_EQ(inner["message"], "too many coins");
  // The refused call's write was not kept.
  auto tx = store_->begin(TxMode::Read);
  EXPECT_EQ((*tx->getObject("_User", ann.id))["coins"], 60);
}

TEST_F(FunctionsTest, SignInIsRequiredAndFailuresLeaveNothing) {
  const Reply anonymous = post("/functions/grantCoins", Value{{"amount", 1}});
  EXPECT_EQ(anonymous.body["code"], 141);
  // The call is refused with game code 105; without a user, grantCoins would have no row to copy.
  EXPECT_EQ(Value::parse(anonymous.body["error"].get<std::string>())["code"], 105);

  const Account ann = signUp("ann");
  const Reply exploded = post("/functions/explode", Value::object(), ann.token);
  EXPECT_EQ(exploded.body["code"], 141);
  auto tx = store_->begin(TxMode::Read);
  // The row was inserted before the exception, so finding it here would mean the insert was kept.
  EXPECT_FALSE(tx->getObject("Match", "m000000001"));
}

class InstallationsTest : public ServerTest {};

TEST_F(InstallationsTest, ADeviceTokenRegistersOnce) {
  const Value android{{"deviceType", "android"},
                      {"deviceToken", "tok-1"},
                      {"channels", Value::array()},
                      {"pushType", "gcm"},
                      {"GCMSenderId", "123456789012"}};
  const Reply first = post("/installations", android);
  ASSERT_EQ(first.status, 201) << first.body.dump();
  const std::string id = first.body["objectId"];
  // Moves time on by one second so that later writes differ from the creation time in updatedAt.
  clock_->advance(1000);
  // The same device type and token must find the existing row: the answer is 200 with the old id,
  // where a new row gives 201. The fields left out here must survive.
  const Reply again =
      post("/installations", Value{{"deviceType", "android"}, {"deviceToken", "tok-1"}, {"appVersion", "2"}});
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.body["objectId"], id);
  const Reply other =
      post("/installations", Value{{"deviceType", "ios"}, {"deviceToken", "tok-2"}, {"channels", Value::array()}});
  ASSERT_EQ(other.status, 201);
  EXPECT_NE(other.body["objectId"], id);

  EXPECT_EQ(put("/installations/" + id, Value{{"badge", 3}}).status, 200);
  // An existing row may not take over another device token. The next two calls cover an unknown id
  // and a field that is not accepted from the client.
  EXPECT_EQ(put("/installations/" + id, Value{{"deviceToken", "tok-2"}}).body["code"], 142);
  EXPECT_EQ(put("/installations/nothing00", Value{{"badge", 3}}).body["code"], 101);
  EXPECT_EQ(post("/installations", Value{{"deviceType", "ios"}, {"user", "x"}}).body["code"], 119);

  auto tx = store_->begin(TxMode::Read);
  // The stored row combines three requests: the sender id from the first, the app version from the
  // second and the badge from the update.
  const Value stored = *tx->getObject("_Installation", id);
  EXPECT_EQ(stored["appVersion"], "2");
  EXPECT_EQ(stored["GCMSenderId"], "123456789012");
  EXPECT_EQ(stored["badge"], 3);
  EXPECT_EQ(stored["updatedAt"], "2026-01-01T00:00:01.000Z");
}

}  // namespace
}  // namespace backend::testing
