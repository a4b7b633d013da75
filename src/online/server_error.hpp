#pragma once

#include <string>

#include "core/value.hpp"

namespace vantrel {

// What a failed backend request hands its caller: {code, error}; `code` is left
// out when the answer had none, and `error` may be the JSON text of a game-server
// record with its own code.
struct ServerError {
  Value code;
  std::string error;

  Value toValue() const {
    Value v = {{"error", error}};
    if (!code.is_null()) v["code"] = code;
    return v;
  }
};

// The game server's own code inside an error text that is the JSON text of a
// record {code, message}; null when the error came from the network or the
// backend service itself.
Value innerCode(const std::string& error);

// That code for a failed request's {code, error}: the game server has refused the
// call for a reason of the game, so sending it again would be refused again.
Value gameErrorCode(const Value& response);

}  // namespace vantrel
