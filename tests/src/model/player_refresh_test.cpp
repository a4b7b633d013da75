/*
 * Checks how data from the backend changes a live player: matches and friends are merged into the
 * held lists, a full state fills the fields and the settings file, and new matches are requested
 * and opened. The work goes through player->refresh(), which the launch test hands to a
 * MatchCreation. Backend answers are registered on http_ first, an asynchronous step runs through
 * an Outcome that counts successes and failures, and settle() must come before its result is read.
 * Identity matters as much as content, since held matches and friends must stay the same objects
 * across a refresh.
 */
#include <gtest/gtest.h>

#include "core/file_utils.hpp"
#include "core/local_storage.hpp"
#include "model/match_creation.hpp"
#include "model/player.hpp"
#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

class PlayerRefreshTest : public ModelFixture {
 protected:
  // The storage goes into services_ before playerServices() is called, so the player is built from
  // a set that already has it.
  PlayerRefreshTest() {
    services_.localStorage = std::make_shared<LocalStorage>(services_.config, files_);
    player = std::make_unique<Player>(playerServices());
    player->setObjectId(kMyId);
  }
  // Frees the player while the services, files and loop of the base fixture still exist.
  ~PlayerRefreshTest() override { player.reset(); }

  // Builds a match with the player on side 1, which is why the tests make it a stranger's by
  // replacing player1. A higher theirAnswers gives a newer copy of the same match.
  Value matchWithId(const std::string& id, const std::string& status = "in_progress", int theirAnswers = 2) const {
    Value record = matchRecord(1, 1, 0, theirAnswers, status);
    record["objectId"] = id;
    return record;
  }
  // A full answer of the me function. It has no matches, isFacebook or serverVersion key; a test
  // adds the one it studies, and the missing matches key is a case of its own.
  Value state() const {
    return {{"objectId", kMyId},
            {"displayName", "Shown"},
            {"level", 5},
            {"country", "FR"},
            {"coins", 120},
            {"xp", 340},
            {"xpCurrentLevel", 300},
            {"xpNextLevel", 500},
            {"elo", 1010},
            {"lives", {{"quantity", 2}, {"max", 4}, {"nextLifeIn", 90}}},
            {"stats", {{"win", 3}, {"loose", 2}}},
            {"jokers", {{"bomb", 30}, {"cheat", 40}, {"timer", 50}}},
            {"params", {{"rate", {{"nb_starts", 7}, {"nb_rounds_win", 9}}}}},
            {"matchExpiredTime", 3600}};
  }
  // Ids in the order held, so a comparison checks position as well as membership.
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& g : player->games) out.push_back(g->objectId);
    return out;
  }
  // Puts the state under result, the envelope in which the backend's functions answer.
  void answerState(const Value& result) {
    http_.respond("POST", std::string(kBase) + "/functions/me", 200, Value{{"result", result}}.dump());
  }

  std::unique_ptr<Player> player;
};

TEST_F(PlayerRefreshTest, MatchMergeKeepsHeldObjectsAndFollowsTheList) {
  player->refresh().receiveGames(Value::array({matchWithId("D"), matchWithId("B")}));  // new ones land in reverse
  ASSERT_EQ(ids(), (std::vector<std::string>{"B", "D"}));
  // A second owner of B, so the pointer compared later surely belongs to a living object.
  const auto heldB = player->games[0];

  // B now has more answers of the opponent.
  player->refresh().receiveGames(
      Value::array({matchWithId("A"), matchWithId("B", "in_progress", 4), matchWithId("C")}));
  // The new list is walked from its end: C is appended, B is updated where it stands, then A is
  // appended. D is no longer listed and is gone.
  EXPECT_EQ(ids(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(player->games[0], heldB);
  // The kept object must equal a match built afresh from the new record, so nothing of the copy
  // with 2 answers may linger in it.
  EXPECT_EQ(heldB->toValue(),
            Game::fromServer(matchWithId("B", "in_progress", 4), player->profile, &player->context())->toValue());
  // playerIndex counts from 1, hence the minus one. That side must be the profile object itself,
  // not a copy, or later profile changes would not show in the match.
  for (const auto& g : player->games) EXPECT_EQ(g->players[g->playerIndex - 1], player->profile);

  // A match whose status became unknown is removed; so is one the backend stopped listing.
  player->refresh().receiveGames(Value::array({matchWithId("A", "weird_status"), matchWithId("B"), matchWithId("C")}));
  // The list was B, C, A before this call. A is still listed but its status is not a known one, so
  // it goes, while B and C keep their places.
  EXPECT_EQ(ids(), (std::vector<std::string>{"B", "C"}));

  // A record of someone else's match adds nothing and does not drop the held copy.
  Value foreign = matchWithId("C");
  // The record has the id of the held match C, but X now sits on the player's side.
  foreign["player1"] = userRecord("x1", "X");
  player->refresh().receiveGames(Value::array({matchWithId("B"), foreign}));
  EXPECT_EQ(ids(), (std::vector<std::string>{"B", "C"}));

  // Absent list: kept; empty list: emptied.
  Value s = state();
  // state() has no matches key, which means no news about matches rather than no matches.
  ASSERT_TRUE(player->refresh().refreshPlayer(s));
  EXPECT_EQ(ids(), (std::vector<std::string>{"B", "C"}));
  s["matches"] = Value::array();
  ASSERT_TRUE(player->refresh().refreshPlayer(s));
  EXPECT_TRUE(player->games.empty());
}

// Unlike the match list, the friend list only grows here: a friend missing from a later answer
// stays.
TEST_F(PlayerRefreshTest, FriendMergeRebuildsInPlaceAndNeverRemoves) {
  player->refresh().receiveFriends(Value::array({userRecord("f1", "One"), userRecord("f2", "Two")}));
  ASSERT_EQ(player->friends.size(), 2u);
  EXPECT_EQ(player->friends[0]->objectId, "f2");  // walked from the end
  // f1 came first in the answer and so sits last, at index 1.
  const auto one = player->friends[1];
  // Set by hand so that the rebuild has something to clear: statistics loaded for the old record
  // must not count as loaded for the new one.
  one->stats.loaded = true;
  Value again = userRecord("f1", "One renamed");
  // With fbEmail in the record, both social flags checked below come out true.
  again["fbEmail"] = "one@example.test";
  player->refresh().receiveFriends(Value::array({again}));
  // The second answer listed f1 alone, yet f2 is still held.
  ASSERT_EQ(player->friends.size(), 2u);
  EXPECT_EQ(player->friends[1], one);
  EXPECT_EQ(one->getUsername(), "One renamed");
  EXPECT_FALSE(one->stats.loaded);
  EXPECT_TRUE(one->facebook);
  EXPECT_TRUE(one->useFacebookPicture);
}

TEST_F(PlayerRefreshTest, StateIsAppliedToThePlayerAndTheSettings) {
  // Connected beforehand, so that the false sent below would have something to undo.
  player->isFacebookConnectedFlag = true;
  // A copy taken before the refresh, to compare with afterwards.
  const auto profileCountry = player->profile->country;
  Value s = state();
  s["isFacebook"] = false;
  s["matches"] = Value::array({matchWithId("m1")});
  ASSERT_TRUE(player->refresh().refreshPlayer(s));
  EXPECT_EQ(player->coins, 120);
  EXPECT_EQ(player->lives, 2);
  EXPECT_EQ(player->maxLives, 4);
  EXPECT_EQ(player->nextLifeIn, 90);
  // With 2 of 4 lives and 90 left until the next one, the countdown has to be running.
  EXPECT_FALSE(player->livesCountdown->stopped());
  EXPECT_EQ(player->xp, 340);
  EXPECT_EQ(player->country, "FR");
  EXPECT_EQ(player->profile->country, profileCountry);  // the profile's country is not changed
  EXPECT_EQ(player->profile->displayName, "Shown");
  EXPECT_EQ(player->profile->level, 5);
  // The total is derived from the stats: 3 won plus 2 lost gives 5.
  EXPECT_EQ(player->profile->totalGames, 5);
  // The stats record has no cancel key, and the missing count reads as 0.
  EXPECT_EQ(player->profile->cancel, 0);
  EXPECT_TRUE(player->isFacebookConnected());  // false does not disconnect
  EXPECT_EQ(api().userId, kMyId);
  // matchExpiredTime lands in the shared configuration under another name.
  EXPECT_EQ(config()["gameExpirationTime"], 3600);
  // Read back from the file rather than from the LocalStorage object, which proves that the
  // settings were written.
  const Value stored = *loadJSON(files_, "local_storage.json");
  EXPECT_EQ(stored["bombPrice"], 30);
  EXPECT_EQ(stored["cheatPrice"], 40);
  EXPECT_EQ(stored["timerPrice"], 50);
  // Both thresholds come from params.rate: nb_starts 7 ends up here and nb_rounds_win 9 in the
  // next key.
  EXPECT_EQ(stored["nbSessionsBeforeRate"], 7);
  EXPECT_EQ(stored["nbRoundsBeforeRate"], 9);
  ASSERT_EQ(player->games.size(), 1u);
}

TEST_F(PlayerRefreshTest, RefreshServerSavesOnSuccessAndChangesNothingOnFailure) {
  Outcome outcome(loop_);
  answerState(state());
  outcome.run([this](Deferred d, const Values&) { player->refresh().refreshServer(d); });
  settle();
  EXPECT_EQ(outcome.successes, 1);
  // The file shows that refreshServer saves the player once the state is applied.
  EXPECT_EQ((*loadJSON(files_, "player_profile.json"))["coins"], 120);
  const Value body = Value::parse(http_.requests().back().body);
  EXPECT_EQ(body["platform"], "android");

  // The same address now answers with an error instead of the state registered above.
  http_.respond("POST", std::string(kBase) + "/functions/me", 500, R"({"code": 1, "error": "down"})");
  Outcome failed(loop_);
  failed.run([this](Deferred d, const Values&) { player->refresh().refreshServer(d); });
  settle();
  EXPECT_EQ(failed.failures, 1);
  EXPECT_EQ(player->coins, 120);
}

// The version takes effect after the joker prices but before coins, lives and matches, so the
// prices reach the settings while the rest of the state is dropped.
TEST_F(PlayerRefreshTest, AForcedUpdateStopsTheRefreshAndSavesNothing) {
  // 7 differs from the state's 120, and both a save file and a session file are put on disk, so an
  // applied state or a missed deletion would show.
  player->coins = 7;
  player->save();
  ASSERT_TRUE(player->store().setCookie("r:tok", kMyId));
  Value s = state();
  s["serverVersion"] = 2;
  s["matches"] = Value::array({matchWithId("m1")});
  answerState(s);
  Outcome outcome(loop_);
  outcome.run([this](Deferred d, const Values&) { player->refresh().refreshServer(d); });
  settle();
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(player->coins, 7);
  EXPECT_EQ(player->lives, Player::kDefaultLives);  // not the state's 2
  EXPECT_TRUE(player->games.empty());
  // Both files written above are gone, so the next start finds neither a saved player nor a
  // session.
  EXPECT_FALSE(files_.exists("player_profile.json", engine::Folder::Documents));
  EXPECT_FALSE(files_.exists("connection_cookie.json", engine::Folder::Documents));
  // The joker prices before the version came in still count.
  EXPECT_EQ((*loadJSON(files_, "local_storage.json"))["bombPrice"], 30);
}

TEST_F(PlayerRefreshTest, MatchCreationSendsTheRightRequestAndAppendsOneMatch) {
  struct Case {
    std::optional<std::string> id;
    std::string kind;
    std::string function;
    // Null where the body must carry no friend.
    Value friendField;
  };
  // The kind picks the key: u7 of kind user is sent as user, fb7 of kind facebook as facebookId.
  // Without an id the anonymous function is called, although the kind is still user.
  const Case cases[] = {
      {std::nullopt, "user", "joinAnonymousMatch", nullptr},
      {"u7", "user", "createFriendMatch", {{"user", "u7"}}},
      {"fb7", "facebook", "createFriendMatch", {{"facebookId", "fb7"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function + " " + c.id.value_or("-"));
    // A new id each time, so the answer is a match not held yet and the list must grow by one.
    const std::string id = "new" + std::to_string(++n);
    http_.respond("POST", std::string(kBase) + "/functions/" + c.function, 200,
                  Value{{"result", matchWithId(id, "choose_playlist", 0)}}.dump());
    const std::size_t before = player->games.size();
    Outcome outcome(loop_);
    outcome.run(player->refresh().createNewGame(c.id, c.kind));
    settle();
    ASSERT_EQ(outcome.successes, 1);
    EXPECT_EQ(field(outcome.values.at(0), "objectId"), id);
    // The value handed on equals the record of the match just appended, so the caller can find it
    // by its id.
    EXPECT_EQ(outcome.values.at(0), player->games.back()->toValue());
    ASSERT_EQ(player->games.size(), before + 1);
    EXPECT_EQ(player->games.back()->objectId, id);
    const Value body = Value::parse(http_.requests().back().body);
    EXPECT_EQ(field(body, "friend"), c.friendField);
  }

  // An answer that is no match of ours fails instead of launching nothing.
  Value foreign = matchWithId("x");
  // The request succeeds with 200, but with X on the player's side the record cannot become one of
  // the player's matches.
  foreign["player1"] = userRecord("x1", "X");
  http_.respond("POST", std::string(kBase) + "/functions/joinAnonymousMatch", 200, Value{{"result", foreign}}.dump());
  Outcome outcome(loop_);
  outcome.run(player->refresh().createNewGame());
  settle();
  EXPECT_EQ(outcome.failures, 1);
  // Still the three matches created by the loop.
  EXPECT_EQ(player->games.size(), 3u);

  // A refusal by the function comes as code 141, with the real reason as JSON text inside error.
  http_.respond("POST", std::string(kBase) + "/functions/createFriendMatch", 400,
                R"({"code": 141, "error": "{\"code\": 301}"})");
  Outcome refused(loop_);
  refused.run(player->refresh().createNewGame(std::string("u7"), "user"));
  settle();
  EXPECT_EQ(refused.failures, 1);
  EXPECT_EQ(player->games.size(), 3u);
}

// The stage makers of the new-game screens: the match is created, lands among the
// player's and opens its first screen, unless the player has left meanwhile.
TEST_F(PlayerRefreshTest, CreateGameLaunchesTheNewMatchWhileThePlayerWaitsForIt) {
  struct Case {
    const char* what;
    std::string kind;
    std::string function;
    // What MatchCreation is told when it asks whether the player is still waiting.
    bool stillWaiting;
    int status;  // of the backend's answer
    std::string scene;
  };
  // In the third case the match is still created and kept, but home stays on screen.
  const Case cases[] = {
      {"random opponent", "random", "joinAnonymousMatch", true, 200, "choose_category"},
      {"a friend", "user", "createFriendMatch", true, 200, "choose_category"},
      {"the player left the screen", "random", "joinAnonymousMatch", false, 200, "home"},
      {"no lives left", "user", "createFriendMatch", true, 400, "home"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have ended on choose_category, so every case goes back to home first.
    ASSERT_TRUE(scenes().switchScene("home", 0));
    advance(400);
    const std::string id = "created" + std::to_string(++n);
    const std::string answer = c.status == 200 ? Value{{"result", matchWithId(id, "choose_playlist", 0)}}.dump()
                                               : R"({"code": 141, "error": "{\"code\": 301}"})";
    http_.respond("POST", std::string(kBase) + "/functions/" + c.function, c.status, answer);
    const std::size_t before = player->games.size();
    // The callback holds c by reference, which works because the cases array outlives creation.
    MatchCreation creation(
        {loop_, log(), &scenes(), player->refresh(), player->games, *player, [&c] { return c.stillWaiting; }});
    Outcome outcome(loop_);
    // u7 is passed for the random kind too, which must still join an anonymous match.
    outcome.run(creation.createGame(c.kind, "u7"));
    settle();
    advance(400);
    EXPECT_EQ(scenes().currentScene(), c.scene);
    if (c.status == 200) {
      ASSERT_EQ(outcome.successes, 1);
      EXPECT_EQ(field(outcome.values.at(0), "objectId"), id);
      ASSERT_EQ(player->games.size(), before + 1);
      EXPECT_EQ(player->games.back()->objectId, id);
    } else {
      ASSERT_EQ(outcome.failures, 1);
      // The reason is still text: error holds the inner JSON unparsed.
      EXPECT_EQ(field(outcome.values.at(0), "error"), R"({"code": 301})");
      EXPECT_EQ(player->games.size(), before);
    }
  }

  // A record of no match the player has cannot be launched.
  MatchCreation creation({loop_, log(), &scenes(), player->refresh(), player->games, *player});
  Outcome unknown(loop_);
  // This first step replaces the creation and hands on an id the player does not hold, so
  // newGameReady() is tried by itself.
  Promise(loop_,
          [](Deferred d, const Values&) {
            d.success(Value{{"objectId", "nobody"}});
          })
      .and_then(creation.newGameReady())
      .and_then(unknown.onSuccess(), unknown.onFail());
  settle();
  EXPECT_EQ(unknown.failures, 1);
  // The last case ended on home, and the failed launch opens nothing over it.
  EXPECT_EQ(scenes().currentScene(), "home");
}

}  // namespace
}  // namespace vantrel::testing
