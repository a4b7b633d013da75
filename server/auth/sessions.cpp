/*
 * Opens sessions and resolves tokens back to users. The plain token exists just in the return
 * value of openSession, so lookups must digest the presented token in the same way before asking
 * the store.
 */
#include "auth/sessions.hpp"

#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend {

Result<std::optional<Value>> resolveCaller(const std::optional<std::string>& sessionToken, StoreTransaction& tx) {
  if (!sessionToken || sessionToken->empty()) return std::optional<Value>{};
  const auto userId = tx.sessionUser(tokenDigest(*sessionToken));
  if (!userId) return ApiError{ParseCode::INVALID_SESSION_TOKEN, "invalid session token"};
  // The user is read afresh in the caller's transaction, so a session left behind by a removed
  // user is refused and not treated as anonymous.
  auto user = tx.getObject("_User", *userId);
  if (!user) return ApiError{ParseCode::INVALID_SESSION_TOKEN, "invalid session token"};
  return std::optional<Value>{std::move(*user)};
}

Result<Value> requireCaller(const std::optional<std::string>& sessionToken, StoreTransaction& tx) {
  auto caller = resolveCaller(sessionToken, tx);
  if (!caller) return caller.error();
  if (!caller.value()) return ApiError{ParseCode::INVALID_SESSION_TOKEN, "a session token is required"};
  return std::move(*caller.value());
}

std::string openSession(StoreTransaction& tx, const std::string& userId, const Clock& clock) {
  std::string token = newSessionToken();
  tx.addSession(tokenDigest(token), userId, formatIsoTime(clock.nowMs()));
  return token;
}

// Takes the store itself and must not be relied on to join a transaction the caller has open; the
// overload above does that.
std::string openSession(Store& store, const std::string& userId, const Clock& clock) {
  std::string token = newSessionToken();
  store.createSession(tokenDigest(token), userId, formatIsoTime(clock.nowMs()));
  return token;
}

}  // namespace backend
