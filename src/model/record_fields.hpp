#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"

namespace vantrel::records {

// Backend records are loose: a member of the wrong type counts as missing.
inline std::string text(const Value& record, std::string_view key, std::string fallback = {}) {
  const Value& v = field(record, key);
  return v.is_string() ? v.get<std::string>() : fallback;
}

inline bool hasText(const Value& record, std::string_view key) { return field(record, key).is_string(); }

inline double number(const Value& record, std::string_view key, double fallback = 0) {
  const Value& v = field(record, key);
  return v.is_number() ? v.get<double>() : fallback;
}

inline long long integer(const Value& record, std::string_view key, long long fallback = 0) {
  const Value& v = field(record, key);
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number()) return static_cast<long long>(v.get<double>());
  return fallback;
}

// Lua-like truth of a member: absent, null and false are false.
inline bool flag(const Value& record, std::string_view key) { return truthy(field(record, key)); }

inline std::vector<std::string> texts(const Value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const Value& v : list) {
    if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

// The objectId of a pointer or included record, "" when it has none.
inline std::string pointerId(const Value& pointer) { return text(pointer, "objectId"); }

}  // namespace vantrel::records
