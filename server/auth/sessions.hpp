#pragma once

#include <optional>
#include <string>

#include "store/store.hpp"
#include "util/api_error.hpp"
#include "util/clock.hpp"
#include "util/value.hpp"

namespace backend {

// The signed-in caller inside `tx`: none without a session token, 209 for an unknown or revoked one.
Result<std::optional<Value>> resolveCaller(const std::optional<std::string>& sessionToken, StoreTransaction& tx);

// Like resolveCaller, but a missing token is refused with 209 too.
Result<Value> requireCaller(const std::optional<std::string>& sessionToken, StoreTransaction& tx);

// Starts a session for the user and gives its token (only the digest is stored).
std::string openSession(StoreTransaction& tx, const std::string& userId, const Clock& clock);

// The same outside any transaction; concurrent log-ins share one commit.
std::string openSession(Store& store, const std::string& userId, const Clock& clock);

inline std::optional<std::string> idOf(const std::optional<Value>& user) {
  if (!user) return std::nullopt;
  return (*user)["objectId"].get<std::string>();
}

}  // namespace backend
