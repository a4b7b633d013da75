#pragma once

#include <optional>
#include <random>
#include <string>

#include "core/value.hpp"

namespace vantrel {

class Log;

// The layout expression language: numbers, + - * / % (remainder takes the divisor's
// sign), comparisons > >= < <= == ~= (1 or 0), && and || (1 or 0), brackets and the
// calls random, sin, cos, tan, min, max. Precedence from tight to loose: calls and
// brackets, * / %, + -, comparisons, &&, ||; each binds from the left. Every
// intermediate result keeps 14 significant digits. Malformed input gives nothing.
std::optional<double> evaluateExpression(const std::string& expression, std::mt19937_64& random);

// Where evaluations draw random numbers and report malformed input.
struct ExpressionContext {
  std::mt19937_64& random;
  Log& log;
};

// Reduces an expression text (whitespace removed first) to the text of its number.
// With variables, every run of letters becomes its value (0 when unknown), so
// expressions with variables use no calls. "true"/"false" read as 1/0. Malformed
// input gives "0" and one log line.
std::string evalString(const ExpressionContext& context, const std::string& expression,
                       const Value* variables = nullptr);
// The same on a text without whitespace and without variables.
std::string evalMath(const ExpressionContext& context, const std::string& text);

// The rounded value (halves upward) of a whole "!{...}" value; nothing when the value
// is not a text or holds no "!{". Malformed expressions give 0 and one log line.
std::optional<long long> evaluateCode(const ExpressionContext& context, const Value& value);

}  // namespace vantrel
