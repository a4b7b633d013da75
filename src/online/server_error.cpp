/*
 * Reads the numeric code out of a JSON error text; text that does not parse, a non-object or a
 * non-numeric code gives null.
 */
#include "online/server_error.hpp"

#include "engine/io/json.hpp"

namespace vantrel {

Value innerCode(const std::string& error) {
  const auto decoded = engine::parseJson(error);
  if (!decoded || !decoded->is_object()) return Value();
  const Value& code = field(*decoded, "code");
  return code.is_number() ? code : Value();
}

Value gameErrorCode(const Value& response) {
  const Value& error = field(response, "error");
  return error.is_string() ? innerCode(error.get<std::string>()) : Value();
}

}  // namespace vantrel
