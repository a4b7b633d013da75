#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

// Epoch seconds of the first "Y-M-DTh:m:s.fZ" in the text, read as UTC (the fraction
// is required and ignored); now - 172800 when the text holds none.
std::int64_t isoToTime(std::string_view text, std::int64_t now);

// Seconds from a server time (isoToTime) to now; the same in every time zone and season.
std::int64_t serverTimeAge(std::string_view isoText, std::int64_t now);

}  // namespace vantrel
