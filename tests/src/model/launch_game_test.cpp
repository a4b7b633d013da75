/*
 * Checks what launching a match does: it opens the next round where one is due, saves the player,
 * sets the just-played flag and picks the scene from the match's state. Matches that are ended,
 * complete or of unknown status leave the home scene in place. A scene switch takes loop time, so
 * tests advance the clock after one before they launch.
 */
#include <gtest/gtest.h>

#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

class LaunchGameTest : public ModelFixture {
 protected:
  LaunchGameTest() {
    scenes().switchScene("home", 0);
    advance(400);
  }
};

TEST_F(LaunchGameTest, RoutesByStatus) {
  struct Case {
    const char* what;
    int side, rounds, local, opponent;
    std::string status;
    std::string scene;    // "home": none opened
    int currentRound;     // after the launch
    std::string roundId;  // of the current round after the launch
    std::string statusAfter;
  } cases[] = {
      {"both finished round 1, side 2 opens round 2", 2, 1, 5, 5, "in_progress", "choose_category", 2, "temp",
       "choose_playlist"},
      {"round in progress, not finished here", 1, 3, 2, 5, "in_progress", "game_loading", 3, "r3", "in_progress"},
      {"a new match waiting for its category", 1, 0, 0, 0, "choose_playlist", "choose_category", 1, "temp",
       "choose_playlist"},
      {"finished match", 1, 6, 5, 5, "finished", "home", 6, "r6", "finished"},
      {"cancelled match", 1, 2, 1, 0, "cancelled_2", "home", 2, "r2", "cancelled_2"},
      {"unknown status", 1, 2, 1, 0, "waiting", "home", 2, "r2", "waiting"},
      {"round 6 complete, backend still in progress", 1, 6, 5, 5, "in_progress", "home", 6, "r6", "in_progress"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(scenes().switchScene("home", 0));
    // Lets the switch to home finish; a launch during it would have its own switch refused.
    advance(400);
    auto game = match(c.side, c.rounds, c.local, c.opponent, c.status);
    ASSERT_TRUE(game);
    FakePlayer player;
    launchGame(*game, player, &scenes(), log());
    // Saving and the flag do not depend on the route: they are expected even where no scene opens.
    EXPECT_EQ(player.saves, 1);
    EXPECT_TRUE(player.justPlayed);
    EXPECT_EQ(scenes().currentScene(), c.scene);
    EXPECT_EQ(game->currentRound, c.currentRound);
    ASSERT_TRUE(game->getCurrentRound());
    EXPECT_EQ(game->getCurrentRound()->objectId, c.roundId);
    EXPECT_EQ(game->status, c.statusAfter);
    EXPECT_LE(game->rounds.size(), 6u);
    advance(400);
  }
}

TEST_F(LaunchGameTest, SavesBeforeTheSwitchAndASwitchInFlightIsRefused) {
  auto game = match(2, 1, 5, 5);  // side 2 opens round 2
  struct SavingPlayer : MatchPlayer {
    Game* game = nullptr;
    Value saved;
    // Copies the match as it stands at the moment of saving, which shows what launchGame had
    // already changed by then.
    void save() override { saved = game->toValue(); }
    void setJustPlayed(bool) override {}
  } player;
  player.game = game.get();
  ASSERT_TRUE(scenes().switchScene("home", 0));  // still transiting
  launchGame(*game, player, &scenes(), log());
  // Round 2 was opened before the save, so it is kept even though the scene never changed.
  EXPECT_EQ(player.saved["currentRound"], 2);
  EXPECT_EQ(player.saved["status"], "choose_playlist");
  EXPECT_EQ(scenes().currentScene(), "home");
}

}  // namespace
}  // namespace vantrel::testing
