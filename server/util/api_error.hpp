/*
 * Carries the outcome of an operation as either a value or a refusal, and maps a refusal's code to
 * an HTTP status. A function returns a plain value or an ApiError, and the converting constructors
 * of Result wrap it. The caller tests ok() first and then reads value() or error(), whichever is
 * held.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "util/value.hpp"

namespace backend {

// Error codes of the Parse REST protocol that this server answers.
namespace ParseCode {
constexpr int INTERNAL_SERVER_ERROR = 1;
constexpr int OBJECT_NOT_FOUND = 101;
constexpr int INVALID_QUERY = 102;
constexpr int INVALID_CLASS_NAME = 103;
constexpr int INVALID_KEY_NAME = 105;
constexpr int INVALID_POINTER = 106;
constexpr int INVALID_JSON = 107;
constexpr int INCORRECT_TYPE = 111;
constexpr int OBJECT_TOO_LARGE = 116;
constexpr int OPERATION_FORBIDDEN = 119;
constexpr int INVALID_EMAIL_ADDRESS = 125;
constexpr int DEVICE_TYPE_MISSING = 135;
constexpr int SCRIPT_FAILED = 141;
constexpr int VALIDATION_ERROR = 142;
constexpr int REQUEST_LIMIT_EXCEEDED = 155;
constexpr int USERNAME_MISSING = 200;
constexpr int PASSWORD_MISSING = 201;
constexpr int USERNAME_TAKEN = 202;
constexpr int EMAIL_TAKEN = 203;
constexpr int EMAIL_MISSING = 204;
constexpr int EMAIL_NOT_FOUND = 205;
constexpr int ACCOUNT_ALREADY_LINKED = 208;
constexpr int INVALID_SESSION_TOKEN = 209;
constexpr int LINKED_ID_MISSING = 250;
constexpr int UNSUPPORTED_SERVICE = 252;
}  // namespace ParseCode

// A refusal as the protocol shapes it: {code, error}.
struct ApiError {
  int code = ParseCode::INTERNAL_SERVER_ERROR;
  std::string message;
};

// HTTP status that goes with a Parse code.
inline int httpStatusFor(int code) {
  switch (code) {
    case ParseCode::INTERNAL_SERVER_ERROR:
      return 500;
    case ParseCode::OBJECT_NOT_FOUND:
      return 404;
    case ParseCode::OPERATION_FORBIDDEN:
      return 403;
    case ParseCode::OBJECT_TOO_LARGE:
      return 413;
    case ParseCode::REQUEST_LIMIT_EXCEEDED:
      return 429;
    // Codes without a case of their own share 400: INVALID_SESSION_TOKEN (209), for example, ends
    // here.
    default:
      return 400;
  }
}

// A value or the refusal that replaced it.
template <class T>
class Result {
 public:
  // Both constructors convert implicitly, so a function can return either kind directly. T cannot
  // be ApiError, as the two would then clash.
  Result(T value) : state_(std::move(value)) {}
  Result(ApiError error) : state_(std::move(error)) {}

  // Index 0 is T, so the order of the variant's alternatives matters here and in the getters.
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // std::get throws std::bad_variant_access when a refusal is held.
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const ApiError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, ApiError> state_;
};

}  // namespace backend
