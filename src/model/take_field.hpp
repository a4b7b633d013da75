#pragma once

#include <string>
#include <type_traits>

#include "core/value.hpp"

namespace vantrel {

// Copies a member of a loose record (a save file, a backend answer) into a typed field
// when the member has the field's type; otherwise the field keeps its value.
template <typename T>
void takeField(const Value& record, const char* key, T& target) {
  const Value& value = field(record, key);
  if constexpr (std::is_same_v<T, std::string>) {
    if (value.is_string()) target = value.get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (value.is_boolean()) target = value.get<bool>();
  } else {
    if (value.is_number()) target = value.get<T>();
  }
}

}  // namespace vantrel
