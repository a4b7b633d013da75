/*
 * Sends requests as different users and checks what the server shows them and lets them change.
 * Three accounts are signed up before each test, and rows that clients may not create are seeded.
 * Three refusals recur: 209 when a session is needed and none is sent, 119 when the caller may not
 * do the thing asked, and 101 when a row is not one the caller may see. After refused writes the
 * tests read the record back, since an error code alone does not prove that nothing was stored.
 */
#include "server_fixture.hpp"

namespace backend::testing {
namespace {

class AccessTest : public ServerTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the sign-ups need a server to talk to.
    ServerTest::SetUp();
    ann_ = signUp("ann", "pw1", "ann@example.com");
    bob_ = signUp("bob", "pw2", "bob@example.com");
    carl_ = signUp("carl", "pw3");
  }
  Value userPtr(const Account& a) { return pointerValue("_User", a.id); }

  Account ann_, bob_, carl_;
};

// Whatever road reaches another user's record, the private fields never come back.
TEST_F(AccessTest, OtherUsersPrivateFieldsNeverLeave) {
  // This account signs up through authData, so the listing below includes a record that really has
  // such a field to hide.
  ASSERT_EQ(
      post("/users", Value{{"authData", {{"facebook", {{"id", "fb-100"}, {"access_token", "fb-token-100"}}}}}}).status,
      201);
  // Clients get 119 when they post a Gift, so the row is seeded. Its pointer to ann gives a
  // further way to her record, through include.
  const std::string giftId =
      seed("Gift", Value{{"status", "pending"}, {"userFrom", userPtr(ann_)}, {"userTo", userPtr(bob_)}});
  std::vector<Value> seen;
  seen.push_back(get("/users/" + ann_.id, {}, bob_.token).body);
  seen.push_back(get("/users/" + ann_.id).body);
  seen.push_back(get("/classes/_User/" + ann_.id, {}, bob_.token).body);
  const Reply listed = get("/users", {}, bob_.token);
  for (const Value& row : listed.body["results"])
    if (row["objectId"] != bob_.id) seen.push_back(row);
  const Value gift = get("/classes/Gift/" + giftId, {{"include", "userFrom"}}, bob_.token).body;
  // Object means that the pointer was expanded. A bare pointer has no private fields, so without
  // this check the test could pass without testing anything.
  ASSERT_EQ(gift["userFrom"]["__type"], "Object") << gift.dump();
  seen.push_back(gift["userFrom"]);
  // Three direct reads and the gift make four, so five proves that the listing gave at least one
  // row of another user.
  ASSERT_GE(seen.size(), 5u);
  for (const Value& user : seen) {
    ASSERT_TRUE(user.contains("objectId")) << user.dump();
    // The key itself must be missing; a null would still tell that the field exists.
    for (const char* field : {"email", "authData", "password", "sessionToken", "ACL"})
      EXPECT_FALSE(user.contains(field)) << field << " in " << user.dump();
  }
  EXPECT_EQ(seen[0]["username"], "ann");

  // Hidden fields cannot be probed through queries either.
  for (const char* where : {R"({"email": "ann@example.com"})", R"({"authData": null})", R"({"password": "pw1"})"}) {
    // If such a filter ran, the number of rows would tell whether the guessed value was right, so
    // the query is refused instead of answered with an empty list.
    const Reply probe = get("/users", {{"where", where}}, bob_.token);
    EXPECT_EQ(probe.status, 403) << where;
    EXPECT_EQ(probe.body["code"], 119) << where;
  }
  // Sorting by a hidden field would give away its order, so it is refused like a filter.
  EXPECT_EQ(get("/users", {{"order", "email"}}, bob_.token).body["code"], 119);
  // The user reads its own e-mail.
  EXPECT_EQ(get("/users/" + ann_.id, {}, ann_.token).body["email"], "ann@example.com");
}

TEST_F(AccessTest, NobodyWritesAnotherUsersRecord) {
  const Reply reply = put("/users/" + ann_.id, Value{{"country", "XX"}}, bob_.token);
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(reply.body["code"], 119);
  EXPECT_EQ(put("/users/" + ann_.id, Value{{"password", "hijack"}}, bob_.token).body["code"], 119);
  // The old password still logs in, so the refused change left the stored one alone.
  EXPECT_EQ(get("/login", {{"username", "ann"}, {"password", "pw1"}}).status, 200);
  EXPECT_FALSE(get("/users/" + ann_.id, {}, ann_.token).body.contains("country"));
  EXPECT_EQ(del("/users/" + ann_.id, ann_.token).body["code"], 119);
  EXPECT_EQ(post("/classes/_User", Value{{"username", "x"}}).body["code"], 119);
  EXPECT_EQ(put("/classes/_User/" + ann_.id, Value{{"country", "XX"}}, bob_.token).body["code"], 119);
}

// The SDK writes users through the class route: the same rules hold there.
TEST_F(AccessTest, UsersChangeOnlyThemselvesThroughEitherRoute) {
  // Each route writes its own country, so the second pass cannot succeed on the value left by the
  // first.
  for (const auto& [base, country] :
       {std::pair<std::string, std::string>{"/users/", "AA"}, {"/classes/_User/", "BB"}}) {
    EXPECT_EQ(put(base + ann_.id, Value{{"country", country}}, ann_.token).status, 200) << base;
    EXPECT_EQ(get("/users/" + ann_.id, {}, ann_.token).body["country"], country) << base;
    EXPECT_EQ(put(base + ann_.id, Value{{"country", "XX"}}, bob_.token).body["code"], 119) << base;
    // Being the owner is not enough: coins are not the user's to set, whichever route is used.
    EXPECT_EQ(put(base + ann_.id, Value{{"coins", 1000}}, ann_.token).body["code"], 119) << base;
    // Without a session the answer is 209, which keeps a missing login apart from a forbidden
    // write.
    EXPECT_EQ(put(base + ann_.id, Value{{"country", "XX"}}).body["code"], 209) << base;
  }
  EXPECT_EQ(get("/users/" + ann_.id, {}, ann_.token).body["country"], "BB");
}

TEST_F(AccessTest, GameStateChangesOnlyThroughTheServer) {
  for (const char* field : {"coins", "lives", "level", "xp", "elo", "emailVerified", "objectId", "createdAt"}) {
    const Reply reply = put("/users/" + ann_.id, Value{{field, 1}}, ann_.token);
    EXPECT_EQ(reply.body["code"], 119) << field << ": " << reply.body.dump();
  }
  // Ann is a player in this match, so the refusals below come from the rule on writing and not
  // from her being unable to see the row.
  const std::string match =
      seed("Match", Value{{"status", "in_progress"}, {"player1", userPtr(ann_)}, {"player2", userPtr(bob_)}});
  // Anything is a class with no rows or meaning here; it shows that a class is closed to writing
  // unless it is opened.
  for (const char* className : {"Match", "Round", "UserStat", "Gift", "Playlist", "Anything"}) {
    const Reply created = post(std::string("/classes/") + className, Value{{"status", "x"}}, ann_.token);
    EXPECT_EQ(created.body["code"], 119) << className;
  }
  EXPECT_EQ(put("/classes/Match/" + match, Value{{"status", "finished"}}, ann_.token).body["code"], 119);
  EXPECT_EQ(del("/classes/Match/" + match, ann_.token).body["code"], 119);
  EXPECT_EQ(get("/classes/Match/" + match, {}, ann_.token).body["status"], "in_progress");
  EXPECT_EQ(get("/classes/_Installation", {}, ann_.token).body["code"], 119);
  EXPECT_EQ(get("/classes/_Session", {}, ann_.token).body["code"], 119);
}

TEST_F(AccessTest, OwnerOnlyClassesShowTheirRowsToTheirOwners) {
  const std::string m1 = seed("Match", Value{{"player1", userPtr(ann_)}, {"player2", userPtr(bob_)}});
  const std::string m2 = seed("Match", Value{{"player1", userPtr(bob_)}, {"player2", userPtr(carl_)}});
  seed("Gift", Value{{"status", "pending"}, {"userFrom", userPtr(bob_)}, {"userTo", userPtr(carl_)}});
  // Another player's match answers 101, as an absent row would, so the reply does not reveal that
  // it exists.
  EXPECT_EQ(get("/classes/Match/" + m2, {}, ann_.token).body["code"], 101);
  EXPECT_EQ(get("/classes/Match/" + m1, {}, ann_.token).status, 200);
  const Reply all = get("/classes/Match", {}, ann_.token);
  ASSERT_EQ(all.body["results"].size(), 1u);
  EXPECT_EQ(all.body["results"][0]["objectId"], m1);
  // A where naming another owner does not widen the view.
  const Reply others = get("/classes/Match", {{"where", Value{{"player1", userPtr(bob_)}}.dump()}}, ann_.token);
  // The filter is applied on top of the ownership rule. Bob is player1 just in m2, which ann is
  // not part of, so nothing is left.
  EXPECT_TRUE(others.body["results"].empty());
  EXPECT_TRUE(get("/classes/Gift", {}, ann_.token).body["results"].empty());
  // Carl receives the gift and sees it, while ann is neither giver nor receiver.
  EXPECT_EQ(get("/classes/Gift", {}, carl_.token).body["results"].size(), 1u);
  EXPECT_EQ(get("/classes/Match").body["code"], 209);
}

TEST_F(AccessTest, FriendRowsAreCreatedForOneselfOnce) {
  const Value acl{{ann_.id, {{"read", true}, {"write", true}}}};
  const Reply added =
      post("/classes/UserFriend", Value{{"user1", userPtr(ann_)}, {"user2", userPtr(bob_)}, {"ACL", acl}}, ann_.token);
  ASSERT_EQ(added.status, 201) << added.body.dump();
  // The same pair again, oneself as a friend and an unknown user all answer 142: the request is
  // allowed but its values are not acceptable.
  EXPECT_EQ(
      post("/classes/UserFriend", Value{{"user1", userPtr(ann_)}, {"user2", userPtr(bob_)}}, ann_.token).body["code"],
      142);
  EXPECT_EQ(
      post("/classes/UserFriend", Value{{"user1", userPtr(ann_)}, {"user2", userPtr(ann_)}}, ann_.token).body["code"],
      142);
  EXPECT_EQ(post("/classes/UserFriend", Value{{"user1", userPtr(ann_)}, {"user2", pointerValue("_User", "nobody0000")}},
                 ann_.token)
                .body["code"],
            142);
  // Here user1 is bob while ann is calling, so it is a matter of rights and answers 119 before any
  // question of values.
  EXPECT_EQ(
      post("/classes/UserFriend", Value{{"user1", userPtr(bob_)}, {"user2", userPtr(carl_)}}, ann_.token).body["code"],
      119);
  EXPECT_EQ(post("/classes/UserFriend", Value{{"user1", userPtr(ann_)}, {"user2", userPtr(carl_)}}).body["code"], 209);
  EXPECT_EQ(post("/classes/UserFriend", Value{{"user1", userPtr(ann_)}, {"user2", "bob"}}, ann_.token).body["code"],
            111);

  const Reply friends =
      get("/classes/UserFriend", {{"where", Value{{"user1", userPtr(ann_)}}.dump()}, {"include", "user1,user2"}},
          ann_.token);
  ASSERT_EQ(friends.body["results"].size(), 1u);
  const Value& row = friends.body["results"][0];
  EXPECT_EQ(row["user2"]["username"], "bob");
  EXPECT_FALSE(row["user2"].contains("email"));
  EXPECT_EQ(row["user1"]["email"], "ann@example.com");  // the caller's own record
  // The row belongs to user1. Bob is named in it as user2 and still does not see it, so his delete
  // below answers 101.
  EXPECT_TRUE(get("/classes/UserFriend", {}, bob_.token).body["results"].empty());
  const std::string id = added.body["objectId"];
  EXPECT_EQ(del("/classes/UserFriend/" + id, bob_.token).body["code"], 101);
  // Even the owner cannot point a row at someone else; it has to be deleted and made anew. The
  // delete comes last because the checks above need the row.
  EXPECT_EQ(put("/classes/UserFriend/" + id, Value{{"user2", userPtr(carl_)}}, ann_.token).body["code"], 119);
  EXPECT_EQ(del("/classes/UserFriend/" + id, ann_.token).status, 200);
}

}  // namespace
}  // namespace backend::testing
