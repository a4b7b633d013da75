#pragma once

#include <map>

#include "game/match_rules.hpp"

namespace backend::game {

// Matches as the client reads them: players (public fields only), scores, and the rounds
// with their questions and music filled in. Loads what it needs in a few batches.
class MatchView {
 public:
  MatchView(GameCall& g, std::string callerId) : g_(g), callerId_(std::move(callerId)) {}

  // Loads the users, questions and music that the matches refer to.
  void prepare(const std::vector<MatchState>& states);
  Value match(const MatchState& state);
  Value round(const Value& round);

 private:
  Value user(const std::string& id);
  GameCall& g_;
  std::string callerId_;
  std::map<std::string, Value> users_, questions_, music_;
};

// The `me` listing keeps only what the client reads of each match. Its rounds come without
// their questions: the client reloads a round with them ("round/update") before it plays it
// or shows its summary.
Value listedRound(const Value& round);
// The match without its players, with its totals and listed rounds.
Value listedMatch(const MatchState& state);
// A player of a listed match: the public fields a client user record is made of.
Value listedPlayer(const Value& user, const std::string& callerId);

}  // namespace backend::game
