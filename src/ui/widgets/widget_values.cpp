/*
 * Reads numbers and text leniently from layout values, so callers choose their own fallback for a
 * missing or unusable key.
 */
#include "ui/widgets/widget_values.hpp"

#include <cmath>
#include <cstdlib>

namespace vantrel::widgetValues {

std::optional<double> number(const Value& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  // The whole text must be used up and finite: "12.5" gives 12.5, while "12px" stops at the p and
  // "inf" is not finite, so both give nothing.
  if (end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<double> number(const Value& record, std::string_view key) { return number(field(record, key)); }

std::string text(const Value& record, std::string_view key) {
  const Value& v = field(record, key);
  return v.is_string() ? v.get<std::string>() : (v.is_null() ? std::string() : valueToText(v));
}

}  // namespace vantrel::widgetValues
