// The `me` answer is built from cached views of the matches; these check that it holds what
// the client reads, never a view that a later move, forfeit or profile change made stale.

// GCC 12 at -O2 reports overlapping copies inside libstdc++ where this file joins strings
// with operator+; a known false positive of its -Wrestrict (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <functional>
#include <set>

#include "game/game_rules.hpp"
#include "game_fixture.hpp"

namespace backend::testing {
namespace {

using PlayerStateTest = GameTest;

std::set<std::string> keysOf(const Value& object) {
  std::set<std::string> keys;
  for (const auto& item : object.items()) keys.insert(item.key());
  return keys;
}

void expectListedShape(const Value& match) {
  const std::set<std::string> matchKeys = {"objectId", "updatedAt", "status",  "playlists",
                                           "scores",   "rounds",    "player1", "player2"};
  const std::set<std::string> playerKeys = {"objectId",   "username", "displayName", "isFacebook", "facebookId",
                                            "fbUsername", "level",    "elo",         "gender",     "win",
                                            "loose",      "cancel",   "picture"};
  for (const std::string& key : keysOf(match)) EXPECT_TRUE(matchKeys.count(key)) << "match field " << key;
  for (const char* side : {"player1", "player2"})
    for (const std::string& key : keysOf(match.value(side, Value::object())))
      EXPECT_TRUE(playerKeys.count(key)) << side << " field " << key;
  for (const Value& round : match.value("rounds", Value::array()))
    EXPECT_EQ(keysOf(round), (std::set<std::string>{"objectId", "state", "playlist", "answers1", "answers2"}));
}

TEST_F(PlayerStateTest, ListsEachMatchAsStoredAndNeverAStaleView) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const std::string matchId = friendMatch(ann, bob);
  const Value round = chooseFree(ann, matchId);
  ok(ann, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round, {1, 2, -1, 3, 4})}});

  // Built, then served from the cache: the same answer.
  const Value cold = ok(ann, "me");
  const Value warm = ok(ann, "me");
  EXPECT_EQ(cold, warm);
  ASSERT_EQ(warm["matches"].size(), 1u);
  const Value listed = warm["matches"][0];
  expectListedShape(listed);
  EXPECT_EQ(listed["player2"]["objectId"], bob.account.id);

  // The listed round is the stored round, in the fields the client reads.
  const Reply stored = get("/classes/Round/" + round["objectId"].get<std::string>(), {}, ann.account.token);
  ASSERT_EQ(stored.status, 200);
  for (const char* key : {"objectId", "state", "playlist", "answers1", "answers2"})
    EXPECT_EQ(listed["rounds"][0][key], stored.body[key]) << key;
  EXPECT_EQ(listed["scores"][0]["score"], 90 + 80 + 0 + 70 + 60);

  // Bob's half of the round.
  clock_->advance(1000);
  ok(bob, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round, {0, 0, 0, 0, 0})}});
  const Value afterRound = ok(ann, "me")["matches"][0];
  EXPECT_EQ(afterRound["rounds"][0]["answers2"].size(), 5u);
  EXPECT_EQ(afterRound["rounds"][0]["state"], "finished");
  EXPECT_EQ(afterRound["status"], "choose_playlist");
  EXPECT_EQ(afterRound["scores"][1]["score"], 500);

  // A player's record changes without the match: the listing follows it.
  ASSERT_EQ(put("/users/" + bob.account.id, {{"displayName", "Bobby"}}, bob.account.token).status, 200);
  EXPECT_EQ(ok(ann, "me")["matches"][0]["player2"]["displayName"], "Bobby");

  // A forfeit in the same millisecond as the last read.
  ok(bob, "cancelMatch", {{"matchId", matchId}});
  const Value afterCancel = ok(ann, "me");
  EXPECT_EQ(afterCancel["matches"][0]["status"], "cancelled_2");
  EXPECT_EQ(afterCancel["stats"]["win"], 1);

  // A server started afresh builds the same answer.
  restart();
  EXPECT_EQ(ok(ann, "me"), afterCancel);
}

// The cached views are found by the stored record's text, so any change of a record shows
// at once, even one written in the same millisecond without a new revision.
TEST_F(PlayerStateTest, SeesEveryRecordChangeEvenWithoutANewUpdateTime) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const std::string matchId = friendMatch(ann, bob);
  const Value round = chooseFree(ann, matchId);
  ok(ann, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round, {1, 2, 3, 4, 5})}});

  auto rewrite = [&](const std::string& className, const std::string& id, const std::function<void(Value&)>& change) {
    auto tx = store_->begin(TxMode::Write);
    Value record = *tx->getObject(className, id);
    change(record);  // updatedAt and revision stay as they were
    tx->replaceObject(className, record);
    tx->commit();
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void(const Value& state)> check;
  };
  const std::vector<Case> cases = {
      {"opponent's level", [&] { rewrite("_User", bob.account.id, [](Value& u) { u["level"] = 7; }); },
       [&](const Value& state) { EXPECT_EQ(state["matches"][0]["player2"]["level"], 7); }},
      {"opponent's picture",
       [&] {
         ASSERT_EQ(put("/users/" + bob.account.id, {{"picture", "p.png"}}, bob.account.token).status, 200);
       },
       [&](const Value& state) { EXPECT_EQ(state["matches"][0]["player2"]["picture"], "p.png"); }},
      {"opponent's stats dropped", [&] { rewrite("_User", bob.account.id, [](Value& u) { u.erase("win"); }); },
       [&](const Value& state) { EXPECT_EQ(state["matches"][0]["player2"]["win"], 0); }},
      {"caller's level", [&] { rewrite("_User", ann.account.id, [](Value& u) { u["level"] = 9; }); },
       [&](const Value& state) {
         EXPECT_EQ(state["level"], 9);
         EXPECT_EQ(state["matches"][0]["player1"]["level"], 9);
       }},
      {"match status", [&] { rewrite("Match", matchId, [](Value& m) { m["status"] = "finished"; }); },
       [&](const Value& state) { EXPECT_EQ(state["matches"][0]["status"], "finished"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ok(ann, "me");
    ok(ann, "me");  // served from the cache
    c.change();
    const Value state = ok(ann, "me");
    c.check(state);
    // The same as an answer built with nothing cached.
    restart();
    EXPECT_EQ(ok(ann, "me"), state);
  }
}

// Between two calls the whole match list and friend list are kept as they were answered;
// each change that must show is made behind a warm cache, then checked against an answer
// built with nothing cached.
TEST_F(PlayerStateTest, KeptListsFollowNewMatchesFriendsAndTheClock) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob"), carl = newPlayer("carl");
  const std::string first = friendMatch(ann, bob);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void(const Value& state)> check;
  };
  std::string second;
  const std::vector<Case> cases = {
      {"a match another player opens",
       [&] {
         second = ok(carl, "createFriendMatch", {{"friend", {{"user", ann.account.id}}}})["objectId"];
       },
       [&](const Value& state) {
         ASSERT_EQ(state["matches"].size(), 2u);
         EXPECT_EQ(state["matches"][0]["objectId"], second);
         EXPECT_EQ(state["matches"][0]["player2"]["objectId"], ann.account.id);
       }},
      {"a friend added",
       [&] {
         const Reply linked =
             post("/classes/UserFriend",
                  {{"user1", pointerValue("_User", ann.account.id)}, {"user2", pointerValue("_User", bob.account.id)}},
                  ann.account.token);
         ASSERT_EQ(linked.status, 201);
       },
       [&](const Value& state) {
         ASSERT_EQ(state["friends"].size(), 1u);
         EXPECT_EQ(state["friends"][0]["objectId"], bob.account.id);
       }},
      {"a friend's profile",
       [&] {
         ASSERT_EQ(put("/users/" + bob.account.id, {{"displayName", "Bobby"}}, bob.account.token).status, 200);
       },
       [&](const Value& state) {
         EXPECT_EQ(state["friends"][0]["displayName"], "Bobby");
         ASSERT_EQ(state["matches"][1]["objectId"], first);
         EXPECT_EQ(state["matches"][1]["player2"]["displayName"], "Bobby");
       }},
      {"the clock reaching a match's expiry", [&] { clock_->advance(game::kMatchExpiredSeconds * 1000); },
       [&](const Value& state) {
         for (const Value& match : state["matches"])
           EXPECT_EQ(match["status"].get<std::string>().rfind("expired_", 0), 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ok(ann, "me");
    ok(ann, "me");  // served from the cache
    clock_->advance(1000);
    c.change();
    c.check(ok(ann, "me"));
    // Kept again, and the same as an answer built with nothing kept (an expiry settled by
    // the call itself may list matches of the same time in another order).
    const Value again = ok(ann, "me");
    c.check(again);
    restart();
    EXPECT_EQ(ok(ann, "me"), again);
  }
}

// The stored texts the listing checks its cache with are the records the other reads give.
TEST_F(PlayerStateTest, StoredTextsAreTheStoredRecords) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const std::string matchId = friendMatch(ann, bob);
  chooseFree(ann, matchId);
  auto tx = store_->begin(TxMode::Read);
  Query all;
  all.limit = 1000;
  all.order = {{"updatedAt", true}};
  for (const char* className : {"Match", "_User", "Round", "Playlist"}) {
    SCOPED_TRACE(className);
    const std::vector<Value> objects = tx->findObjects(className, all);
    const std::vector<StoredText> texts = tx->findTexts(className, all);
    ASSERT_EQ(texts.size(), objects.size());
    ASSERT_FALSE(objects.empty());
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(objectOf(texts[i]), objects[i]);
      ids.push_back(objects[i]["objectId"]);
    }
    ids.push_back("missing");
    std::vector<Value> byId;
    for (const StoredText& text : tx->getTexts(className, ids)) byId.push_back(objectOf(text));
    EXPECT_EQ(byId, tx->getObjects(className, ids));
    // The text form of a store without its own reads.
    EXPECT_EQ(objectOf(storedText(objects[0])), objects[0]);
  }
}

TEST_F(PlayerStateTest, AnswersEveryMemberTheClientReadsOnceEach) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  friendMatch(ann, bob);
  const Reply reply = call(ann, "me", {{"platform", "android"}});
  ASSERT_EQ(reply.status, 200);
  const Value state = reply.body["result"];
  for (const char* key :
       {"objectId", "elo", "level", "xp", "xpNextLevel", "xpCurrentLevel", "isFacebook", "coins", "lives", "stats",
        "jokers", "params", "serverVersion", "matchExpiredTime", "matches", "friends"})
    EXPECT_TRUE(state.contains(key)) << key;
  // No first-launch promotion: the client then shows its own welcome text.
  EXPECT_FALSE(state.contains("firstTimePromo"));
  ASSERT_EQ(state["matches"].size(), 1u);
  // A match nobody has played yet: no rounds, and the opponent's private fields stay hidden.
  EXPECT_FALSE(state["matches"][0].contains("rounds"));
  EXPECT_FALSE(state["matches"][0]["player2"].contains("email"));
  EXPECT_FALSE(state["matches"][0]["player2"].contains("coins"));
}

TEST_F(PlayerStateTest, CategoriesAreTakenOnlyWhereTheyAreOffered) {
  // "beta" is offered in France only.
  {
    auto tx = store_->begin(TxMode::Write);
    Value beta = *tx->getObject("Playlist", playlistId("beta"));
    beta["countries"] = {"FR"};
    tx->replaceObject("Playlist", beta);
    tx->commit();
  }
  struct Case {
    const char* country;  // null: never set
    const char* label;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"FR", "beta", true},    {"fr", "beta", true},   // the profile screen stores lower case
      {"US", "beta", false},   {"US", "alpha", true},  // "all"
      {nullptr, "beta", true},                         // unknown country: the client's choice stands
  };
  int n = 0;
  for (const Case& c : cases) {
    const Player p = newPlayer("p" + std::to_string(n)), q = newPlayer("q" + std::to_string(n));
    ++n;
    if (c.country) {
      ASSERT_EQ(put("/users/" + p.account.id, {{"country", c.country}}, p.account.token).status, 200);
    }
    const std::string matchId = friendMatch(p, q);
    const Reply reply = call(p, "choosePlaylist", {{"matchId", matchId}, {"playlistId", playlistId(c.label)}});
    const std::string what = std::string(c.country ? c.country : "none") + " " + c.label;
    if (c.taken) {
      EXPECT_EQ(reply.status, 200) << what;
    } else {
      EXPECT_EQ(gameCode(reply), 106) << what;
      // Nothing was charged or created: the match still waits for its first category.
      EXPECT_EQ(ok(p, "me")["matches"][0]["status"], "choose_playlist") << what;
    }
  }
}

}  // namespace
}  // namespace backend::testing
