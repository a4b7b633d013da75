/*
 * Evaluates a layout value written as "!{...}" by checking its wrapper, removing whitespace,
 * turning true and false into 1 and 0, and rounding what the evaluator returns.
 */
#include "ui/layout/layout_expressions.hpp"

#include <cctype>
#include <cmath>

#include "core/expressions.hpp"
#include "core/log.hpp"

namespace vantrel {

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the searched word
  // cannot loop forever.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::optional<Value> layoutExpression(const Value& value, const std::string& where, const ExpressionContext& with) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.find("!{") == std::string::npos) return std::nullopt;
  std::optional<double> result;
  // Text around the braces, as in "x !{1+2}", fails this test, leaves result empty and ends in the
  // warning.
  if (text.size() >= 3 && text.compare(0, 2, "!{") == 0 && text.back() == '}') {
    std::string inner;
    for (char c : text.substr(2, text.size() - 3)) {
      if (!std::isspace(static_cast<unsigned char>(c))) inner += c;
    }
    replaceAll(inner, "true", "1");
    replaceAll(inner, "false", "0");
    result = evaluateExpression(inner, with.random);
  }
  // The size limit keeps the cast to long long within range.
  if (!result || !std::isfinite(*result) || std::fabs(*result) > 9e15) {
    with.log.write("LAYOUT",
                   (where.empty() ? std::string() : where + ": ") + "malformed expression \"" + text + "\"; 0 is used",
                   3);
    return Value(0);
  }
  // 2.5 gives 3 and -2.5 gives -2.
  return Value(static_cast<long long>(std::floor(*result + 0.5)));
}

}  // namespace vantrel
