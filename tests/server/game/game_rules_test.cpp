/*
 * Checks the functions for points, levels, ratings and lives by calling them directly with fixed
 * numbers. The lives cases pass through a user record: lives are read from it, taken, stored back
 * and read again for later moments. Each moment is an argument, so no result depends on the real
 * clock.
 */
#include <gtest/gtest.h>

#include "game/game_rules.hpp"
#include "game/lives.hpp"

namespace backend::game {
namespace {

// The client counts points the same way; these are its own examples and the half-way cases.
TEST(GameRules, PointsFollowTheClientsCount) {
  // The expected points fit 100 - 10 x seconds, rounded half up and held within 0 to 100: 2.35
  // gives 76.5 and so 77, 2.36 gives 76.4 and so 76.
  struct Case {
    double seconds;
    bool good;
    int points;
  };
  const Case cases[] = {{0, true, 100},   {0.001, true, 100}, {2.34, true, 77}, {2.35, true, 77},
                        {2.36, true, 76}, {9.949, true, 1},   {9.95, true, 1},  {9.96, true, 0},
                        {10, true, 0},    {12, true, 0},      {1, false, 0},    {-3, true, 100}};
  for (const Case& c : cases) EXPECT_EQ(answerPoints(c.seconds, c.good), c.points) << c.seconds;
}

TEST(GameRules, AnswerTimesAreCappedAndUnreadableOnesCountTen) {
  EXPECT_EQ(answerSeconds(Value(12.5)), 10);
  EXPECT_EQ(answerSeconds(Value(-1)), 0);
  EXPECT_EQ(answerSeconds(Value("2")), 10);
  EXPECT_EQ(answerSeconds(Value()), 10);
  EXPECT_EQ(answerSeconds(Value(2.34)), 2.34);
}

TEST(GameRules, LevelsGrowWithExperience) {
  EXPECT_EQ(levelForXp(0), 1);
  EXPECT_EQ(levelForXp(99), 1);
  EXPECT_EQ(levelForXp(100), 2);
  EXPECT_EQ(levelForXp(299), 2);
  EXPECT_EQ(levelForXp(300), 3);
  // With the bounds above, levels start at 0, 100, 300 and 600, so each step is 100 wider than the
  // last.
  EXPECT_EQ(xpForLevel(4), 600);
  EXPECT_EQ(eloChange(1000, 1000, 1), 16);
  EXPECT_EQ(eloChange(1000, 1000, 0), -16);
  EXPECT_EQ(eloChange(1000, 1000, 0.5), 0);
}

TEST(Lives, OneComesBackEachPeriodUpToTheMaximum) {
  const std::int64_t t0 = 1'000'000;
  Value user{{"lives", kMaxLives}};
  Lives lives = currentLives(user, t0);
  ASSERT_TRUE(takeLife(lives, t0));
  ASSERT_TRUE(takeLife(lives, t0 + 1000));
  storeLives(user, lives);
  // The wait runs from the first loss at t0; the second loss, a second later, does not restart it.
  EXPECT_EQ(livesRecord(currentLives(user, t0 + 1000), t0 + 1000)["nextLifeIn"], kLifePeriodSeconds - 1);
  EXPECT_EQ(currentLives(user, t0 + kLifePeriodSeconds * 1000 - 1).quantity, kMaxLives - 2);
  EXPECT_EQ(currentLives(user, t0 + kLifePeriodSeconds * 1000).quantity, kMaxLives - 1);
  const Value full =
      livesRecord(currentLives(user, t0 + 10 * kLifePeriodSeconds * 1000), t0 + 10 * kLifePeriodSeconds * 1000);
  EXPECT_EQ(full["quantity"], kMaxLives);
  EXPECT_FALSE(full.contains("nextLifeIn"));
  // A clock set back takes nothing away.
  EXPECT_EQ(currentLives(user, t0 - 5000).quantity, kMaxLives - 2);
}

}  // namespace
}  // namespace backend::game
