/*
 * Ties session tokens to `_User` rows: openSession stores a new token's digest with the user id
 * and returns the plain token, and resolveCaller digests a presented token to find the user again.
 */
#include "auth.h"

#include "iso_time.h"
#include "random_ids.h"

namespace backend {

// A missing or empty token yields an empty optional rather than an error, so anonymous calls pass.
// A session whose user row is gone fails just like an unknown token.
Result<std::optional<Value>> resolveCaller(const Call& call, StoreTransaction& tx) {
  const auto& token = call.http.sessionToken;
  if (!token || token->empty()) return std::optional<Value>{};
  const auto userId = tx.sessionUser(tokenDigest(*token));
  if (!userId) return ApiError{ParseCode::INVALID_SESSION_TOKEN, "invalid session token"};
  auto user = tx.getObject("_User", *userId);
  if (!user) return ApiError{ParseCode::INVALID_SESSION_TOKEN, "invalid session token"};
  return std::optional<Value>{std::move(*user)};
}

// The error has to be tested before value(), as only a successful result holds the optional.
Result<Value> requireCaller(const Call& call, StoreTransaction& tx) {
  auto caller = resolveCaller(call, tx);
  if (!caller) return caller.error();
  if (!caller.value()) return ApiError{ParseCode::INVALID_SESSION_TOKEN, "a session token is required"};
  return std::move(*caller.value());
}

std::string openSession(StoreTransaction& tx, const std::string& userId, const Clock& clock) {
  std::string token = newSessionToken();
  tx.addSession(tokenDigest(token), userId, formatIsoTime(clock.nowMs()));
  return token;
}

std::string openSession(Store& store, const std::string& userId, const Clock& clock) {
  std::string token = newSessionToken();
  store.createSession(tokenDigest(token), userId, formatIsoTime(clock.nowMs()));
  return token;
}

}  // namespace backend
