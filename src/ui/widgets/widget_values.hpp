#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"

namespace vantrel::widgetValues {

// A number from a frame key; numeric text counts, anything else is nothing.
std::optional<double> number(const Value& record, std::string_view key);
std::optional<double> number(const Value& v);
std::string text(const Value& record, std::string_view key);

}  // namespace vantrel::widgetValues
