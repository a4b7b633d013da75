/*
 * Moves a match on to its next playable step, then picks the screen from the status that results.
 */
#include "model/launch_game.hpp"

#include "core/log.hpp"
#include "core/scenes.hpp"
#include "model/game.hpp"

namespace vantrel {

void launchGame(Game& game, MatchPlayer& player, Scenes* scenes, Log& log) {
  game.prepareChooseCategory();
  // The opened round is on disk before any screen changes.
  player.save();
  player.setJustPlayed(true);

  // Checked after the save, so a match with nothing left still marks the player as having just
  // played.
  if (game.isComplete()) {
    log.write("GAME", "Match " + game.objectId + " has no round left to play", 3);
    return;
  }
  std::string scene;
  if (game.status == "choose_playlist")
    scene = "choose_category";
  else if (game.status == "in_progress")
    scene = "game_loading";
  if (scene.empty()) return;
  if (!scenes) return;
  scenes->switchScene(scene, nullptr, Value{{"game", game.objectId}});
}

}  // namespace vantrel
