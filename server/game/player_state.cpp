// The `me` answer: everything the client's home screen refreshes from.
#include "game_functions.h"
#include "game_rules.h"
#include "lives.h"
#include "match_view.h"
#include "rounds_cache.h"

namespace backend::game {

namespace {

constexpr int MAX_MATCHES_LISTED = 200;

// The caller's matches, each with its round summaries; from the cache where the match has
// not changed since.
std::vector<MatchState> callerMatches(GameCall& g, const std::string& userId, RoundsCache& cache, bool fill) {
  Query query;
  Condition either;
  either.kind = Condition::Kind::AnyOf;
  either.children.push_back(Condition::match("player1", Op::Eq, userPointer(userId)));
  either.children.push_back(Condition::match("player2", Op::Eq, userPointer(userId)));
  query.where.children.push_back(either);
  query.order = {{"updatedAt", true}};
  query.limit = MAX_MATCHES_LISTED;
  std::vector<MatchState> states;
  std::vector<std::string> roundIds;
  std::vector<bool> cached;
  for (Value& m : g.tx.findObjects("Match", query)) {
    MatchState state{std::move(m), {}};
    auto hit = cache.find(state.match.value("objectId", ""), state.match.value("revision", std::int64_t{0}));
    cached.push_back(hit.has_value());
    if (hit) state.rounds = std::move(*hit);
    else
      for (const Value& p : state.match.value("rounds", Value::array())) roundIds.push_back(pointerId(p));
    states.push_back(std::move(state));
  }
  // One read for every round not cached.
  std::map<std::string, Value> rounds;
  for (std::size_t i = 0; i < roundIds.size(); i += 500) {
    std::vector<std::string> chunk(roundIds.begin() + i, roundIds.begin() + std::min(roundIds.size(), i + 500));
    for (Value& r : g.tx.getObjects("Round", chunk)) {
      std::string id = r.value("objectId", "");
      rounds[id] = std::move(r);
    }
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (cached[i]) continue;
    MatchState& s = states[i];
    for (const Value& p : s.match.value("rounds", Value::array())) {
      const auto it = rounds.find(pointerId(p));
      if (it != rounds.end()) s.rounds.push_back(roundSummary(it->second));
    }
    if (fill) cache.put(s.match.value("objectId", ""), s.match.value("revision", std::int64_t{0}), s.rounds);
  }
  return states;
}

Value friendsOf(GameCall& g, const std::string& userId) {
  Query query;
  query.where.children.push_back(Condition::match("user1", Op::Eq, userPointer(userId)));
  query.limit = 1000;
  std::vector<std::string> ids;
  for (const Value& row : g.tx.findObjects("UserFriend", query)) ids.push_back(pointerId(row.value("user2", Value())));
  Value friends = Value::array();
  for (const Value& user : loadUsers(g, ids)) friends.push_back(publicUser(user, userId));
  return friends;
}

}  // namespace

Result<Value> playerState(CallContext& call, RoundsCache& cache) {
  GameCall g = GameCall::from(call);
  Value user = *call.user;
  const std::string userId = user.value("objectId", "");
  if (addPlayerDefaults(user, g.nowMs)) {
    if (call.readOnly) return needsWrite();
    save(g, "_User", user);
  }
  // Only what a read transaction saw is committed, so only it fills the cache.
  std::vector<MatchState> states = callerMatches(g, userId, cache, call.readOnly);
  bool expired = false;
  for (MatchState& s : states) {
    if (!expiryDue(s, g.nowMs)) continue;
    if (call.readOnly) return needsWrite();
    // The turn rule needs the whole rounds.
    s.rounds = loadRounds(g, s.match);
    expireIfDue(g, s);
    for (Value& r : s.rounds) r = roundSummary(r);
    expired = true;
  }
  // Settling expiries changes the caller's totals.
  if (expired) {
    user = *g.tx.getObject("_User", userId);
    addPlayerDefaults(user, g.nowMs);
  }

  MatchView view(g, userId, false);
  view.prepare(states);
  Value matches = Value::array();
  for (MatchState& s : states) matches.push_back(view.match(std::move(s)));

  const Lives lives = currentLives(user, g.nowMs);
  const std::int64_t xp = user.value("xp", std::int64_t{0});
  const int level = intField(user, "level", 1);
  Value state = publicUser(user, userId);
  state.erase("lives");
  state.erase("win");
  state.erase("loose");
  state.erase("cancel");
  state["isFacebook"] = user.value("isFacebook", false);
  state["xpCurrentLevel"] = xpForLevel(level);
  state["xpNextLevel"] = xpForLevel(level + 1);
  state["xp"] = xp;
  state["lives"] = livesRecord(lives, g.nowMs);
  state["stats"] = {{"win", intField(user, "win")}, {"loose", intField(user, "loose")},
                    {"cancel", intField(user, "cancel")}};
  state["jokers"] = {{"bomb", JOKER_PRICE}, {"cheat", JOKER_PRICE}, {"timer", JOKER_PRICE}};
  state["params"] = {{"rate", {{"nb_starts", RATE_NB_STARTS}, {"nb_rounds_win", RATE_NB_ROUNDS_WIN}}}};
  state["serverVersion"] = SERVER_VERSION;
  state["matchExpiredTime"] = MATCH_EXPIRED_S;
  state["matches"] = std::move(matches);
  state["friends"] = friendsOf(g, userId);
  return state;
}

}  // namespace backend::game
