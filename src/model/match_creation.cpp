/*
 * Builds promise stages that create a match and then launch it. createGame runs the creation,
 * passes its record to newGameReady, and settles the caller's deferred with the outcome; a failure
 * of either stage goes through the same handler.
 */
#include "model/match_creation.hpp"

#include <algorithm>
#include <optional>

#include "model/game.hpp"
#include "model/launch_game.hpp"
#include "model/player_refresh.hpp"

namespace vantrel {

Executor MatchCreation::createGame(const std::string& kind, const std::string& userId) {
  std::optional<std::string> friendId;
  // For a random match the id stays unset and userId is ignored.
  if (kind != "random") friendId = userId;
  Executor create = parts_.refresh.createNewGame(friendId, "user");
  Executor ready = newGameReady();
  return [&loop = parts_.loop, create, ready](Deferred deferred, const Values&) {
    auto failed = [deferred](Deferred, const Values& error) { deferred.failWith(error); };
    Promise(loop, create)
        .and_then(ready, failed)
        .and_then([deferred](Deferred, const Values& launched) { deferred.successWith(launched); }, failed);
  };
}

Executor MatchCreation::newGameReady() {
  // The parts are copied into the stage, so it does not need this MatchCreation to live until the
  // backend answers.
  return [parts = parts_](Deferred deferred, const Values& values) {
    const Value record = values.empty() ? Value() : values.front();
    const Value& id = field(record, "objectId");
    const auto game = std::find_if(parts.games.begin(), parts.games.end(), [&](const std::shared_ptr<Game>& g) {
      return g && id.is_string() && g->objectId == id.get<std::string>();
    });
    if (game == parts.games.end()) {
      deferred.fail(Value{{"code", -1}, {"error", "the new match is not among the player's"}});
      return;
    }
    // Asked only now, when the match exists: a player who moved on meanwhile sees no screen
    // change, yet the stage still succeeds.
    if (parts.mayLaunch()) launchGame(**game, parts.player, parts.scenes, parts.log);
    deferred.success(record);
  };
}

}  // namespace vantrel
