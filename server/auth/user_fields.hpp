#pragma once

#include <optional>
#include <string>

#include "auth/social_verifier.hpp"
#include "util/api_error.hpp"
#include "util/value.hpp"

namespace backend {

constexpr std::size_t kMaxUsernameBytes = 64;

// E-mail addresses are compared in lower case; 125 for an address that cannot be one.
Result<std::string> normaliseEmail(const std::string& email);

// 200 for a missing or empty user name, 142 for one too long or holding control characters
// (a NUL would cut the name short in lookups and make two names one).
std::optional<ApiError> checkUsername(const Value& fields);

// 201 for a missing or empty password, 142 for one too long.
std::optional<ApiError> checkPassword(const Value& fields);

struct SocialLink {
  std::string provider;
  std::string providerId;
};

// Reads {"<provider>": {"id", "access_token", ...}} and has the verifier accept it:
// 252 for another provider than facebook, 250 without an id, 101 when it is not accepted.
Result<SocialLink> checkAuthData(const Value& authData, const SocialVerifier& verifier);

// Marks the user as linked; only the provider's id is kept, never its access token.
void applySocialLink(Value& user, const SocialLink& link);

}  // namespace backend
