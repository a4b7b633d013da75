#include "game_functions.h"

#include <memory>

#include "match_view_cache.h"

namespace backend::game {

void addGameFunctions(FunctionRegistry& registry) {
  const FunctionOptions writer{true, false};
  // Readers write only when they find something to repair (a due expiry, a new player).
  const FunctionOptions reader{true, true};
  auto cache = std::make_shared<MatchViewCache>();
  registry.add("me", [cache](CallContext& call) { return playerState(call, *cache); }, reader);
  registry.add("joinAnonymousMatch", joinAnonymousMatch, writer);
  registry.add("createFriendMatch", createFriendMatch, writer);
  registry.add("choosePlaylist", choosePlaylist, writer);
  registry.add("endRound", endRound, writer);
  registry.add("cancelMatch", cancelMatch, writer);
  registry.add("leaderboard", leaderboard, reader);
  registry.add("manageGifts", manageGifts, writer);
  registry.add("sendGifts", sendGifts, writer);
}

}  // namespace backend::game
