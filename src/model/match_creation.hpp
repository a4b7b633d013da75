#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/promise.hpp"

namespace engine {
class Loop;
}

namespace vantrel {

class Game;
class Log;
class MatchPlayer;
class PlayerRefresh;
class Scenes;

// The stage makers the new-game screens share: create a random or friend match,
// then hand it to the match flow.
class MatchCreation {
 public:
  struct Parts {
    engine::Loop& loop;
    Log& log;
    Scenes* scenes;                                         // the match flow's screens; none: nothing opens
    PlayerRefresh& refresh;                                 // creates the match on the backend
    std::vector<std::shared_ptr<Game>>& games;              // the player's matches, where it lands
    MatchPlayer& player;                                    // saved when the match is launched
    std::function<bool()> mayLaunch = [] { return true; };  // false once the player moved on
  };
  explicit MatchCreation(Parts parts) : parts_(std::move(parts)) {}

  // Kind "random" asks for any opponent; any other kind a friend match with the
  // backend user `userId`. Succeeds with the new match's record once it is
  // launched (or kept, when the player has moved on); fails with the server error.
  Executor createGame(const std::string& kind, const std::string& userId = {});
  // The success stage of createGame: launches the match of the record it receives
  // (its objectId among the player's matches) while `mayLaunch` holds, and succeeds
  // with that record; a record of no known match fails.
  Executor newGameReady();

 private:
  Parts parts_;
};

}  // namespace vantrel
