#pragma once

namespace vantrel {

class Game;
class Log;
class Scenes;

// What launching a match needs of the player.
class MatchPlayer {
 public:
  virtual ~MatchPlayer() = default;
  virtual void save() = 0;
  // Home refreshes the player state at once the next time it shows.
  virtual void setJustPlayed(bool justPlayed) = 0;
};

// Hands a match the local player is to play to the match flow: opens the next
// round when the current one is complete, saves the player, then opens
// "choose_category" ("choose_playlist") or "game_loading" ("in_progress") with
// {game: the match's objectId}; any other status, or a match with nothing left
// to play, opens nothing. The scene finds the match among the player's by that id.
// Without scenes nothing opens.
void launchGame(Game& game, MatchPlayer& player, Scenes* scenes, Log& log);

}  // namespace vantrel
