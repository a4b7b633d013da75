#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/value.hpp"

namespace backend {

// "2026-01-02T03:04:05.678Z" for a time in milliseconds since the epoch.
std::string formatIsoTime(std::int64_t ms);

// Reads an ISO 8601 UTC time ("...Z" or "+00:00", seconds fraction optional).
std::optional<std::int64_t> parseIsoTime(std::string_view text);

// The Parse date record {"__type":"Date","iso":...}.
Value dateValue(std::int64_t ms);

}  // namespace backend
