#pragma once

#include <string>

#include "core/value.hpp"

namespace vantrel {

// The URL query text ("?where=...&limit=10", or "" for none) of a Parse query
// record: `where` as JSON, `include`, `order` and `keys` as plain text, numbers
// as digits, `count` true as 1; every part percent-encoded.
std::string encodeParseQuery(const Value& query);

}  // namespace vantrel
