#pragma once

#include <map>

#include "match_rules.h"

namespace backend::game {

// Matches as the client reads them: players (public fields only), scores, and the rounds
// with their questions and music filled in. Loads what it needs in a few batches.
// A round as `me` lists it: its answers, without questions.
Value roundSummary(const Value& round);

class MatchView {
 public:
  // Without questions, rounds carry their answers only: the client reloads a round with its
  // questions ("round/update") before it plays it or shows its summary.
  MatchView(GameCall& g, std::string callerId, bool withQuestions = true)
      : g_(g), callerId_(std::move(callerId)), withQuestions_(withQuestions) {}

  // Loads the users, questions and music that the matches refer to.
  void prepare(const std::vector<MatchState>& states);
  Value match(const MatchState& state);
  // The same, taking the state's records apart instead of copying them.
  Value match(MatchState&& state);
  Value round(const Value& round);

 private:
  Value user(const std::string& id);
  GameCall& g_;
  std::string callerId_;
  bool withQuestions_;
  std::map<std::string, Value> users_, questions_, music_;
};

}  // namespace backend::game
