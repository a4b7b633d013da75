#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/game_records.hpp"

namespace backend::game {

// A match with its rounds in order, as loaded for one call.
struct MatchState {
  Value match;
  std::vector<Value> rounds;
};

std::optional<MatchState> loadMatch(GameCall& g, const std::string& matchId);
std::vector<Value> loadRounds(GameCall& g, const Value& match);

// 1 or 2 for a player of the match, 0 for anybody else.
int sideOf(const Value& match, const std::string& userId);
std::string playerId(const Value& match, int side);
// "finished", "cancelled_n" and "expired_n" end a match.
bool isOver(const Value& match);
bool hasAnswered(const Value& round, int side);

// The turn rule: the side that chooses the next round's category. Round 1 is chosen by
// whichever side comes first; after round k the side whose number is k mod 2 + 1 chooses:
// side 2 after rounds 1, 3, 5 and side 1 after rounds 2 and 4. 0 while no category is due.
int chooserSide(const MatchState& state);
bool mayChoose(const MatchState& state, int side);

// The side the match waits for: the chooser, or a side that has not answered the round
// in play (the one that chose it first). 0 when the match is over or waits for an opponent.
int awaitedSide(const MatchState& state);

// Per side (index 1 and 2) the sum of the points of every round; index 0 unused.
std::vector<int> matchTotals(const std::vector<Value>& rounds);

// A match left without a move for kMatchExpiredSeconds: true when it is due.
bool expiryDue(const MatchState& state, std::int64_t nowMs);
bool matchExpiryDue(const Value& match, std::int64_t nowMs);
// When a match left as it is falls due for expiry (its last move plus the expiry time);
// none for a match that is over or has no readable update time.
std::optional<std::int64_t> matchExpiryAt(const Value& match);
// Marks it "expired_" + the awaited side and settles it; true when it changed.
bool expireIfDue(GameCall& g, MatchState& state);

}  // namespace backend::game
