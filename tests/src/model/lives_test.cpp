/*
 * Checks how lives are capped, refilled and counted down while advance() moves the clock.
 * applyLives() takes the server's record and sets the count, the maximum and the countdown, and
 * listeners then receive the time left on each tick. The life itself is added by a listener
 * modelled on the home scene, while the player starts the following period. Tests without that
 * listener show what the player does alone.
 */
#include <gtest/gtest.h>

#include "core/file_utils.hpp"
#include "model/player.hpp"
#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

struct Tick {
  TimeLeft left;
  bool stopped = false;
};

class LivesTest : public ModelFixture {
 protected:
  LivesTest() : player(std::make_unique<Player>(playerServices())) {}

  // What home does with the ticks: a life when the time has run out, below the maximum.
  void listenLikeHome() {
    player->livesCountdown->onTick([this](const TimeLeft& left, bool stopped) {
      ticks.push_back({left, stopped});
      // A stopped countdown keeps ticking, so without this test a life could be added while no
      // time is running.
      if (stopped || left.deltaTime > 0) return;
      if (player->lives < player->maxLives)
        player->addLives(1);
      else
        player->livesCountdown->stahp();
    });
  }

  // Runs the loop until the last tick shows `seconds` left (ticks drift by frames).
  void runUntilTickAt(std::int64_t seconds) {
    // Steps of 50 are short enough not to jump over a one-second reading, and the guard ends the
    // loop if the value never comes. It reads the last tick, so a listener must be registered
    // first.
    for (int guard = 0; guard < 100000 && ticks.back().left.deltaTime != seconds; ++guard) advance(50);
    ASSERT_EQ(ticks.back().left.deltaTime, seconds);
  }

  std::unique_ptr<Player> player;
  std::vector<Tick> ticks;
};

TEST_F(LivesTest, AddLivesIsCappedAndUnlimitedStaysUnlimited) {
  struct Case {
    long long lives, max, add, expected;
  };
  // Two lives plus two stop at the maximum of 3, and a maximum of -1 keeps the count at -1.
  for (const Case& c : {Case{3, 3, 1, 3}, Case{2, 3, 2, 3}, Case{0, 3, 1, 1}, Case{-1, -1, 1, -1}, Case{1, 5, 2, 3}}) {
    player->lives = c.lives;
    player->maxLives = c.max;
    player->addLives(c.add);
    EXPECT_EQ(player->lives, c.expected) << c.lives << "/" << c.max << " + " << c.add;
  }
}

TEST_F(LivesTest, StoppedUntilTheFirstRefresh) {
  listenLikeHome();
  advance(5000);
  // About one tick a second arrives even while stopped, and the count still does not move.
  ASSERT_GE(ticks.size(), 5u);
  for (const Tick& t : ticks) EXPECT_TRUE(t.stopped);
  EXPECT_EQ(player->lives, 5);
}

TEST_F(LivesTest, APendingLifeCountsDownThenANewPeriodStarts) {
  player->livesKeeper().applyLives({{"quantity", 1}, {"max", 3}, {"nextLifeIn", 120}});
  EXPECT_EQ(player->lives, 1);
  EXPECT_EQ(player->maxLives, 3);
  EXPECT_EQ(player->lastRefresh, wall_.now());
  listenLikeHome();
  ASSERT_EQ(ticks.size(), 1u);  // at once
  EXPECT_FALSE(ticks[0].stopped);
  EXPECT_EQ(ticks[0].left.minutes, "02");
  EXPECT_EQ(ticks[0].left.seconds, "00");

  runUntilTickAt(1);
  EXPECT_EQ(player->lives, 1);

  runUntilTickAt(0);
  // The tick that reached 0: home added the life, the player started the next period.
  EXPECT_EQ(ticks.back().left.deltaTime, 0);
  EXPECT_FALSE(ticks.back().left.minutes);
  EXPECT_EQ(player->lives, 2);
  // The record named no nextLifeTime, so the period in force here is 300.
  EXPECT_EQ(player->nextLifeIn, 300);
  EXPECT_EQ(player->lastRefresh, wall_.now());

  // 299 seconds read as 4 * 60 + 59, padded to two digits.
  runUntilTickAt(299);
  EXPECT_EQ(ticks.back().left.minutes, "04");
  EXPECT_EQ(ticks.back().left.seconds, "59");
  EXPECT_EQ(player->lives, 2);
}

TEST_F(LivesTest, TheServersPeriodLastsForTheRun) {
  player->livesKeeper().applyLives({{"quantity", 2}, {"max", 3}, {"nextLifeIn", 10}, {"nextLifeTime", 600}});
  EXPECT_EQ(player->nextLifeTime, 600);
  // The server's period also replaces the config entry, and below it reaches the saved profile.
  EXPECT_EQ(config()["timeBetweenLifes"], 600);
  listenLikeHome();
  runUntilTickAt(0);
  EXPECT_EQ(player->lives, 3);
  EXPECT_EQ(player->nextLifeIn, 600);
  player->save();
  EXPECT_EQ((*loadJSON(files_, "player_profile.json"))["nextLifeTime"], 600);
}

TEST_F(LivesTest, NoPendingLifeOrUnlimitedLivesStayStopped) {
  for (const Value& record : {Value{{"quantity", 3}, {"max", 3}}, Value{{"quantity", -1}, {"max", -1}}}) {
    SCOPED_TRACE(record.dump());
    // Starts a countdown before each record, so the stop checked below is a real change and not
    // the initial state.
    player->livesKeeper().applyLives({{"quantity", 1}, {"max", 3}, {"nextLifeIn", 30}});
    EXPECT_FALSE(player->livesCountdown->stopped());
    player->livesKeeper().applyLives(record);
    EXPECT_EQ(player->nextLifeIn, -1);
    EXPECT_TRUE(player->livesCountdown->stopped());
    EXPECT_EQ(player->lives, record["quantity"]);
  }
  // Unlimited: a run-out period starts nothing new.
  player->livesCountdown->setTime(1, wall_.now());
  advance(3000);
  EXPECT_EQ(player->nextLifeIn, -1);
  // One second was set and three have passed; with no new period the time just falls below zero.
  EXPECT_LE(player->livesCountdown->timeLeft().deltaTime, -1);
}

TEST_F(LivesTest, RunningOutAtFullLivesStartsNoPeriod) {
  player->livesKeeper().applyLives({{"quantity", 3}, {"max", 3}, {"nextLifeIn", 2}});
  std::vector<Tick> seen;
  player->livesCountdown->onTick([&](const TimeLeft& left, bool stopped) { seen.push_back({left, stopped}); });
  advance(4000);
  // No listener stops the countdown here, so it runs on to about -2 while nextLifeIn keeps the
  // value from the record.
  EXPECT_EQ(player->nextLifeIn, 2);
  EXPECT_LT(seen.back().left.deltaTime, 0);  // keeps falling
  EXPECT_FALSE(seen.back().stopped);
  EXPECT_EQ(player->lives, 3);
}

}  // namespace
}  // namespace vantrel::testing
