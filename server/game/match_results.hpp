#pragma once

#include "game/match_rules.hpp"

namespace backend::game {

// Experience, and the level and coins that come with it.
void grantXp(Value& user, std::int64_t xp);

// Adds to the user's result row for a category (class UserStat).
void addCategoryResult(GameCall& g, const std::string& userId, const std::string& playlistId, int win, int loose,
                       int forfait);

// Both sides have answered the round: its category's results for both players.
void settleRound(GameCall& g, const MatchState& state, const Value& round);
// Round 6 is complete: wins, losses, ranking points, experience and coins.
void settleFinished(GameCall& g, const MatchState& state);
// Side `side` forfeited or let the match expire: a cancel for it, a win for the other.
void settleForfeit(GameCall& g, const MatchState& state, int side);

}  // namespace backend::game
