#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace backend {

// Loose records (request bodies, stored objects, answers) are plain JSON.
using Value = nlohmann::json;

// Dumps without throwing on invalid UTF-8 that may sit in stored data.
inline std::string dumpValue(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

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
