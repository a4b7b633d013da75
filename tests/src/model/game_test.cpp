/*
 * Checks how a match decides whose turn it is, totals its scores, opens rounds, expires, and comes
 * through server merges and saving. Matches come from the fixture's match() and matchRecord(),
 * which fill the rounds before the last and leave the last one to the test. Two limits shape the
 * expected values: a side finishes a round with five answers, and a match has at most six rounds.
 * The local player can be side 1 or side 2, so turn and score expectations depend on the side as
 * well as on the answers.
 */
#include <gtest/gtest.h>

#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

using GameTest = ModelFixture;

// While this side has answers left in the current round it is its turn, whatever the opponent has
// done. Once both have finished, the turn goes to whoever opens the next round: side 2 after
// rounds 1, 3 and 5, side 1 after 2 and 4, and nobody after round 6.
TEST_F(GameTest, TurnRuleOverBothSidesAndEveryRound) {
  struct Case {
    const char* what;
    int local, opponent;  // answers of the current round
    std::string status;
    // Indexed by round minus one. The empty braces in the ended cases fill all six entries with
    // false.
    bool side1[6], side2[6];  // whose turn, by current round 1..6
  } cases[] = {
      {"both finished: the other side opens the next round",
       5,
       5,
       "in_progress",
       {false, true, false, true, false, false},
       {true, false, true, false, true, false}},
      {"partial answers here",
       2,
       5,
       "in_progress",
       {true, true, true, true, true, true},
       {true, true, true, true, true, true}},
      {"nothing answered yet",
       0,
       0,
       "choose_playlist",
       {true, true, true, true, true, true},
       {true, true, true, true, true, true}},
      {"finished here, waiting for the opponent",
       5,
       0,
       "in_progress",
       {false, false, false, false, false, false},
       {false, false, false, false, false, false}},
      {"finished", 5, 5, "finished", {}, {}},
      {"cancelled by side 1", 2, 5, "cancelled_1", {}, {}},
      {"cancelled by side 2", 0, 0, "cancelled_2", {}, {}},
      {"expired by side 1", 0, 3, "expired_1", {}, {}},
      {"expired by side 2", 1, 0, "expired_2", {}, {}},
  };
  for (const Case& c : cases) {
    for (int side = 1; side <= 2; ++side) {
      for (int r = 1; r <= 6; ++r) {
        SCOPED_TRACE(std::string(c.what) + ", side " + std::to_string(side) + ", round " + std::to_string(r));
        auto game = match(side, r, c.local, c.opponent, c.status);
        ASSERT_TRUE(game);
        // A record with r rounds must load with round r as the current one, or the table would be
        // read at the wrong column.
        ASSERT_EQ(game->currentRound, r);
        EXPECT_EQ(game->isMyTurn(), (side == 1 ? c.side1 : c.side2)[r - 1]);
      }
    }
  }
  // No round at the current number.
  auto game = match(1, 2, 2, 0);
  // Only two rounds exist, so number 3 points past the end; the answer must be false, not an
  // access out of range.
  game->currentRound = 3;
  EXPECT_FALSE(game->isMyTurn());
  game->rounds.clear();
  game->currentRound = 1;
  EXPECT_FALSE(game->isMyTurn());
  EXPECT_EQ(game->getTotalScore(1), 0);
}

TEST_F(GameTest, TotalsHideTheRoundInPlay) {
  // Complete rounds: 90 a question here (450), 60 for the opponent (300).
  struct Case {
    // The opponent's points in the round in play show only as far as this side has answered. With
    // two answers here and five there, their total is 600 + 2 * 60 = 720, not 900. After both
    // finish round 2, side 1 is on turn and sees 600, while side 2 still sees 300.
    const char* what;
    int side, rounds, local, opponent;
    std::string status;
    long long mine, theirs;
  } cases[] = {
      {"finished round 2 here, none there", 1, 2, 5, 0, "in_progress", 900, 300},
      {"both finished round 2, my turn", 1, 2, 5, 5, "in_progress", 900, 600},
      {"both finished round 2, their turn", 2, 2, 5, 5, "in_progress", 900, 300},
      {"nothing here in round 3, they finished it", 1, 3, 0, 5, "in_progress", 900, 600},
      {"two answers here in round 3, they finished it", 1, 3, 2, 5, "in_progress", 1080, 720},
      {"finished match", 2, 6, 5, 5, "finished", 2700, 1800},
      {"cancelled match counts the last round as played", 1, 3, 2, 5, "cancelled_2", 1080, 720},
      {"a new match", 1, 0, 0, 0, "choose_playlist", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto game = match(c.side, c.rounds, c.local, c.opponent, c.status);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->getTotalScore(game->playerIndex), c.mine);
    EXPECT_EQ(game->getTotalScore(game->opponentIndex), c.theirs);
    // Refreshing with an identical record must leave the stored scores equal to the computed
    // totals.
    game->refresh(matchRecord(c.side, c.rounds, c.local, c.opponent, c.status));
    // playerIndex and opponentIndex count from 1, the scores array from 0.
    EXPECT_EQ(game->scores[game->playerIndex - 1], c.mine);
    EXPECT_EQ(game->scores[game->opponentIndex - 1], c.theirs);
  }
}

TEST_F(GameTest, LoadFromServerCases) {
  {
    SCOPED_TRACE("no rounds: a temporary round 1");
    Value record = matchRecord(2, 0, 0, 0, "choose_playlist");
    auto game = Game::fromServer(record, me, &context);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->playerIndex, 2);
    EXPECT_EQ(game->opponentIndex, 1);
    // Compares pointers: the match holds the fixture's own user object, not a second one with the
    // same id.
    EXPECT_EQ(game->players[1], me);
    EXPECT_EQ(game->players[0]->objectId, kTheirId);
    ASSERT_EQ(game->rounds.size(), 1u);
    EXPECT_EQ(game->rounds[0]->objectId, "temp");
    EXPECT_EQ(game->currentRound, 1);
    EXPECT_EQ(game->scores, (std::array<long long, 2>{0, 0}));
  }
  {
    SCOPED_TRACE("no second player: the placeholder opponent");
    Value record = matchRecord(1, 0, 0, 0, "choose_playlist");
    record.erase("player2");
    auto game = Game::fromServer(record, me, &context);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->playerIndex, 1);
    EXPECT_EQ(game->opponentIndex, 2);
    EXPECT_EQ(game->opponent()->objectId, "unknown_id");
    EXPECT_EQ(game->opponent()->picture, "placeholder");
    EXPECT_FALSE(game->opponent()->facebook);
    EXPECT_EQ(game->opponent()->username, "unknown_user");  // the text of the key; no dictionary here

    // The mirror case: the local player is side 2 and the first player is absent.
    Value noFirst = matchRecord(2, 0, 0, 0, "choose_playlist");
    noFirst.erase("player1");
    auto second = Game::fromServer(noFirst, me, &context);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->opponent());
    EXPECT_EQ(second->opponent()->objectId, "unknown_id");
  }
  {
    SCOPED_TRACE("the offline test backend's user id is the local player");
    Value record = matchRecord(1, 1, 0, 0);
    // This id differs from the one in me, yet the side is still taken as the local player.
    record["player1"]["objectId"] = "player_id";
    auto game = Game::fromServer(record, me, &context);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->players[0], me);
  }
  {
    SCOPED_TRACE("a record without the local player builds nothing and changes nothing");
    // With player1 replaced, neither side is the local player. The record also differs in status
    // and number of rounds, so a merge that stopped halfway would show in the comparison of saved
    // forms below.
    Value stranger = matchRecord(1, 2, 1, 1, "finished");
    stranger["player1"] = userRecord("x1", "X");
    EXPECT_FALSE(Game::fromServer(stranger, me, &context));
    auto game = match(1, 1, 3, 0);
    const Value before = game->toValue();
    EXPECT_FALSE(game->refresh(stranger));
    EXPECT_EQ(game->toValue(), before);
  }
  {
    SCOPED_TRACE("the backend's 3 rounds replace a temporary round 4");
    auto game = match(1, 3, 5, 5);
    // Side 2 opens round 4, yet this succeeds for side 1: the call asks whether both sides have
    // finished, not whose turn it is.
    ASSERT_TRUE(game->prepareChooseCategory());
    EXPECT_EQ(game->currentRound, 4);
    EXPECT_EQ(game->status, "choose_playlist");
    EXPECT_EQ(game->rounds.back()->objectId, "temp");
    EXPECT_TRUE(game->refresh(matchRecord(1, 3, 5, 5)));
    EXPECT_EQ(game->rounds.size(), 3u);
    EXPECT_EQ(game->currentRound, 3);
    EXPECT_EQ(game->status, "in_progress");
  }
  {
    SCOPED_TRACE("a merge keeps the answers given here");
    auto game = match(1, 2, 0, 5);
    // An answer at time 1 is worth 90, the same pairing of time and points that the fixture's
    // answers() writes.
    game->finishQuestion(1, Status::SUCCESS, "mine");
    // The backend record still lists no answer for this side, so a plain overwrite would lose the
    // one just given.
    game->refresh(matchRecord(1, 2, 0, 5));
    const AnswerRecord* first = game->getCurrentRound()->record(1, 1);
    ASSERT_TRUE(first && first->answered);
    EXPECT_EQ(first->score, 90);
    EXPECT_EQ(game->getTotalScore(1), 450 + 90);
    // One answer given here reveals one of the opponent's five, hence 60 on top of round 1.
    EXPECT_EQ(game->getTotalScore(2), 300 + 60);
  }
}

TEST_F(GameTest, MatchEndsAfterTheLastAnswerOfRoundSix) {
  auto game = match(1, 6, 0, 5);
  ASSERT_TRUE(game->isMyTurn());
  for (int q = 1; q <= 5; ++q) {
    // The result is true only for the answer that completes the round on this side.
    EXPECT_EQ(game->finishQuestion(2, Status::SUCCESS, "a"), q == 5);
    // The opponent has already finished round 6, so the fifth answer here ends the whole match.
    EXPECT_EQ(game->status, q == 5 ? "finished" : "in_progress");
  }
  EXPECT_EQ(game->currentRound, 6);
  EXPECT_TRUE(game->isFinished());
  EXPECT_FALSE(game->isMyTurn());
  // Five rounds at 450 make 2250, and five answers at time 2 add 80 each: 2650.
  EXPECT_EQ(game->getTotalScore(1), 5 * 450 + 5 * 80);
  EXPECT_EQ(game->getTotalScore(2), 6 * 300);
  EXPECT_FALSE(game->prepareChooseCategory());
  EXPECT_EQ(game->rounds.size(), 6u);
}

TEST_F(GameTest, NoSeventhRoundWhateverTheBackendStatus) {
  // Finished here first: the status waits for the opponent.
  auto game = match(2, 6, 0, 0);
  // Five failed answers fill the round just as good ones would, since completion counts answers,
  // not points.
  for (int q = 1; q <= 5; ++q) game->finishQuestion(3, Status::FAIL, "");
  EXPECT_EQ(game->status, "in_progress");
  EXPECT_FALSE(game->isMyTurn());

  // The opponent's answers arrive while the backend still says "in_progress".
  game->refresh(matchRecord(2, 6, 5, 5, "in_progress"));
  // Completeness comes from the answers in the six rounds, so it can be true while the status
  // still reads as open.
  EXPECT_TRUE(game->isComplete());
  EXPECT_FALSE(game->isMyTurn());
  // Both open statuses are forced in turn to show that the limit of six rounds holds without help
  // from the status.
  for (const char* status : {"in_progress", "choose_playlist"}) {
    game->status = status;
    EXPECT_FALSE(game->prepareChooseCategory());
    EXPECT_EQ(game->rounds.size(), 6u);
    EXPECT_EQ(game->currentRound, 6);
  }
  // The counter stops at the last round instead of moving on to 7.
  game->incrementCurrentRound();
  EXPECT_EQ(game->currentRound, 6);
}

TEST_F(GameTest, NextRoundOpensOnlyWhenBothFinished) {
  // The opponent has given three of five answers, so no round may be opened yet.
  auto game = match(1, 1, 5, 3);
  EXPECT_FALSE(game->prepareChooseCategory());
  EXPECT_EQ(game->currentRound, 1);
  game = match(1, 2, 5, 5, "in_progress");
  ASSERT_TRUE(game->prepareChooseCategory());
  EXPECT_EQ(game->currentRound, 3);
  EXPECT_EQ(game->getCurrentRound()->objectId, "temp");
  EXPECT_EQ(game->status, "choose_playlist");
  EXPECT_TRUE(game->isMyTurn());
  // Both sides have finished the round, but an ended match gets no further one and its status
  // stays as it was.
  game = match(1, 2, 5, 5, "cancelled_2");
  EXPECT_FALSE(game->prepareChooseCategory());
  EXPECT_EQ(game->status, "cancelled_2");
}

// The expected value is the whole hours left plus one. Of 48 hours, an age of 47.5 leaves half an
// hour and gives 1, an age of 47 gives 2, a fresh match gives 49, and an age of 50 gives -2 + 1 =
// -1.
TEST_F(GameTest, ExpiryHoursFromTheTrueAgeInEveryZone) {
  struct Case {
    std::int64_t ago;
    int zone;  // seconds east of UTC
    double expiry;
    long long hours;
  } cases[] = {
      {47 * 3600 + 1800, 0, 172800, 1},     {47 * 3600, 0, 172800, 2},
      {47 * 3600, 7200, 172800, 2},         {47 * 3600, -18000, 172800, 2},
      {47 * 3600 + 1800, 34200, 172800, 1}, {0, 0, 172800, 49},
      {50 * 3600, 0, 172800, -1},           {3600, 3600, 86400, 24},
  };
  auto game = match(1, 1, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ago) + " s ago, zone " + std::to_string(c.zone));
    // isoAgo() writes UTC, so changing the device's zone must not move the result: 47 hours of age
    // give 2 in the zones two hours east and five hours west as well.
    wall_.setTimeZoneOffset(c.zone);
    config()["gameExpirationTime"] = c.expiry;
    game->updatedAt = isoAgo(c.ago);
    EXPECT_EQ(game->getExpirationTime(), c.hours);
  }
  // The saved form's default time cannot be read: counted as 48 hours old.
  config()["gameExpirationTime"] = 172800;
  game->updatedAt = Game::kSavedDefaultTime;
  // 48 of 48 hours used leaves 0, and the added one gives 1.
  EXPECT_EQ(game->getExpirationTime(), 1);
}

// Cancelled and expired matches both count as cancelled, and as finished too. A text outside the
// known set is none of the three, so code that asks only isFinished() would take such a match for
// an open one.
TEST_F(GameTest, StatusTexts) {
  struct Case {
    std::string status;
    bool known, cancelled, finished;
  } cases[] = {
      {"choose_playlist", true, false, false}, {"in_progress", true, false, false}, {"finished", true, false, true},
      {"cancelled_1", true, true, true},       {"cancelled_2", true, true, true},   {"expired_1", true, true, true},
      {"expired_2", true, true, true},         {"waiting", false, false, false},    {"", false, false, false},
  };
  auto game = match(1, 1, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    game->status = c.status;
    EXPECT_EQ(game->hasKnownStatus(), c.known);
    EXPECT_EQ(game->isCancelled(), c.cancelled);
    EXPECT_EQ(game->isFinished(), c.finished);
  }
  Value missing = matchRecord(1, 1, 0, 0);
  missing.erase("status");
  // The match is still built without a status; only hasKnownStatus() tells it apart.
  EXPECT_FALSE(Game::fromServer(missing, me, &context)->hasKnownStatus());
}

TEST_F(GameTest, SavedFormRebuildsTheMatch) {
  auto game = match(2, 3, 2, 5);
  game->finishQuestion(4.2, Status::SUCCESS, "song");
  // matchRecord() sets neither this nor yourTurn, so both are filled here to take part in the
  // round trip.
  game->tempCats = {"a", "b"};
  game->yourTurn = true;
  const Value saved = game->toValue();
  auto back = Game::fromSave(saved, me, &context);
  EXPECT_EQ(back->toValue(), saved);
  EXPECT_EQ(back->players[1], me);
  EXPECT_EQ(back->getTotalScore(2), game->getTotalScore(2));
  EXPECT_EQ(back->isMyTurn(), game->isMyTurn());

  Value bare = saved;
  bare.erase("updatedAt");
  // A save without the time loads with a fixed text, which lacks the closing Z that isoAgo()
  // writes.
  EXPECT_EQ(Game::fromSave(bare, me, &context)->updatedAt, "2015-07-08T13:48:10.203");
}

}  // namespace
}  // namespace vantrel::testing
