/*
 * Builds the JSON that clients get for matches, in a full form and a shorter listed form. For the
 * full form, prepare gathers the ids from all matches and fills the user, question and music maps;
 * match and round then only look records up there, so prepare has to run first. The listed
 * functions need no maps and work from the records passed in.
 */
#include "game/match_view.hpp"

#include <algorithm>

namespace backend::game {

namespace {

// Fetches the records that the map lacks and empties the id list. Empty ids are dropped, and an id
// the store does not know stays out of the map, so it is asked for again next time.
template <class F>
void loadInto(std::map<std::string, Value>& into, std::vector<std::string>& ids, F load) {
  std::vector<std::string> missing;
  for (auto& id : ids)
    if (!id.empty() && !into.count(id)) missing.push_back(id);
  // std::unique removes only neighbouring duplicates, hence the sort.
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  // The store reads in chunks so that no statement gets too many parameters.
  for (std::size_t i = 0; i < missing.size(); i += 500) {
    // The end is capped at the list's size: 1200 ids are read as 500, 500 and 200.
    std::vector<std::string> chunk(missing.begin() + i, missing.begin() + std::min(missing.size(), i + 500));
    for (Value& v : load(chunk)) {
      std::string id = v.value("objectId", "");
      into[id] = std::move(v);
    }
  }
  ids.clear();
}

Value scoresOf(const std::vector<Value>& rounds) {
  const std::vector<int> totals = matchTotals(rounds);
  // Position 0 holds side 1: totals of 0, 7 and 4 give scores of 7 and 4.
  return Value::array({Value{{"score", totals[1]}}, Value{{"score", totals[2]}}});
}

// A key missing from the record stays missing in the result instead of becoming null.
Value pick(const Value& record, std::initializer_list<const char*> keys) {
  Value out = Value::object();
  for (const char* key : keys)
    if (const auto it = record.find(key); it != record.end()) out[key] = *it;
  return out;
}

}  // namespace

void MatchView::prepare(const std::vector<MatchState>& states) {
  std::vector<std::string> userIds, questionIds, musicIds;
  for (const MatchState& s : states) {
    userIds.push_back(playerId(s.match, 1));
    userIds.push_back(playerId(s.match, 2));
    for (const Value& r : s.rounds)
      for (const Value& q : r.value("questions", Value::array())) questionIds.push_back(pointerId(q));
  }
  loadInto(users_, userIds, [&](const std::vector<std::string>& ids) { return loadUsers(g_, ids); });
  loadInto(questions_, questionIds,
           [&](const std::vector<std::string>& ids) { return g_.tx.getObjects("Question", ids); });
  // Music ids are found only in the question records, so this must follow the loading of the
  // questions.
  for (const auto& [id, q] : questions_) musicIds.push_back(pointerId(q.value("music", Value())));
  loadInto(music_, musicIds, [&](const std::vector<std::string>& ids) { return g_.tx.getObjects("Music", ids); });
}

Value MatchView::user(const std::string& id) {
  const auto it = users_.find(id);
  if (it == users_.end()) return nullptr;
  return publicUser(it->second, callerId_);
}

Value MatchView::round(const Value& round) {
  Value out = round;
  out.erase("chooser");
  Value questions = Value::array();
  for (const Value& p : round.value("questions", Value::array())) {
    const auto q = questions_.find(pointerId(p));
    // A question that was not loaded is left out, so the list can be shorter than the round's own.
    if (q == questions_.end()) continue;
    // Works on a copy, as the loaded question may serve other rounds too. If its music was not
    // loaded, the pointer stays in place.
    Value question = q->second;
    const auto m = music_.find(pointerId(question.value("music", Value())));
    if (m != music_.end()) question["music"] = m->second;
    questions.push_back(std::move(question));
  }
  out["questions"] = std::move(questions);
  return out;
}

Value MatchView::match(const MatchState& state) {
  Value out = state.match;
  out.erase("open");
  out.erase("revision");
  out["scores"] = scoresOf(state.rounds);
  if (!out.contains("playlists")) out["playlists"] = Value::array();
  out["player1"] = user(playerId(state.match, 1));
  // A vacant seat removes the member altogether, whereas a player whose record was not loaded
  // appears as null.
  const std::string second = playerId(state.match, 2);
  if (second.empty())
    out.erase("player2");
  else
    out["player2"] = user(second);
  Value rounds = Value::array();
  for (const Value& r : state.rounds) rounds.push_back(round(r));
  if (rounds.empty())
    out.erase("rounds");
  else
    out["rounds"] = std::move(rounds);
  return out;
}

Value listedRound(const Value& round) { return pick(round, {"objectId", "state", "playlist", "answers1", "answers2"}); }

Value listedMatch(const MatchState& state) {
  Value out = pick(state.match, {"objectId", "updatedAt", "status", "playlists"});
  if (!out.contains("playlists")) out["playlists"] = Value::array();
  out["scores"] = scoresOf(state.rounds);
  // As in the full view, a match without rounds has no rounds member, while playlists is present
  // even when empty.
  if (!state.rounds.empty()) {
    Value rounds = Value::array();
    for (const Value& r : state.rounds) rounds.push_back(listedRound(r));
    out["rounds"] = std::move(rounds);
  }
  return out;
}

Value listedPlayer(const Value& user, const std::string& callerId) {
  // Picked first so that the access rules run over a small record.
  return publicUser(pick(user, {"objectId", "username", "displayName", "isFacebook", "facebookId", "fbUsername",
                                "level", "elo", "gender", "win", "loose", "cancel", "picture"}),
                    callerId);
}

}  // namespace backend::game
