#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"

namespace vantrel {

struct ExpressionContext;

// The rounded value (halves upward) of a layout value that is one whole "!{...}"
// expression; nothing when the value holds none. A malformed expression gives 0
// and one warning naming `where` (screen and frame).
std::optional<Value> layoutExpression(const Value& value, const std::string& where, const ExpressionContext& with);

}  // namespace vantrel
