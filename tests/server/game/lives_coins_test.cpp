/*
 * Plays through the server's calls to check what limits a player: lives, coins and the server's
 * own count of the points. The tests act as players, then read the effect back through "me", and
 * move the fixture's clock by hand to let lives return. Refused calls are checked twice, by their
 * game code and by the state they leave behind. The steps within a test build on each other, since
 * lives and coins carry over from one match to the next.
 */
#include "game/game_rules.hpp"
#include "game_fixture.hpp"

namespace backend::testing {
namespace {

using LivesCoinsTest = GameTest;

TEST_F(LivesCoinsTest, EachMatchTakesALifeAndLivesComeBackWithTime) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  // Each match ann opens costs her one life, so this loop leaves her with none and the next
  // attempts to open or join a match are refused with 301.
  for (int i = 0; i < game::kMaxLives; ++i) friendMatch(ann, bob);
  EXPECT_EQ(gameCode(call(ann, "createFriendMatch", {{"friend", {{"user", bob.account.id}}}})), 301);
  EXPECT_EQ(gameCode(call(ann, "joinAnonymousMatch")), 301);
  // bob's lives are his own.
  EXPECT_EQ(ok(bob, "me")["lives"]["quantity"], game::kMaxLives);

  const std::int64_t period = game::kLifePeriodSeconds * 1000;
  Value lives = ok(ann, "me")["lives"];
  EXPECT_EQ(lives, Value({{"quantity", 0},
                          {"max", game::kMaxLives},
                          {"nextLifeIn", game::kLifePeriodSeconds},
                          {"nextLifeTime", game::kLifePeriodSeconds}}));
  // Stops one second short of the period, so the count must still be 0 with 1 second left; the
  // next advance lands exactly on the period and brings the life.
  clock_->advance(period - 1000);
  lives = ok(ann, "me")["lives"];
  EXPECT_EQ(lives["quantity"], 0);
  EXPECT_EQ(lives["nextLifeIn"], 1);
  clock_->advance(1000);
  lives = ok(ann, "me")["lives"];
  EXPECT_EQ(lives["quantity"], 1);
  EXPECT_EQ(lives["nextLifeIn"], game::kLifePeriodSeconds);
  // Spends the life that just came back, to show that it is usable and that the count returns to
  // 0.
  friendMatch(ann, bob);
  EXPECT_EQ(ok(ann, "me")["lives"]["quantity"], 0);
  clock_->advance(100 * period);
  lives = ok(ann, "me")["lives"];
  EXPECT_EQ(lives["quantity"], game::kMaxLives);
  EXPECT_FALSE(lives.contains("nextLifeIn"));
}

TEST_F(LivesCoinsTest, PricedCategoriesAndJokersCostCoins) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const std::string first = friendMatch(ann, bob);
  const Value round = ok(ann, "choosePlaylist", {{"matchId", first}, {"playlistId", playlistId("gamma")}});
  // A new player has 100 coins and "gamma" takes 50 of them, when the category is chosen and not
  // when the round ends.
  EXPECT_EQ(ok(ann, "me")["coins"], 50);
  // Two jokers at 20 each; wrong answers so that no level brings coins.
  ok(ann, "endRound",
     {{"roundId", round["objectId"]},
      {"answers", answersFor(round, {-1, -1, -1, -1, -1})},
      {"jokers", {{"bomb", 1}, {"cheat", 1}, {"timer", 0}}}});
  EXPECT_EQ(ok(ann, "me")["coins"], 10);

  const std::string second = friendMatch(ann, bob);
  const Reply tooDear = call(ann, "choosePlaylist", {{"matchId", second}, {"playlistId", playlistId("gamma")}});
  // The 10 coins left do not cover the 50 for "gamma". The match stays open to a free category,
  // which the next step relies on.
  EXPECT_EQ(gameCode(tooDear), 304);
  const Value freeRound = chooseFree(ann, second);
  const Value answers = answersFor(freeRound, {-1, -1, -1, -1, -1});
  EXPECT_EQ(gameCode(call(ann, "endRound",
                          {{"roundId", freeRound["objectId"]}, {"answers", answers}, {"jokers", {{"timer", 1}}}})),
            304);
  // The refused round was not recorded: it can still be sent without jokers.
  EXPECT_EQ(ok(ann, "me")["coins"], 10);
  ok(ann, "endRound", {{"roundId", freeRound["objectId"]}, {"answers", answers}, {"jokers", {{"timer", 0}}}});
  EXPECT_EQ(ok(ann, "me")["coins"], 10);
}

TEST_F(LivesCoinsTest, TheServerRecountsEveryAnswer) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const std::string matchId = friendMatch(ann, bob);
  const Value round = chooseFree(ann, matchId);
  // Claims of full points: a wrong text, a right one without a time, one right after 0.5 s.
  Value answers = answersFor(round, {0, 0, 0.5, 0, 0});
  // Answers 0 and 3 fail on the text, the latter because it is a number. Answers 1 and 4 have the
  // right text but no readable time, which counts as 10 seconds and so 0 points. Only answer 2
  // scores: 100 - 10 x 0.5 = 95.
  answers[0]["answer"] = "Not the tune";
  answers[1].erase("time");
  answers[3]["answer"] = 42;
  answers[4]["time"] = "fast";
  ok(ann, "endRound", {{"roundId", round["objectId"]}, {"answers", answers}});
  const Value recorded = ok(ann, "me")["matches"][0]["rounds"][0]["answers1"];
  const int expected[] = {0, 0, 95, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(recorded[i]["score"], expected[i]) << recorded.dump();
  EXPECT_EQ(recorded[0]["isGood"], false);
  EXPECT_EQ(recorded[2]["isGood"], true);
}

}  // namespace
}  // namespace backend::testing
