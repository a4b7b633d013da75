#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

// Loose records (request bodies, stored objects, answers) are plain JSON.
using Value = nlohmann::json;

// Dumps without throwing on invalid UTF-8 that may sit in stored data.
inline std::string dumpValue(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

// The text member `key` of a record, or "" when the value is not a record or the member not a text.
// Client records put any type anywhere: reading them with a typed default would throw.
inline std::string_view textMember(const Value& v, const char* key) {
  if (!v.is_object()) return {};
  const auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

// {"__op":"Delete"}: a field to remove.
inline bool isDeleteOp(const Value& v) { return textMember(v, "__op") == "Delete"; }

// A count a client sends: an integer from 0 to `max`, or none. No cast that could truncate.
inline std::optional<int> smallCount(const Value& v, int max) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(max)) return static_cast<int>(n);
    return std::nullopt;
  }
  if (!v.is_number_integer()) return std::nullopt;
  const auto n = v.get<std::int64_t>();
  if (n < 0 || n > max) return std::nullopt;
  return static_cast<int>(n);
}

// Client JSON nested deeper than this is refused: printing or copying a value recurses.
constexpr int kMaxJsonDepth = 64;

// Parses client text; a discarded value when it is not JSON or nests too deeply.
inline Value parseClientJson(std::string_view text) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return Value(Value::value_t::discarded);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return Value::parse(text, nullptr, false);
}

}  // namespace backend
