#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "core/value.hpp"

namespace vantrel {

// 10 random letters a-z, then the epoch seconds now in decimal.
std::string guid(std::mt19937_64& random, std::int64_t now);
// A random version-4 UUID in lower case: xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx, y in 8, 9, a, b.
std::string uuid(std::mt19937_64& random);

// An element at a uniformly drawn position; null for an empty or non-list value.
Value randomElem(const Value& list, std::mt19937_64& random);

// The backend pointer record {"__type": "Pointer", className, objectId}.
Value parsePointer(const std::string& className, const std::string& objectId);

}  // namespace vantrel
