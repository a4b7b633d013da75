// The `me` answer: everything the client's home screen refreshes from.
#include <algorithm>
#include <map>
#include <optional>

#include "game/game_functions.hpp"
#include "game/game_rules.hpp"
#include "game/listing_cache.hpp"
#include "game/lives.hpp"
#include "game/match_view.hpp"
#include "game/match_view_cache.hpp"

namespace backend::game {

namespace {

constexpr int kMaxMatchesListed = 200;
constexpr std::size_t kReadChunk = 500;

Query callerMatchesQuery(const std::string& userId) {
  Query query;
  Condition either;
  either.kind = Condition::Kind::AnyOf;
  either.children.push_back(Condition::match("player1", Op::Eq, userPointer(userId)));
  either.children.push_back(Condition::match("player2", Op::Eq, userPointer(userId)));
  query.where.children.push_back(either);
  query.order = {{"updatedAt", true}};
  query.limit = kMaxMatchesListed;
  return query;
}

template <class Load>
void readInChunks(const std::vector<std::string>& ids, Load load) {
  for (std::size_t i = 0; i < ids.size(); i += kReadChunk)
    load(std::vector<std::string>(ids.begin() + i, ids.begin() + std::min(ids.size(), i + kReadChunk)));
}

// The rounds of several matches in a few reads, by id.
std::map<std::string, Value> roundsOf(GameCall& g, const std::vector<const Value*>& matches) {
  std::vector<std::string> ids;
  for (const Value* m : matches)
    for (const Value& p : m->value("rounds", Value::array())) ids.push_back(pointerId(p));
  std::map<std::string, Value> rounds;
  for (std::size_t i = 0; i < ids.size(); i += kReadChunk) {
    std::vector<std::string> chunk(ids.begin() + i, ids.begin() + std::min(ids.size(), i + kReadChunk));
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

// One listed match: its stored text, and once known its record and cached view.
struct Listed {
  StoredText text;
  std::shared_ptr<const MatchViewCache::Match> cached;
  std::optional<Value> record;
  bool settled = false;  // changed by this call: its text is no longer what is stored
};

const Value& recordOf(Listed& m) {
  if (!m.record) m.record = objectOf(m.text);
  return *m.record;
}

std::optional<std::int64_t> expiryAt(const Listed& m) {
  if (m.record) return matchExpiryAt(*m.record);
  return matchExpiryAt(Value{{"status", m.cached->status}, {"updatedAt", m.text.updatedAt}});
}

bool expiryDue(const Listed& m, std::int64_t nowMs) {
  const auto due = expiryAt(m);
  return due && nowMs >= *due;
}

std::string listedPlayerId(const Listed& m, int side) {
  if (m.record) return playerId(*m.record, side);
  return side == 1 ? m.cached->player1 : m.cached->player2;
}

// Settles the matches whose expiry is due, reading their rounds together.
void settleExpiries(GameCall& g, std::vector<Listed>& matches) {
  std::vector<const Value*> due;
  for (Listed& m : matches)
    if (expiryDue(m, g.nowMs)) due.push_back(&recordOf(m));
  std::map<std::string, Value> rounds = roundsOf(g, due);
  for (Listed& m : matches) {
    if (!expiryDue(m, g.nowMs)) continue;
    MatchState state{std::move(*m.record), {}};
    state.rounds = roundsInOrder(state.match, rounds);
    expireIfDue(g, state);
    m.record = std::move(state.match);
    m.cached = nullptr;
    m.settled = true;
  }
}

// Each match is its cached view when its stored text has not changed since, else is built
// from its record and a batched read of its rounds; the players are added from their own
// records, since those change without their matches.
void listMatches(GameCall& g, const Value& caller, std::vector<Listed>& matches, MatchViewCache& cache, bool fill,
                 std::string& out, ListingCache::Entry& made) {
  const std::string callerId = caller.value("objectId", "");
  std::vector<const Value*> built;
  for (Listed& m : matches)
    if (!m.cached) built.push_back(&recordOf(m));
  if (!built.empty()) {
    std::map<std::string, Value> rounds = roundsOf(g, built);
    for (Listed& m : matches) {
      if (m.cached) continue;
      const Value& record = *m.record;
      MatchState state{record, roundsInOrder(record, rounds)};
      auto entry = std::make_shared<MatchViewCache::Match>();
      entry->updatedAt = record.value("updatedAt", "");
      entry->revision = record.value("revision", std::int64_t{0});
      entry->status = record.value("status", "");
      entry->player1 = playerId(record, 1);
      entry->player2 = playerId(record, 2);
      entry->view = std::make_shared<const std::string>(members(listedMatch(state)));
      for (const Value& round : state.rounds)
        entry->rounds.push_back(objectChangeKey("Round", round.value("objectId", "")));
      if (!m.settled) entry->fields = m.text.fields;
      m.cached = entry;
      // Only what a read transaction saw is committed for sure.
      if (fill && !m.settled) cache.putMatch(m.text.objectId, std::move(entry));
    }
  }

  // The caller's record is at hand already; the others are parsed only when their text is new.
  std::vector<std::string> userIds;
  for (const Listed& m : matches)
    for (int side = 1; side <= 2; ++side)
      if (std::string id = listedPlayerId(m, side); !id.empty() && id != callerId) userIds.push_back(std::move(id));
  std::sort(userIds.begin(), userIds.end());
  userIds.erase(std::unique(userIds.begin(), userIds.end()), userIds.end());
  std::map<std::string, MatchViewCache::Text> players;
  players[callerId] = std::make_shared<const std::string>(dumpValue(listedPlayer(caller, callerId)));
  readInChunks(userIds, [&](const std::vector<std::string>& chunk) {
    for (StoredText& text : g.tx.getTexts("_User", chunk)) {
      MatchViewCache::Text listing = cache.findPlayer(text.objectId, text.fields);
      if (!listing) {
        Value user = objectOf(text);
        addPlayerDefaults(user, g.nowMs);
        listing = std::make_shared<const std::string>(dumpValue(listedPlayer(user, callerId)));
        if (fill) cache.putPlayer(text.objectId, std::move(text.fields), listing);
      }
      players[text.objectId] = std::move(listing);
    }
  });
  auto player = [&](const std::string& id) -> const std::string& {
    static const std::string none = "null";
    const auto it = players.find(id);
    return it == players.end() ? none : *it->second;
  };

  for (const Listed& m : matches) {
    made.madeFrom.push_back(objectChangeKey("Match", m.text.objectId));
    made.madeFrom.insert(made.madeFrom.end(), m.cached->rounds.begin(), m.cached->rounds.end());
    if (const auto due = expiryAt(m)) made.goodUntilMs = std::min(made.goodUntilMs, *due);
  }
  for (const auto& [id, listing] : players) made.madeFrom.push_back(objectChangeKey("_User", id));

  std::size_t size = out.size() + 2;
  for (const Listed& m : matches)
    size += m.cached->view->size() + player(m.cached->player1).size() + player(m.cached->player2).size() + 32;
  out.reserve(size);
  out += '[';
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const MatchViewCache::Match& m = *matches[i].cached;
    if (i > 0) out += ',';
    out += "{\"player1\":";
    out += player(m.player1);
    if (!m.player2.empty()) {
      out += ",\"player2\":";
      out += player(m.player2);
    }
    if (!m.view->empty()) {
      out += ',';
      out += *m.view;
    }
    out += '}';
  }
  out += ']';
}

// The caller's matches, listed; none when a read-only call finds an expiry to settle. Settling
// one changes the caller's totals, so `user` is read again then.
std::optional<std::string> matchListOf(GameCall& g, bool readOnly, Value& user, MatchViewCache& views,
                                       ListingCache::Entry& made) {
  const std::string userId = user.value("objectId", "");
  std::vector<Listed> matches;
  for (StoredText& text : g.tx.findTexts("Match", callerMatchesQuery(userId))) {
    Listed m{std::move(text), nullptr, std::nullopt, false};
    m.cached = views.findMatch(m.text.objectId, m.text.updatedAt, m.text.fields);
    if (!m.cached) recordOf(m);
    matches.push_back(std::move(m));
  }
  if (std::any_of(matches.begin(), matches.end(), [&](const Listed& m) { return expiryDue(m, g.nowMs); })) {
    if (readOnly) return std::nullopt;
    settleExpiries(g, matches);
    user = *g.tx.getObject("_User", userId);
    addPlayerDefaults(user, g.nowMs);
  }
  made.madeFrom = {pointersChangeKey("Match", "player1", "_User", userId),
                   pointersChangeKey("Match", "player2", "_User", userId)};
  std::string text;
  listMatches(g, user, matches, views, readOnly, text, made);
  return text;
}

std::optional<std::string> friendsOf(GameCall& g, const std::string& userId, ListingCache::Entry& made) {
  Query query;
  query.where.children.push_back(Condition::match("user1", Op::Eq, userPointer(userId)));
  query.limit = 1000;
  std::vector<std::string> ids;
  for (const Value& row : g.tx.findObjects("UserFriend", query)) ids.push_back(pointerId(row.value("user2", Value())));
  made.madeFrom.push_back(pointersChangeKey("UserFriend", "user1", "_User", userId));
  Value friends = Value::array();
  for (const Value& user : loadUsers(g, ids)) friends.push_back(publicUser(user, userId));
  // Ids that name nobody now count too: they may name a user later.
  for (const std::string& id : ids) made.madeFrom.push_back(objectChangeKey("_User", id));
  return dumpValue(friends);
}

// A listing from the cache when nothing it was made from has changed, else made anew (and
// kept when this call only reads); none when it cannot be made without writing.
template <class Make>
ListingCache::Text cachedListing(GameCall& g, bool readOnly, ListingCache& listings, const std::string& key,
                                 Make make) {
  if (readOnly)
    if (ListingCache::Text text = listings.find(key, g.tx, g.nowMs)) return text;
  ListingCache::Entry made;
  std::optional<std::string> text = make(made);
  if (!text) return nullptr;
  ListingCache::Text listing = std::make_shared<const std::string>(std::move(*text));
  made.text = listing;
  if (readOnly) listings.put(key, g.tx, std::move(made));
  return listing;
}

}  // namespace

Result<Value> playerState(CallContext& call, StateCaches& caches) {
  GameCall g = GameCall::from(call);
  Value user = *call.user;
  const std::string userId = user.value("objectId", "");
  if (addPlayerDefaults(user, g.nowMs)) {
    if (call.readOnly) return needsWrite();
    save(g, "_User", user);
  }
  // The match list is most of the answer and seldom changes between two calls.
  const ListingCache::Text matchList =
      cachedListing(g, call.readOnly, caches.listings, "matches " + userId,
                    [&](ListingCache::Entry& made) { return matchListOf(g, call.readOnly, user, caches.views, made); });
  if (!matchList) return needsWrite();
  const ListingCache::Text friends =
      cachedListing(g, call.readOnly, caches.listings, "friends " + userId,
                    [&](ListingCache::Entry& made) { return friendsOf(g, userId, made); });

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
  state["stats"] = {
      {"win", intField(user, "win")}, {"loose", intField(user, "loose")}, {"cancel", intField(user, "cancel")}};
  state["jokers"] = {{"bomb", kJokerPrice}, {"cheat", kJokerPrice}, {"timer", kJokerPrice}};
  state["params"] = {{"rate", {{"nb_starts", kRateNbStarts}, {"nb_rounds_win", kRateNbRoundsWin}}}};
  state["serverVersion"] = kServerVersion;
  state["matchExpiredTime"] = kMatchExpiredSeconds;

  // The lists are spliced in as text, never built as values.
  std::string text = dumpValue(state);
  text.pop_back();
  text.reserve(text.size() + friends->size() + matchList->size() + 32);
  text += ",\"friends\":";
  text += *friends;
  text += ",\"matches\":";
  text += *matchList;
  text += '}';
  call.resultText = std::move(text);
  return Value();
}

}  // namespace backend::game
