/*
 * Loads a match with its rounds and answers from that state who may choose, whom the match waits
 * for and whether it has run out of time. Most functions only read the state they are given.
 * Expiry is the exception: it changes the match, saves it and passes the side at fault on to
 * settleForfeit.
 */
#include "game/match_rules.hpp"

#include <map>

#include "game/game_rules.hpp"
#include "game/match_results.hpp"
#include "util/iso_time.hpp"

namespace backend::game {

std::vector<Value> loadRounds(GameCall& g, const Value& match) {
  std::vector<std::string> ids;
  for (const Value& p : match.value("rounds", Value::array())) ids.push_back(pointerId(p));
  std::map<std::string, Value> byId;
  for (Value& r : g.tx.getObjects("Round", ids)) {
    std::string id = r.value("objectId", "");
    byId[id] = std::move(r);
  }
  // Back into the match's order, whatever order the store gives.
  std::vector<Value> rounds;
  // An id the store did not return is skipped, so the result can be shorter than the match's own
  // list.
  for (const std::string& id : ids)
    if (const auto it = byId.find(id); it != byId.end()) rounds.push_back(it->second);
  return rounds;
}

std::optional<MatchState> loadMatch(GameCall& g, const std::string& matchId) {
  if (matchId.empty()) return std::nullopt;
  auto match = g.tx.getObject("Match", matchId);
  if (!match) return std::nullopt;
  MatchState state{std::move(*match), {}};
  state.rounds = loadRounds(g, state.match);
  return state;
}

int sideOf(const Value& match, const std::string& userId) {
  // Without this check an empty id would match the vacant seat of player 2.
  if (userId.empty()) return 0;
  if (pointerId(match.value("player1", Value())) == userId) return 1;
  if (pointerId(match.value("player2", Value())) == userId) return 2;
  return 0;
}

std::string playerId(const Value& match, int side) {
  return pointerId(match.value(side == 1 ? "player1" : "player2", Value()));
}

bool isOver(const Value& match) {
  const std::string status = match.value("status", "");
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  return status == "finished" || status.rfind("cancelled_", 0) == 0 || status.rfind("expired_", 0) == 0;
}

bool hasAnswered(const Value& round, int side) {
  const Value& answers = round.value(side == 1 ? "answers1" : "answers2", Value::array());
  return answers.is_array() && static_cast<int>(answers.size()) >= kQuestionsPerRound;
}

int chooserSide(const MatchState& state) {
  if (isOver(state.match)) return 0;
  const int n = static_cast<int>(state.rounds.size());
  if (n == 0) return -1;  // either side
  if (n >= kRoundsPerMatch) return 0;
  const Value& last = state.rounds.back();
  // No category is due while either side still has questions of the last round to answer.
  if (!hasAnswered(last, 1) || !hasAnswered(last, 2)) return 0;
  return n % 2 == 1 ? 2 : 1;
}

bool mayChoose(const MatchState& state, int side) {
  const int chooser = chooserSide(state);
  if (chooser == -1) return side == 1 || (side == 2 && !playerId(state.match, 2).empty());
  // Side 0, somebody outside the match, must not pass when the chooser is 0 as well.
  return chooser != 0 && chooser == side;
}

int awaitedSide(const MatchState& state) {
  if (isOver(state.match)) return 0;
  // Either side may open the match, but until a round exists side 1 is the one held to it.
  if (state.rounds.empty()) return 1;
  const Value& last = state.rounds.back();
  const bool done1 = hasAnswered(last, 1), done2 = hasAnswered(last, 2);
  if (done1 && done2) {
    const int chooser = chooserSide(state);
    return chooser > 0 ? chooser : 0;
  }
  if (done1) return playerId(state.match, 2).empty() ? 0 : 2;
  if (done2) return 1;
  // Neither side has finished the round, so the one that chose it is expected first; side 1 if
  // none is recorded.
  return intField(last, "chooser", 1);
}

std::vector<int> matchTotals(const std::vector<Value>& rounds) {
  // Three slots let the side number serve directly as the index.
  std::vector<int> totals(3, 0);
  for (const Value& round : rounds)
    for (int side = 1; side <= 2; ++side)
      for (const Value& a : round.value(side == 1 ? "answers1" : "answers2", Value::array()))
        totals[side] += intField(a, "score");
  return totals;
}

bool expiryDue(const MatchState& state, std::int64_t nowMs) { return matchExpiryDue(state.match, nowMs); }

bool matchExpiryDue(const Value& match, std::int64_t nowMs) {
  const auto due = matchExpiryAt(match);
  return due && nowMs >= *due;
}

std::optional<std::int64_t> matchExpiryAt(const Value& match) {
  if (isOver(match)) return std::nullopt;
  const auto updated = parseIsoTime(match.value("updatedAt", ""));
  if (!updated) return std::nullopt;
  // The times are in milliseconds, the limit in seconds.
  return *updated + kMatchExpiredSeconds * 1000;
}

bool expireIfDue(GameCall& g, MatchState& state) {
  if (!expiryDue(state, g.nowMs)) return false;
  // Has to be asked before the status changes, since awaitedSide gives 0 for a match that is over.
  int side = awaitedSide(state);
  // Nobody joined in time: the empty seat let it expire.
  if (side == 0) side = 2;
  // From here on isOver holds, so a further call on this state finds no expiry time and does not
  // settle again.
  state.match["status"] = "expired_" + std::to_string(side);
  state.match["open"] = false;
  save(g, "Match", state.match);
  settleForfeit(g, state, side);
  return true;
}

}  // namespace backend::game
