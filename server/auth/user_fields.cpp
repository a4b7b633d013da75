/*
 * Validates the account fields a client sends and records a verified social link on a user. The
 * checks return an error or nothing, except normaliseEmail and checkAuthData, which return the
 * value to use from then on. A SocialLink should come from checkAuthData before it goes to
 * applySocialLink, which checks nothing itself.
 */
#include "auth/user_fields.hpp"

#include <algorithm>
#include <cctype>

namespace backend {
namespace {
constexpr size_t kMaxPassword = 512;
}  // namespace

Result<std::string> normaliseEmail(const std::string& email) {
  std::string lower = email;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const size_t at = lower.find('@');
  const bool wellFormed =
      lower.size() <= 254 && at != std::string::npos && at > 0 && lower.find('@', at + 1) == std::string::npos &&
      lower.find('.', at + 2) != std::string::npos && lower.back() != '.' &&
      std::none_of(lower.begin(), lower.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
  if (!wellFormed) return ApiError{ParseCode::INVALID_EMAIL_ADDRESS, "invalid email address"};
  return lower;
}

std::optional<ApiError> checkUsername(const Value& fields) {
  if (!fields.contains("username") || !fields["username"].is_string() ||
      fields["username"].get_ref<const std::string&>().empty())
    return ApiError{ParseCode::USERNAME_MISSING, "bad or missing username"};
  const std::string& name = fields["username"].get_ref<const std::string&>();
  if (name.size() > kMaxUsernameBytes) return ApiError{ParseCode::VALIDATION_ERROR, "username is too long"};
  // The unsigned parameter matters: as signed chars, UTF-8 bytes of 0x80 and above would be
  // negative and count as control characters.
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
    return ApiError{ParseCode::VALIDATION_ERROR, "username must not hold control characters"};
  return std::nullopt;
}

std::optional<ApiError> checkPassword(const Value& fields) {
  if (!fields.contains("password") || !fields["password"].is_string() ||
      fields["password"].get_ref<const std::string&>().empty())
    return ApiError{ParseCode::PASSWORD_MISSING, "password is required"};
  if (fields["password"].get_ref<const std::string&>().size() > kMaxPassword)
    return ApiError{ParseCode::VALIDATION_ERROR, "password is too long"};
  return std::nullopt;
}

Result<SocialLink> checkAuthData(const Value& authData, const SocialVerifier& verifier) {
  // The size test comes before begin() is dereferenced, so an empty object is refused without
  // reading past its end.
  if (!authData.is_object() || authData.size() != 1 || !authData.begin().value().is_object())
    return ApiError{ParseCode::INCORRECT_TYPE, "authData must hold one provider record"};
  const std::string provider = authData.begin().key();
  const Value& record = authData.begin().value();
  if (provider != "facebook") return ApiError{ParseCode::UNSUPPORTED_SERVICE, "unsupported service: " + provider};
  if (!record.contains("id") || !record["id"].is_string() || record["id"].get_ref<const std::string&>().empty())
    return ApiError{ParseCode::LINKED_ID_MISSING, "authData needs an id"};
  // Runs last, so the verifier sees just a supported provider and a record with a non-empty id.
  if (!verifier.verify(provider, record))
    return ApiError{ParseCode::OBJECT_NOT_FOUND, "Facebook auth is invalid for this user."};
  return SocialLink{provider, record["id"].get<std::string>()};
}

// Replaces any earlier authData whole and keeps the id but not the access token. The id is copied
// to `facebookId` because authData is a hidden field that readers do not receive.
void applySocialLink(Value& user, const SocialLink& link) {
  user["authData"] = Value{{link.provider, {{"id", link.providerId}}}};
  user["isFacebook"] = true;
  user["facebookId"] = link.providerId;
}

}  // namespace backend
