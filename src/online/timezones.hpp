#pragma once

#include <map>
#include <string>

namespace vantrel {

// Zone abbreviation (as "%Z" formats it; case counts) to its offset from UTC as the
// A/B service reads it: a sign and two hour digits, ":" and minutes when not zero.
// Where the world uses one abbreviation for several zones, one offset was chosen.
const std::map<std::string, std::string>& TIMEZONES();

// The same form for an offset in seconds (for a zone the table lacks).
std::string offsetText(int secondsEastOfUtc);

// The system's abbreviation of its current zone ("%Z").
std::string systemZoneName();

}  // namespace vantrel
