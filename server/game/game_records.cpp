/*
 * Loads and stores the records the game functions work on, stamping dates and ids and filling in
 * missing player fields. A `GameCall` carries the transaction and a single reading of the clock,
 * so all that one call saves through it has the same date. Nothing here commits; that is left to
 * the owner of the transaction.
 */
#include "game/game_records.hpp"

#include "auth/access_rules.hpp"
#include "game/game_rules.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend::game {

GameCall GameCall::from(CallContext& call) {
  const std::int64_t now = call.clock.nowMs();
  return GameCall{call.store, now, formatIsoTime(now)};
}

std::string pointerId(const Value& v) {
  if (!v.is_object()) return {};
  const auto it = v.find("objectId");
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

Value userPointer(const std::string& id) { return pointerValue("_User", id); }

Value insertNew(GameCall& g, const std::string& className, Value fields) {
  fields["objectId"] = newObjectId();
  fields["createdAt"] = g.nowIso;
  fields["updatedAt"] = g.nowIso;
  g.tx.insertObject(className, fields);
  return fields;
}

// Changes the caller's object in place, so a second save in the same call builds on the first. A
// match from `insertNew` has no revision yet and gets 1 on its first save.
void save(GameCall& g, const std::string& className, Value& object) {
  object["updatedAt"] = g.nowIso;
  // Every change of a match (its rounds included) is a new revision; see MatchViewCache.
  if (className == "Match") object["revision"] = object.value("revision", std::int64_t{0}) + 1;
  g.tx.replaceObject(className, object);
}

bool addPlayerDefaults(Value& user, std::int64_t nowMs) {
  bool changed = false;
  auto fill = [&](const char* key, const Value& value) {
    // A value that is not a number is replaced like a missing one, while a stored 0 is kept.
    if (!user.contains(key) || !user[key].is_number()) {
      user[key] = value;
      changed = true;
    }
  };
  fill("coins", kStartCoins);
  fill("lives", kMaxLives);
  // When the life being regenerated started; hidden from every client.
  fill("_livesAt", nowMs);
  fill("xp", 0);
  fill("level", 1);
  fill("elo", kStartElo);
  fill("win", 0);
  fill("loose", 0);
  fill("cancel", 0);
  return changed;
}

Value publicUser(const Value& user, const std::string& callerId) {
  return visibleObject(rulesFor("_User"), user, callerId);
}

std::vector<Value> loadUsers(GameCall& g, const std::vector<std::string>& ids) {
  std::vector<Value> users = g.tx.getObjects("_User", ids);
  for (Value& user : users) addPlayerDefaults(user, g.nowMs);
  return users;
}

std::optional<Value> loadUser(GameCall& g, const std::string& id) {
  if (id.empty()) return std::nullopt;
  auto user = g.tx.getObject("_User", id);
  if (user) addPlayerDefaults(*user, g.nowMs);
  return user;
}

Value callerRecord(GameCall& g, const CallContext& call) {
  // The caller must be present, which `requireUser` asks for. Only a record that lacked a field is
  // saved, so for complete ones this stays a plain read.
  Value user = *call.user;
  if (addPlayerDefaults(user, g.nowMs)) save(g, "_User", user);
  return user;
}

int intField(const Value& record, const char* key, int fallback) {
  if (!record.is_object()) return fallback;
  const auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<int>() : fallback;
}

}  // namespace backend::game
