#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantrel {

// The one loose record type: config, settings, layout frames, popup data, backend answers.
using Value = nlohmann::json;

// Absent (null) and false are false; everything else, 0 and "" included, is true.
inline bool truthy(const Value& v) { return !v.is_null() && !(v.is_boolean() && !v.get<bool>()); }

// The entry `key` of an object is there and not false.
inline bool presentAndNotFalse(const Value& record, std::string_view key) {
  if (!record.is_object()) return false;
  const auto it = record.find(key);
  return it != record.end() && truthy(*it);
}

// The entry `key` of an object, or null when the record has none (never inserts).
const Value& field(const Value& record, std::string_view key);

// A number as text with up to 14 significant digits ("6", "1.5", "0.33333333333333").
std::string numberToText(double number);

// The plain text of a scalar: texts as they are, numbers by numberToText, "true"/"false",
// "nil" for null; records by their JSON text.
std::string valueToText(const Value& v);

}  // namespace vantrel
