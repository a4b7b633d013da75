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

}  // namespace vantrel
