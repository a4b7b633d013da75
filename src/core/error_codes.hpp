#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/value.hpp"

namespace vantrel {

class Log;

// Error code -> text key, by source ("parse": the backend service and the client's
// own codes; "vtl": the game server's functions) and family ("generic", "login",
// "sendLives", "fbConnect").
using ErrorFamily = std::map<long long, std::string>;
using ErrorSource = std::map<std::string, ErrorFamily>;
const std::map<std::string, ErrorSource>& errorCodes();

// The key for a code: the family of that source, then its "generic" family.
// Only whole numbers match; an unknown family falls back to "generic".
std::optional<std::string> findErrorKey(Log& log, const std::string& source, const std::string& family,
                                        const Value& code);

struct ErrorMessage {
  Value error_code = 0;  // the code looked up, 0 when there was none
  std::string txt;       // a text key, or the caller's default
  Value toValue() const { return {{"error_code", error_code}, {"txt", txt}}; }
};

// The message for an error response {code, error}: an `error` holding the JSON text
// of a record switches to the game server's codes and takes that record's code.
// Order: first source (family, generic), other source (family, generic), the
// default key, "error_unknown".
ErrorMessage getErrorMessage(Log& log, const Value& response, const std::string& family = "generic",
                             const std::string& defaultKey = "");

}  // namespace vantrel
