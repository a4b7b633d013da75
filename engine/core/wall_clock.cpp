/*
 * Converts between epoch seconds and calendar fields, and derives the current time by adding a
 * clock's reading to a base. The base is either a given epoch or the system time, which is sampled
 * only at construction. If a zone offset is set, it replaces the system's time zone in local
 * conversions.
 */
#include "engine/core/wall_clock.hpp"

#include <chrono>
#include <cmath>
#include <ctime>

namespace engine {

namespace {

DateFields fromTm(const std::tm& tm) {
  DateFields f;
  f.year = tm.tm_year + 1900;
  f.month = tm.tm_mon + 1;
  f.day = tm.tm_mday;
  f.hour = tm.tm_hour;
  f.min = tm.tm_min;
  f.sec = tm.tm_sec;
  // Weekday and day of year count from 1 here, so Sunday is 1 and 1 January has yday 1.
  f.wday = tm.tm_wday + 1;
  f.yday = tm.tm_yday + 1;
  f.isdst = tm.tm_isdst > 0;
  return f;
}

std::tm toTm(const DateFields& f) {
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.min;
  tm.tm_sec = f.sec;
  // Minus one lets mktime work out whether daylight saving applies; fromUtc overrides it with 0.
  tm.tm_isdst = -1;
  return tm;
}

}  // namespace

WallClock::WallClock(const Clock& clock, std::optional<std::int64_t> baseEpochSeconds)
    : clock_(clock), base_(baseEpochSeconds) {
  if (!base_) {
    const auto real = std::chrono::system_clock::now().time_since_epoch();
    // The clock's reading so far is subtracted because nowPrecise adds the full reading back.
    realBaseMs_ = std::chrono::duration<double, std::milli>(real).count() - clock_.nowMs();
  }
}

double WallClock::nowPrecise() const {
  if (base_) return static_cast<double>(*base_) + clock_.nowMs() / 1000.0;
  return (realBaseMs_ + clock_.nowMs()) / 1000.0;
}

// Floor keeps times before the epoch in the right second: -0.5 becomes -1, where a plain cast
// would give 0.
std::int64_t WallClock::now() const { return static_cast<std::int64_t>(std::floor(nowPrecise())); }

int WallClock::offsetAt(std::int64_t epochSeconds) const {
  if (zoneOffset_) return *zoneOffset_;
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return static_cast<int>(tm.tm_gmtoff);
}

DateFields WallClock::utc(std::int64_t epochSeconds) const {
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fromTm(tm);
}

DateFields WallClock::local(std::int64_t epochSeconds) const {
  if (!zoneOffset_) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return fromTm(tm);
  }
  return utc(epochSeconds + *zoneOffset_);
}

std::int64_t WallClock::fromUtc(const DateFields& fields) {
  std::tm tm = toTm(fields);
  tm.tm_isdst = 0;
  return static_cast<std::int64_t>(timegm(&tm));
}

std::int64_t WallClock::fromLocal(const DateFields& fields) const {
  // With an offset of 3600, fields reading 01:00 on 1 January 1970 give 3600 - 3600 = 0.
  if (zoneOffset_) return fromUtc(fields) - *zoneOffset_;
  std::tm tm = toTm(fields);
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace engine
