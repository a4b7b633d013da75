#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "functions/function_registry.hpp"
#include "store/query.hpp"
#include "store/store.hpp"
#include "util/value.hpp"

namespace backend::game {

// One cloud call's view of the data and of the time.
struct GameCall {
  StoreTransaction& tx;
  std::int64_t nowMs;
  std::string nowIso;
  static GameCall from(CallContext& call);
};

// objectId of a pointer (or of an included record); "" when there is none.
std::string pointerId(const Value& v);
Value userPointer(const std::string& id);

// Adds ids and dates and stores the new object; returns it with them.
Value insertNew(GameCall& g, const std::string& className, Value fields);
// Stamps updatedAt and stores the object over its previous version.
void save(GameCall& g, const std::string& className, Value& object);

// The game fields every player has; false when the record already had them all.
bool addPlayerDefaults(Value& user, std::int64_t nowMs);
// What another user (or, with `self`, the caller) may read of a user record.
Value publicUser(const Value& user, const std::string& callerId);

// Loads users by id, with the game defaults filled in (in memory only).
std::vector<Value> loadUsers(GameCall& g, const std::vector<std::string>& ids);
std::optional<Value> loadUser(GameCall& g, const std::string& id);

// The caller's record with the game fields every player has (saved when they were missing).
Value callerRecord(GameCall& g, const CallContext& call);

int intField(const Value& record, const char* key, int fallback = 0);

}  // namespace backend::game
