// The `me` answer: everything the client's home screen refreshes from.
#include <algorithm>
#include <map>

#include "game_functions.h"
#include "game_rules.h"
#include "lives.h"
#include "match_view.h"
#include "match_view_cache.h"

namespace backend::game {

namespace {

constexpr int MAX_MATCHES_LISTED = 200;
constexpr std::size_t READ_CHUNK = 500;

std::vector<Value> callerMatches(GameCall& g, const std::string& userId) {
  Query query;
  Condition either;
  either.kind = Condition::Kind::AnyOf;
  either.children.push_back(Condition::match("player1", Op::Eq, userPointer(userId)));
  either.children.push_back(Condition::match("player2", Op::Eq, userPointer(userId)));
  query.where.children.push_back(either);
  query.order = {{"updatedAt", true}};
  query.limit = MAX_MATCHES_LISTED;
  return g.tx.findObjects("Match", query);
}

// The rounds of several matches in a few reads, by id.
std::map<std::string, Value> roundsOf(GameCall& g, const std::vector<const Value*>& matches) {
  std::vector<std::string> ids;
  for (const Value* m : matches)
    for (const Value& p : m->value("rounds", Value::array())) ids.push_back(pointerId(p));
  std::map<std::string, Value> rounds;
  for (std::size_t i = 0; i < ids.size(); i += READ_CHUNK) {
    std::vector<std::string> chunk(ids.begin() + i, ids.begin() + std::min(ids.size(), i + READ_CHUNK));
    for (Value& r : g.tx.getObjects("Round", chunk)) {
      std::string id = r.value("objectId", "");
      rounds[id] = std::move(r);
    }
  }
  return rounds;
}

std::vector<Value> roundsInOrder(const Value& match, std::map<std::string, Value>& rounds) {
  std::vector<Value> out;
  for (const Value& p : match.value("rounds", Value::array()))
    if (const auto it = rounds.find(pointerId(p)); it != rounds.end()) out.push_back(std::move(it->second));
  return out;
}

// The members of an object's JSON text without its braces, to splice into another object.
std::string members(const Value& object) {
  const std::string text = dumpValue(object);
  return text.size() > 2 ? text.substr(1, text.size() - 2) : std::string{};
}

// Settles the matches whose expiry is due, reading their rounds together.
void settleExpiries(GameCall& g, std::vector<Value>& matches) {
  std::vector<const Value*> due;
  for (const Value& m : matches)
    if (matchExpiryDue(m, g.nowMs)) due.push_back(&m);
  std::map<std::string, Value> rounds = roundsOf(g, due);
  for (Value& m : matches) {
    if (!matchExpiryDue(m, g.nowMs)) continue;
    MatchState state{std::move(m), {}};
    state.rounds = roundsInOrder(state.match, rounds);
    expireIfDue(g, state);
    m = std::move(state.match);
  }
}

// Each match is its cached view when its revision has not moved since, else is built from a
// batched read of its rounds; the players are added fresh, since their records change
// without their matches.
void listMatches(GameCall& g, const std::string& callerId, const std::vector<Value>& matches,
                 MatchViewCache& cache, bool fill, std::string& out) {
  std::vector<MatchViewCache::Text> views(matches.size());
  std::vector<const Value*> missing;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const Value& m = matches[i];
    views[i] = cache.find(m.value("objectId", ""), m.value("revision", std::int64_t{0}), m.value("updatedAt", ""));
    if (!views[i]) missing.push_back(&m);
  }
  if (!missing.empty()) {
    std::map<std::string, Value> rounds = roundsOf(g, missing);
    for (std::size_t i = 0; i < matches.size(); ++i) {
      if (views[i]) continue;
      const Value& m = matches[i];
      MatchState state{m, roundsInOrder(m, rounds)};
      views[i] = std::make_shared<const std::string>(members(listedMatch(state)));
      // Only what a read transaction saw is committed for sure.
      if (fill) cache.put(m.value("objectId", ""), m.value("revision", std::int64_t{0}), m.value("updatedAt", ""), views[i]);
    }
  }

  std::vector<std::string> userIds;
  for (const Value& m : matches)
    for (int side = 1; side <= 2; ++side)
      if (std::string id = playerId(m, side); !id.empty()) userIds.push_back(std::move(id));
  std::sort(userIds.begin(), userIds.end());
  userIds.erase(std::unique(userIds.begin(), userIds.end()), userIds.end());
  std::map<std::string, std::string> players;
  for (std::size_t i = 0; i < userIds.size(); i += READ_CHUNK) {
    std::vector<std::string> chunk(userIds.begin() + i, userIds.begin() + std::min(userIds.size(), i + READ_CHUNK));
    for (const Value& user : loadUsers(g, chunk)) players[user.value("objectId", "")] = dumpValue(listedPlayer(user, callerId));
  }
  auto player = [&](const std::string& id) -> const std::string& {
    static const std::string none = "null";
    const auto it = players.find(id);
    return it == players.end() ? none : it->second;
  };

  std::size_t size = out.size() + 2;
  for (std::size_t i = 0; i < matches.size(); ++i)
    size += views[i]->size() + player(playerId(matches[i], 1)).size() + player(playerId(matches[i], 2)).size() + 32;
  out.reserve(size);
  out += '[';
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"player1\":";
    out += player(playerId(matches[i], 1));
    if (const std::string second = playerId(matches[i], 2); !second.empty()) {
      out += ",\"player2\":";
      out += player(second);
    }
    if (!views[i]->empty()) {
      out += ',';
      out += *views[i];
    }
    out += '}';
  }
  out += ']';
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

Result<Value> playerState(CallContext& call, MatchViewCache& cache) {
  GameCall g = GameCall::from(call);
  Value user = *call.user;
  const std::string userId = user.value("objectId", "");
  if (addPlayerDefaults(user, g.nowMs)) {
    if (call.readOnly) return needsWrite();
    save(g, "_User", user);
  }
  std::vector<Value> matches = callerMatches(g, userId);
  if (std::any_of(matches.begin(), matches.end(), [&](const Value& m) { return matchExpiryDue(m, g.nowMs); })) {
    if (call.readOnly) return needsWrite();
    settleExpiries(g, matches);
    // Settling expiries changes the caller's totals.
    user = *g.tx.getObject("_User", userId);
    addPlayerDefaults(user, g.nowMs);
  }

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
  state["friends"] = friendsOf(g, userId);

  // The match list is most of the answer: it is spliced in as text, never built as a value.
  std::string text = dumpValue(state);
  text.pop_back();
  text += ",\"matches\":";
  listMatches(g, userId, matches, cache, call.readOnly, text);
  text += '}';
  call.resultText = std::move(text);
  return Value();
}

}  // namespace backend::game
