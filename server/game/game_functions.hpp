#pragma once

#include "functions/function_registry.hpp"

namespace backend::game {

// Game error codes the client knows.
namespace GameCode {
constexpr int USER_DOESNT_EXIST = 104;
constexpr int OBJECT_NOT_FOUND = 106;
constexpr int PENDING_RANDOM_MATCH = 300;
constexpr int NO_MORE_LIVES = 301;
constexpr int NOT_YOUR_TURN = 303;
constexpr int NOT_ENOUGH_COINS = 304;
constexpr int NOT_YOUR_GAME = 305;
constexpr int ANSWERS_COUNT = 306;
constexpr int CANT_DEFY_YOURSELF = 308;
}  // namespace GameCode

// me, joinAnonymousMatch, createFriendMatch, choosePlaylist, endRound, cancelMatch,
// leaderboard, manageGifts and sendGifts.
void addGameFunctions(FunctionRegistry& registry);

// The parts, registered by addGameFunctions.
class MatchViewCache;
class ListingCache;
// What `me` keeps between calls.
struct StateCaches {
  MatchViewCache& views;
  ListingCache& listings;
};
// Answers through call.resultText.
Result<Value> playerState(CallContext& call, StateCaches& caches);
Result<Value> joinAnonymousMatch(CallContext& call);
Result<Value> createFriendMatch(CallContext& call);
Result<Value> choosePlaylist(CallContext& call);
Result<Value> endRound(CallContext& call);
Result<Value> cancelMatch(CallContext& call);
Result<Value> leaderboard(CallContext& call);
Result<Value> manageGifts(CallContext& call);
Result<Value> sendGifts(CallContext& call);

}  // namespace backend::game
