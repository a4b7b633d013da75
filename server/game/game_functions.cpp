/*
 * Registers the game's cloud functions under the names clients call, each with options saying
 * whether it starts in a read or a write transaction.
 */
#include "game/game_functions.hpp"

#include <memory>

#include "game/listing_cache.hpp"
#include "game/match_view_cache.hpp"

namespace backend::game {

void addGameFunctions(FunctionRegistry& registry) {
  // The first flag is `requireUser`, the second `readFirst`.
  const FunctionOptions writer{true, false};
  // Readers write only when they find something to repair (a due expiry, a new player).
  const FunctionOptions reader{true, true};
  // The registered function holds both caches through shared pointers, so they live as long as it
  // does and serve every call of `me`.
  auto views = std::make_shared<MatchViewCache>();
  auto listings = std::make_shared<ListingCache>();
  registry.add(
      "me",
      [views, listings](CallContext& call) {
        StateCaches caches{*views, *listings};
        return playerState(call, caches);
      },
      reader);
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
