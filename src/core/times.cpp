/*
 * Finds a UTC timestamp inside free text and turns it into epoch seconds. isoToTime tries matchAt
 * from each digit, and toField converts the groups it captured.
 */
#include "core/times.hpp"

#include <optional>
#include <string>
#include <vector>

#include "engine/core/wall_clock.hpp"

namespace vantrel {

namespace {

// Two days in seconds; serverTimeAge therefore reports exactly 172800 for unreadable text.
constexpr std::int64_t kUnreadableAge = 172800;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digit groups of a match of d+-d+-d+Td+:d+:d+.d+Z starting at `at`.
std::optional<std::vector<std::string>> matchAt(std::string_view text, std::size_t at) {
  // Each separator closes one digit group, so a match yields seven; the seventh, the fraction, is
  // never converted.
  static constexpr char kAfter[] = {'-', '-', 'T', ':', ':', '.', 'Z'};
  std::vector<std::string> groups;
  std::size_t i = at;
  for (char separator : kAfter) {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == start || i >= text.size() || text[i] != separator) return std::nullopt;
    groups.emplace_back(text.substr(start, i - start));
    ++i;
  }
  return groups;
}

std::optional<int> toField(const std::string& digits) {
  // Nine digits reach at most 999999999, which fits an int, so std::stoi cannot overflow.
  if (digits.size() > 9) return std::nullopt;  // no year or second that large is a time
  return std::stoi(digits);
}

}  // namespace

std::int64_t isoToTime(std::string_view text, std::int64_t now) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!isDigit(text[at])) continue;
    const auto groups = matchAt(text, at);
    if (!groups) continue;
    engine::DateFields f;
    const auto year = toField((*groups)[0]), month = toField((*groups)[1]), day = toField((*groups)[2]);
    const auto hour = toField((*groups)[3]), min = toField((*groups)[4]), sec = toField((*groups)[5]);
    // Stops instead of scanning on, since a later start would match the same timestamp with the
    // front of its year cut off.
    if (!year || !month || !day || !hour || !min || !sec) break;
    f.year = *year;
    f.month = *month;
    f.day = *day;
    f.hour = *hour;
    f.min = *min;
    f.sec = *sec;
    return engine::WallClock::fromUtc(f);
  }
  return now - kUnreadableAge;
}

std::int64_t serverTimeAge(std::string_view isoText, std::int64_t now) { return now - isoToTime(isoText, now); }

}  // namespace vantrel
