/*
 * Reads loose JSON records without throwing on absent keys and renders values as text.
 */
#include "core/value.hpp"

#include <cmath>
#include <cstdio>

namespace vantrel {

const Value& field(const Value& record, std::string_view key) {
  // Static, so the returned reference stays valid; a reference to a found entry lasts only as long
  // as its record.
  static const Value none;
  if (!record.is_object()) return none;
  const auto it = record.find(key);
  return it == record.end() ? none : *it;
}

std::string numberToText(double number) {
  if (std::isnan(number)) return "nan";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  if (number == 0) return "0";  // no "-0"
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.14g", number);
  return buffer;
}

std::string valueToText(const Value& v) {
  switch (v.type()) {
    case Value::value_t::string:
      return v.get_ref<const std::string&>();
    case Value::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
      // Integers pass through double too, so 1000000000000000 becomes "1e+15".
      return numberToText(v.get<double>());
    case Value::value_t::null:
      return "nil";
    default:
      // Invalid UTF-8 is replaced, where the default handler would throw.
      return v.dump(-1, ' ', false, Value::error_handler_t::replace);
  }
}

}  // namespace vantrel
