/*
 * Plays matches between test clients through the server's calls, from pairing to the final totals,
 * and checks who may move at each point. A match runs for six rounds: one side chooses a category,
 * both sides answer its five questions, and the right to choose passes on. The tests send moves
 * and compare the state that "me" and the class reads return afterwards, so both the replies and
 * the stored results are covered. The other tests take single departures from that path: repeated,
 * misplaced or malformed moves, forfeits, and matches left until they expire. Time moves only when
 * a test advances the fixture's clock.
 */
#include <cstdint>
#include <numeric>
#include <set>

#include "game/game_rules.hpp"
#include "game_fixture.hpp"

namespace backend::testing {
namespace {

using MatchPlayTest = GameTest;

// Times of each side's answers per round (negative: a wrong answer) and the points the
// client's own count gives for them.
const std::vector<double> kAnnTimes = {0, 2.34, 2.35, 9.96, 12};
// The sum is 254: 2.34 s and 2.35 s both round to 77, while 9.96 s rounds down to 0 and 12 s is
// capped at 10. Changing a time above means changing its term here.
const int kAnnRoundPoints = 100 + 77 + 77 + 0 + 0;
const std::vector<double> kBobTimes = {1, -1, 0.5, 3.333, -1};
// The sum is 252, just below ann's 254, so she wins every round and the match by a small margin.
// The wins and experience checked below depend on that order.
const int kBobRoundPoints = 90 + 0 + 95 + 67 + 0;

// Checks that a round can be shown and played: five different songs, each with three distinct
// wrong answers of the same kind as the right one. The ASSERT lines leave only this helper, not
// the calling test, which goes on after a failure here.
void expectSoundQuestions(const Value& round, const Catalogue& catalogue) {
  ASSERT_EQ(round["questions"].size(), 5u) << round.dump();
  ASSERT_EQ(round["badAnswers"].size(), 5u);
  std::set<std::string> titles, artists;
  // Gathers the names from the whole catalogue, not just the round's category, so a wrong answer
  // may come from any category and still pass.
  for (const auto& c : catalogue.categories())
    for (const auto& s : c.songs) {
      titles.insert(s.title);
      artists.insert(s.artist);
    }
  std::set<std::string> songs;
  for (std::size_t i = 0; i < 5; ++i) {
    const Value& q = round["questions"][i];
    const std::string good = GameTest::rightAnswer(q);
    // A question asks for either an artist or a title. A wrong answer of the other kind would give
    // itself away, so each one is looked up in the matching set.
    const auto& pool = q["type"] == "artist" ? artists : titles;
    std::set<std::string> wrong;
    for (const Value& w : round["badAnswers"][i]) {
      EXPECT_TRUE(pool.count(w.get<std::string>())) << w << " is not of the kind " << q["type"];
      EXPECT_NE(w, good);
      wrong.insert(w.get<std::string>());
    }
    // Counted on the set, so a repeated wrong answer would leave fewer than 3 and fail.
    EXPECT_EQ(wrong.size(), 3u);
    EXPECT_TRUE(q["music"]["url"].get<std::string>().rfind(GameTest::kFilesUrl, 0) == 0);
    songs.insert(q["music"]["title"]);
  }
  EXPECT_EQ(songs.size(), 5u);
}

TEST_F(MatchPlayTest, TwoClientsPlayAWholeMatch) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const Value annBefore = ok(ann, "me", {{"platform", "iphone"}});
  EXPECT_EQ(annBefore["coins"], 100);
  EXPECT_EQ(annBefore["lives"]["quantity"], 5);
  EXPECT_FALSE(annBefore["lives"].contains("nextLifeIn"));

  // Pairing: ann opens a match, bob joins it.
  const Value opened = ok(ann, "joinAnonymousMatch");
  const std::string matchId = opened["objectId"];
  EXPECT_EQ(opened["status"], "choose_playlist");
  EXPECT_FALSE(opened.contains("player2"));
  // A player whose open match still waits for an opponent cannot ask for another; 300 is the
  // answer until someone joins.
  EXPECT_EQ(gameCode(call(ann, "joinAnonymousMatch")), 300);
  const Value joined = ok(bob, "joinAnonymousMatch");
  EXPECT_EQ(joined["objectId"], matchId);
  EXPECT_EQ(joined["player2"]["objectId"], bob.account.id);

  // Indexed by side number, with slot 0 unused, so that 3 - chooser gives the opposite side: 3 - 1
  // = 2 and 3 - 2 = 1.
  const Player* sides[3] = {nullptr, &ann, &bob};
  const char* labels[] = {"alpha", "beta"};
  // The choosers of the six rounds are 1, 2, 1, 2, 1, 2. From round 2 on, the side whose turn it
  // is not tries first and must be refused without spoiling the real choice that follows.
  for (int number = 1; number <= 6; ++number) {
    // Round 1 by the first to come; then side 2 after odd rounds and side 1 after even ones.
    const int chooser = number == 1 ? 1 : ((number - 1) % 2 == 1 ? 2 : 1);
    const Player& other = *sides[3 - chooser];
    if (number > 1) {
      EXPECT_EQ(gameCode(call(other, "choosePlaylist", {{"matchId", matchId}, {"playlistId", playlistId("alpha")}})),
                303)
          << "round " << number;
    }
    // Odd rounds take "beta" and even ones "alpha", so each category is played three times and the
    // results by category further down have two rows to add up.
    const Value round = chooseFree(*sides[chooser], matchId, labels[number % 2]);
    expectSoundQuestions(round, *catalogue_);
    EXPECT_EQ(round["playlist"]["objectId"], playlistId(labels[number % 2]));
    // Nobody chooses again while the round is played.
    EXPECT_EQ(gameCode(call(ann, "choosePlaylist", {{"matchId", matchId}, {"playlistId", playlistId("beta")}})), 303);

    // Ann answers first in every round, also in those bob chose: who chooses does not settle who
    // answers first.
    const Value afterAnn = ok(ann, "endRound",
                              {{"roundId", round["objectId"]},
                               {"answers", answersFor(round, kAnnTimes)},
                               {"jokers", {{"bomb", 0}, {"cheat", 0}, {"timer", 0}}},
                               {"platform", "iphone"}});
    EXPECT_TRUE(afterAnn["player1"].contains("level"));
    EXPECT_TRUE(afterAnn["player2"].contains("level"));
    // A state read between the two halves of a round must not outlive the second half.
    EXPECT_EQ(ok(bob, "me")["matches"][0]["rounds"][number - 1]["answers2"].size(), 0u);
    // An empty jokers object is accepted and means that none were used.
    ok(bob, "endRound",
       {{"roundId", round["objectId"]}, {"answers", answersFor(round, kBobTimes)}, {"jokers", Value::object()}});
    const Value seen = ok(bob, "me")["matches"][0];
    EXPECT_EQ(seen["rounds"].size(), static_cast<std::size_t>(number));
    EXPECT_EQ(seen["rounds"][number - 1]["answers2"].size(), 5u);
    EXPECT_EQ(seen["status"], number == 6 ? "finished" : "choose_playlist");
  }

  const Value annState = ok(ann, "me");
  ASSERT_EQ(annState["matches"].size(), 1u);
  const Value& match = annState["matches"][0];
  EXPECT_EQ(match["status"], "finished");
  ASSERT_EQ(match["rounds"].size(), 6u);
  EXPECT_EQ(match["scores"][0]["score"], 6 * kAnnRoundPoints);
  EXPECT_EQ(match["scores"][1]["score"], 6 * kBobRoundPoints);
  for (const Value& round : match["rounds"]) {
    int annSum = 0;
    for (const Value& a : round["answers1"]) annSum += a["score"].get<int>();
    EXPECT_EQ(annSum, kAnnRoundPoints);
    EXPECT_EQ(round["answers1"][4]["time"], 10);  // 12 s is capped
    // The client reloads a round with its questions before it shows it.
    EXPECT_FALSE(round.contains("questions"));
    EXPECT_TRUE(round["playlist"].contains("objectId"));
  }
  EXPECT_EQ(gameCode(call(bob, "choosePlaylist", {{"matchId", matchId}, {"playlistId", playlistId("alpha")}})), 303);

  // ann won: totals, ranking, experience (a tenth of the points, and the win bonus).
  EXPECT_EQ(annState["stats"], Value({{"win", 1}, {"loose", 0}, {"cancel", 0}}));
  EXPECT_GT(annState["elo"].get<int>(), 1000);
  // The tenth is taken per round and cut to a whole number: 254 / 10 gives 25, so six rounds bring
  // 150, not the 152 that a tenth of the 1524 total would give.
  EXPECT_EQ(annState["xp"], 6 * (kAnnRoundPoints / 10) + game::kWinXp);
  EXPECT_EQ(annState["level"], game::levelForXp(annState["xp"]));
  // Opening the match cost one of the five lives; the six rounds cost no more.
  EXPECT_EQ(annState["lives"]["quantity"], 4);
  const Value bobState = ok(bob, "me");
  EXPECT_EQ(bobState["stats"], Value({{"win", 0}, {"loose", 1}, {"cancel", 0}}));
  EXPECT_LT(bobState["elo"].get<int>(), 1000);
  EXPECT_EQ(bobState["xp"], 6 * (kBobRoundPoints / 10) + game::kFinishXp);

  // Per-category results, as "userStats" reads them: ann won each round.
  const Reply stats =
      get("/classes/UserStat", {{"where", Value{{"user", pointerValue("_User", ann.account.id)}}.dump()}},
          ann.account.token);
  // One row per category played, not per round: "alpha" and "beta" with three wins each, which add
  // up to 6.
  ASSERT_EQ(stats.body["results"].size(), 2u) << stats.body.dump();
  int wins = 0;
  for (const Value& row : stats.body["results"]) wins += row["win"].get<int>();
  EXPECT_EQ(wins, 6);

  // The round as "round/update" reads it.
  const std::string roundId = match["rounds"][0]["objectId"];
  const Reply reloaded = get("/classes/Round/" + roundId,
                             {{"include", "questions,answers1,answers2,category,questions.music"}}, bob.account.token);
  ASSERT_EQ(reloaded.status, 200);
  EXPECT_TRUE(reloaded.body["questions"][0]["music"].contains("artist"));
  EXPECT_EQ(reloaded.body["answers2"].size(), 5u);
}

// A client that lost the reply may send its round again, so a repeat must return the first reply
// and count nothing twice. The bomb joker is there so that a second charge would show in the
// coins.
TEST_F(MatchPlayTest, EndRoundTwiceOrAfterARestartChangesNothing) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const std::string matchId = friendMatch(ann, bob);
  const Value round = chooseFree(ann, matchId);
  const Value params{
      {"roundId", round["objectId"]}, {"answers", answersFor(round, kAnnTimes)}, {"jokers", {{"bomb", 1}}}};
  const Value first = ok(ann, "endRound", params);
  const Value stateAfterFirst = ok(ann, "me");

  // Sent again, even with other answers: the same answer, nothing changed.
  Value other = params;
  // These answers would score 500 instead of 254, so if they replaced the recorded ones the
  // comparison of the matches would show it.
  other["answers"] = answersFor(round, {0, 0, 0, 0, 0});
  EXPECT_EQ(ok(ann, "endRound", params), first);
  EXPECT_EQ(ok(ann, "endRound", other), first);
  // After a restart the reply can no longer come from the server's memory; it has to follow from
  // what was stored.
  restart();
  EXPECT_EQ(ok(ann, "endRound", params), first);
  const Value stateAfterAll = ok(ann, "me");
  EXPECT_EQ(stateAfterAll["coins"], stateAfterFirst["coins"]);
  EXPECT_EQ(stateAfterAll["xp"], stateAfterFirst["xp"]);
  EXPECT_EQ(stateAfterAll["matches"], stateAfterFirst["matches"]);
}

TEST_F(MatchPlayTest, MovesOutOfTurnOrOutsideTheMatchAreRefused) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob"), eve = newPlayer("eve");
  const std::string matchId = friendMatch(ann, bob);
  const Value round = chooseFree(ann, matchId);
  const std::string roundId = round["objectId"];
  const Value five = answersFor(round, kAnnTimes);
  Value four = five;
  // One answer short of the five a round needs, to get the refusal for a wrong count.
  four.erase(four.size() - 1);
  struct Case {
    const Player* who;
    std::string function;
    Value params;
    int code;
  };
  // All these moves are refused, so the cases share one match and leave it as it was; the valid
  // answers sent after the loop depend on that. In these cases 303 means the match is not waiting
  // for this move, 305 that the caller is not one of its players, 106 an unknown id and 306
  // unusable answers or jokers. For a friend match, 308 is the caller's own account and 104 an
  // unknown friend.
  const std::vector<Case> cases = {
      {&bob, "choosePlaylist", {{"matchId", matchId}, {"playlistId", playlistId("alpha")}}, 303},  // round in play
      {&eve, "choosePlaylist", {{"matchId", matchId}, {"playlistId", playlistId("alpha")}}, 305},
      {&ann, "choosePlaylist", {{"matchId", "nosuchmatch"}, {"playlistId", playlistId("alpha")}}, 106},
      {&eve, "endRound", {{"roundId", roundId}, {"answers", five}}, 305},
      {&ann, "endRound", {{"roundId", "nosuchround"}, {"answers", five}}, 106},
      {&ann, "endRound", {{"roundId", roundId}, {"answers", four}}, 306},
      {&ann, "endRound", {{"roundId", roundId}, {"answers", "all right"}}, 306},
      {&ann, "endRound", {{"roundId", roundId}, {"answers", five}, {"jokers", {{"bomb", -1}}}}, 306},
      // Counts that a narrowing cast would have read as 0 and as 5.
      {&ann, "endRound", {{"roundId", roundId}, {"answers", five}, {"jokers", {{"bomb", 4294967296LL}}}}, 306},
      {&ann, "endRound", {{"roundId", roundId}, {"answers", five}, {"jokers", {{"cheat", 4294967301LL}}}}, 306},
      {&ann, "endRound", {{"roundId", roundId}, {"answers", five}, {"jokers", {{"timer", UINT64_MAX}}}}, 306},
      {&ann, "endRound", {{"roundId", roundId}, {"answers", five}, {"jokers", {{"bomb", 1.5}}}}, 306},
      {&ann, "endRound", {{"roundId", roundId}, {"answers", five}, {"jokers", {{"bomb", "1"}}}}, 306},
      {&eve, "cancelMatch", {{"matchId", matchId}}, 305},
      {&ann, "createFriendMatch", {{"friend", {{"user", ann.account.id}}}}, 308},
      {&ann, "createFriendMatch", {{"friend", {{"user", "nobody"}}}}, 104},
      {&ann, "createFriendMatch", {{"friend", {{"facebookId", "fb-unknown"}}}}, 104},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gameCode(call(*c.who, c.function, c.params)), c.code) << c.function << " " << c.params.dump();

  // Both answer; then only side 2 may choose round 2.
  ok(ann, "endRound", {{"roundId", roundId}, {"answers", five}});
  // Refused because bob has not answered yet, so round 1 is still in play. The same call after his
  // answers is refused for another reason: the turn to choose is now his.
  EXPECT_EQ(gameCode(call(ann, "choosePlaylist", {{"matchId", matchId}, {"playlistId", playlistId("alpha")}})), 303);
  ok(bob, "endRound", {{"roundId", roundId}, {"answers", five}});
  EXPECT_EQ(gameCode(call(ann, "choosePlaylist", {{"matchId", matchId}, {"playlistId", playlistId("alpha")}})), 303);
  const Value second = chooseFree(bob, matchId);
  // The old round cannot be answered for the other side any more, and bob's is recorded.
  EXPECT_EQ(ok(bob, "endRound", {{"roundId", roundId}, {"answers", five}}).contains("player1"), true);
  EXPECT_EQ(gameCode(call(ann, "endRound", {{"roundId", "x"}, {"answers", five}})), 106);
}

TEST_F(MatchPlayTest, AForfeitCountsForBothAndIsFinal) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const std::string matchId = friendMatch(ann, bob);
  chooseFree(ann, matchId);
  // The number in the status names the side that gave up: ann opened the match and is side 1.
  const Value cancelled = ok(ann, "cancelMatch", {{"matchId", matchId}, {"include", "match"}});
  EXPECT_EQ(cancelled["status"], "cancelled_1");
  // Ann's repeat gets the same status back, while bob's attempt on the closed match is refused.
  // The totals below show that the forfeit was counted once.
  EXPECT_EQ(ok(ann, "cancelMatch", {{"matchId", matchId}})["status"], "cancelled_1");
  EXPECT_EQ(gameCode(call(bob, "cancelMatch", {{"matchId", matchId}})), 303);
  // The one who forfeits gets a "cancel" and not a "loose"; the opponent gets a normal win.
  EXPECT_EQ(ok(ann, "me")["stats"], Value({{"win", 0}, {"loose", 0}, {"cancel", 1}}));
  EXPECT_EQ(ok(bob, "me")["stats"], Value({{"win", 1}, {"loose", 0}, {"cancel", 0}}));
}

TEST_F(MatchPlayTest, AMatchLeftWithoutAMoveExpiresForTheSideItWaitsFor) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const std::string matchId = friendMatch(ann, bob);
  const Value round = chooseFree(ann, matchId);
  ok(ann, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round, kAnnTimes)}});

  const std::int64_t expiry = game::kMatchExpiredSeconds * 1000;
  // Goes up to the last millisecond before expiry, when the match must still be open. One more
  // millisecond reaches the limit itself, which already counts as expired.
  clock_->advance(expiry - 1);
  EXPECT_EQ(ok(ann, "me")["matches"][0]["status"], "in_progress");
  clock_->advance(1);
  // A move refused at expiry does not count as a move.
  EXPECT_EQ(
      gameCode(call(bob, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round, kBobTimes)}})),
      303);
  const Value annState = ok(ann, "me");
  // Side 2 is named because ann had answered and only bob's half was missing. She gets the win and
  // he gets a "cancel", as with a forfeit.
  EXPECT_EQ(annState["matches"][0]["status"], "expired_2");
  EXPECT_EQ(annState["matchExpiredTime"], game::kMatchExpiredSeconds);
  EXPECT_EQ(annState["stats"]["win"], 1);
  const Value bobState = ok(bob, "me");
  EXPECT_EQ(bobState["stats"]["cancel"], 1);
  EXPECT_EQ(bobState["matches"][0]["status"], "expired_2");

  // An open match that nobody joined expires too, for the empty side, and is no longer
  // offered for pairing.
  const Player carl = newPlayer("carl"), dora = newPlayer("dora");
  const std::string open = ok(carl, "joinAnonymousMatch")["objectId"];
  // A player alone in an open match can already choose a category and answer. That leaves the
  // empty side 2 as the one the match waits for.
  const Value carlRound = chooseFree(carl, open);
  ok(carl, "endRound", {{"roundId", carlRound["objectId"]}, {"answers", answersFor(carlRound, kAnnTimes)}});
  clock_->advance(expiry);
  const Value joined = ok(dora, "joinAnonymousMatch");
  // Dora must get a match of her own: carl's has reached its expiry, although nobody has read it
  // since the clock moved.
  EXPECT_NE(joined["objectId"], open);
  EXPECT_EQ(ok(carl, "me")["matches"][0]["status"], "expired_2");
  // The status blames the empty side, so carl, who made his move, is not charged with a "cancel".
  EXPECT_EQ(ok(carl, "me")["stats"]["cancel"], 0);
}

}  // namespace
}  // namespace backend::testing
