/*
 * Plays small scenes between a few players and checks what the social side of the game answers:
 * gifts of lives, friends named by a network id, rankings, and which fields of one player another
 * may see. Requests go either to the stored classes, as with UserFriend and Gift, or to game
 * functions through `ok`, which gives back the function's answer. State builds up from step to
 * step within a test, so the order of calls matters: a friend row comes before a gift, and a match
 * before the points it moves.
 */
#include <functional>

#include "game/game_rules.hpp"
#include "game_fixture.hpp"

namespace backend::testing {
namespace {

using SocialTest = GameTest;

TEST_F(SocialTest, LifeGiftsGoBetweenFriendsOnceADayAndNeverAboveTheMaximum) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob"), eve = newPlayer("eve");
  const Reply linked =
      post("/classes/UserFriend",
           {{"user1", pointerValue("_User", ann.account.id)}, {"user2", pointerValue("_User", bob.account.id)}},
           ann.account.token);
  ASSERT_EQ(linked.status, 201) << linked.body.dump();
  // Each match bob opens costs him a life, so two of them leave room for a gift to count. With
  // full lives, accepting would add nothing and the check after it would show nothing.
  friendMatch(bob, ann);
  friendMatch(bob, ann);
  EXPECT_EQ(ok(bob, "me")["lives"]["quantity"], game::kMaxLives - 2);

  EXPECT_EQ(ok(ann, "sendGifts", {{"users", {bob.account.id}}})["sent"], 1);
  EXPECT_EQ(ok(ann, "sendGifts", {{"users", {bob.account.id}}})["sent"], 0);
  // Three receivers that must be passed over without failing the call: a stranger, the sender
  // herself and an id that no player has.
  EXPECT_EQ(ok(ann, "sendGifts", {{"users", {eve.account.id, ann.account.id, "nobody"}}})["sent"], 0);
  EXPECT_EQ(ok(eve, "sendGifts", {{"users", {bob.account.id}}})["sent"], 0);  // not a friend of bob's

  // bob finds the gift as "checkLives" asks for it.
  const Value where{{"$or",
                     {{{"status", "pending"}, {"userTo", pointerValue("_User", bob.account.id)}},
                      {{"userFrom", pointerValue("_User", bob.account.id)}}}}};
  const Reply pending =
      get("/classes/Gift", {{"where", where.dump()}, {"include", "userFrom,userTo"}}, bob.account.token);
  ASSERT_EQ(pending.body["results"].size(), 1u) << pending.body.dump();
  const std::string giftId = pending.body["results"][0]["objectId"];
  EXPECT_EQ(pending.body["results"][0]["userFrom"]["objectId"], ann.account.id);
  // The include puts the sender's record in place of the bare pointer, and that record must come
  // without her mail address.
  EXPECT_FALSE(pending.body["results"][0]["userFrom"].contains("email"));

  // Only its receiver accepts it, once.
  EXPECT_EQ(
      ok(eve, "manageGifts", {{"type", "life"}, {"facebookIds", Value::array()}, {"gifts", {giftId}}})["accepted"], 0);
  const Value accepted =
      ok(bob, "manageGifts", {{"type", "life"}, {"facebookIds", Value::array()}, {"gifts", {giftId}}});
  EXPECT_EQ(accepted["accepted"], 1);
  // Two lives were spent and one came back: kMaxLives - 2 + 1.
  EXPECT_EQ(accepted["lives"]["quantity"], game::kMaxLives - 1);
  EXPECT_EQ(ok(bob, "manageGifts", {{"type", "life"}, {"gifts", {giftId}}})["accepted"], 0);

  // A day later ann may send again; at full lives the gift is taken but adds nothing.
  clock_->advance(86400 * 1000LL + 1);
  EXPECT_EQ(ok(bob, "me")["lives"]["quantity"], game::kMaxLives);
  ASSERT_EQ(ok(ann, "sendGifts", {{"users", {bob.account.id}}})["sent"], 1);
  const Reply again = get("/classes/Gift", {{"where", Value{{"status", "pending"}}.dump()}}, bob.account.token);
  // The query names no player, so a single result also needs the first gift to have left the
  // pending state.
  ASSERT_EQ(again.body["results"].size(), 1u);
  const Value full = ok(bob, "manageGifts", {{"type", "life"}, {"gifts", {again.body["results"][0]["objectId"]}}});
  EXPECT_EQ(full["accepted"], 1);
  EXPECT_EQ(full["lives"]["quantity"], game::kMaxLives);
}

TEST_F(SocialTest, SocialNetworkFriendsAreNamedByTheirNetworkId) {
  const Player ann = newPlayer("ann");
  const Reply fb = post("/users", {{"authData", {{"facebook", {{"id", "fb-100"}, {"access_token", "fb-token-100"}}}}}});
  ASSERT_EQ(fb.status, 201) << fb.body.dump();
  // Signed up through authData rather than by `newPlayer`, so the player is put together by hand
  // from the id and token of the reply.
  const Player dan{Account{fb.body["objectId"], fb.body["sessionToken"]}, "dan"};
  const Value match = ok(ann, "createFriendMatch", {{"friend", {{"facebookId", "fb-100"}}}});
  EXPECT_EQ(match["player2"]["objectId"], dan.account.id);
  // With network ids and no gifts listed, manageGifts sends instead of accepting, so the count to
  // look at is "sent".
  EXPECT_EQ(ok(ann, "manageGifts", {{"type", "life"}, {"facebookIds", {"fb-100"}}, {"gifts", Value::array()}})["sent"],
            1);
  const Value board = ok(ann, "leaderboard", {{"facebookFriends", {"fb-100", "fb-unknown"}}});
  // ann herself and dan. The id that belongs to nobody adds no row and does not fail the call.
  EXPECT_EQ(board["leaderboardFriends"].size(), 2u);
}

TEST_F(SocialTest, LeaderboardsRankByRankingPoints) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob"), eve = newPlayer("eve");
  for (const Player* p : {&ann, &bob, &eve}) ok(*p, "me");
  const std::string matchId = friendMatch(ann, bob);
  ok(bob, "cancelMatch", {{"matchId", matchId}});  // ann wins, bob loses points
  post("/classes/UserFriend",
       {{"user1", pointerValue("_User", eve.account.id)}, {"user2", pointerValue("_User", bob.account.id)}},
       eve.account.token);

  const Value board = ok(eve, "leaderboard", {{"facebookFriends", Value::array()}});
  // Stops here when a row is missing, since the lines below index up to [2].
  ASSERT_EQ(board["leaderboard"].size(), 3u);
  EXPECT_EQ(board["leaderboard"][0]["objectId"], ann.account.id);
  EXPECT_EQ(board["leaderboard"][2]["objectId"], bob.account.id);
  // Ranks count from 1. eve played no match and stands between the winner and the loser, at index
  // 1, so her rank is 2.
  EXPECT_EQ(board["rankGlobal"], 2);
  // No network ids were passed, so bob comes in through the UserFriend row alone. ann is no friend
  // of eve's and drops out, which makes eve first here though she is second overall.
  ASSERT_EQ(board["leaderboardFriends"].size(), 2u);
  EXPECT_EQ(board["leaderboardFriends"][0]["objectId"], eve.account.id);
  EXPECT_EQ(board["rankFriends"], 1);
  EXPECT_EQ(ok(bob, "leaderboard", {{"facebookFriends", Value::array()}})["rankGlobal"], 3);
}

// Walks every record of an answer.
void eachObject(const Value& v, const std::function<void(const Value&)>& visit) {
  // Visits a record before the values inside it, so nested records are reached at any depth.
  // Strings, numbers and null match neither branch and end the descent.
  if (v.is_object()) {
    visit(v);
    for (const auto& item : v.items()) eachObject(item.value(), visit);
  } else if (v.is_array()) {
    for (const Value& e : v) eachObject(e, visit);
  }
}

TEST_F(SocialTest, NoAnswerShowsAnotherPlayersPrivateFields) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  post("/classes/UserFriend",
       {{"user1", pointerValue("_User", ann.account.id)}, {"user2", pointerValue("_User", bob.account.id)}},
       ann.account.token);
  const std::string matchId = friendMatch(bob, ann);
  const Value round = chooseFree(bob, matchId);
  std::vector<Value> answers;
  std::vector<std::string> others;  // whose private fields each answer must not hold
  answers.push_back(
      ok(ann, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round, {1, 1, 1, 1, 1})}}));
  answers.push_back(ok(ann, "me"));
  answers.push_back(ok(ann, "leaderboard", {{"facebookFriends", Value::array()}}));
  answers.push_back(ok(ann, "sendGifts", {{"users", {bob.account.id}}}));
  answers.push_back(ok(ann, "createFriendMatch", {{"friend", {{"user", bob.account.id}}}}));
  answers.push_back(ok(ann, "cancelMatch", {{"matchId", matchId}}));
  answers.push_back(ok(ann, "joinAnonymousMatch"));
  // The seven answers so far went to ann, so bob is the other player in each. This must run before
  // bob's own answer is added, as `others` is matched to `answers` by index.
  others.assign(answers.size(), bob.account.id);
  answers.push_back(ok(bob, "joinAnonymousMatch"));  // bob's view of the match ann opened
  others.push_back(ann.account.id);
  const char* privateFields[] = {"email", "authData", "sessionToken", "password", "coins", "lives", "xp", "_livesAt"};
  // Makes sure that ann's record is in bob's answer at all; without it the checks for missing
  // fields would pass on nothing.
  ASSERT_EQ(answers.back()["player1"]["objectId"], ann.account.id);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const Value& answer = answers[i];
    const std::string& other = others[i];
    const std::string otherMail = other == bob.account.id ? "bob@example.com" : "ann@example.com";
    // Searches the whole text, so the address is found even under an unexpected name or in a
    // record without an objectId.
    EXPECT_EQ(answer.dump().find(otherMail), std::string::npos) << answer.dump();
    eachObject(answer, [&](const Value& record) {
      for (const auto& item : record.items()) {
        if (item.key() != "__type") {
          // Holds for the caller's own records too, as it comes before the test of whose record
          // this is.
          EXPECT_NE(item.key()[0], '_') << item.key();
        }
      }
      // A record without an objectId reads as "" here and is skipped.
      if (record.value("objectId", "") != other) return;
      // Asks for the key, not its value: a private field sent as null fails as well.
      for (const char* field : privateFields) EXPECT_FALSE(record.contains(field)) << field << " in " << record.dump();
    });
  }
  // The caller's own record keeps its own fields.
  EXPECT_EQ(answers[1]["email"], "ann@example.com");
}

}  // namespace
}  // namespace backend::testing
