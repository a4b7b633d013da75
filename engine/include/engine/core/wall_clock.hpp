#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/clock.hpp"

namespace engine {

// Broken-down calendar time, fields as people write them (month 1-12, wday 1 = Sunday).
struct DateFields {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int min = 0;
  int sec = 0;
  int wday = 5;
  int yday = 1;
  bool isdst = false;
};

// Wall time in whole seconds since the epoch, with local and UTC conversion.
// Local time follows the system time zone unless a fixed offset was set (tests).
class WallClock {
 public:
  // base: epoch seconds at the clock's 0 ms. With no base the system's real time is used.
  explicit WallClock(const Clock& clock, std::optional<std::int64_t> baseEpochSeconds = std::nullopt);

  std::int64_t now() const;
  double nowPrecise() const;

  void setTimeZoneOffset(std::optional<int> secondsEastOfUtc) { zoneOffset_ = secondsEastOfUtc; }
  int offsetAt(std::int64_t epochSeconds) const;

  DateFields local(std::int64_t epochSeconds) const;
  DateFields utc(std::int64_t epochSeconds) const;
  // Fields read as local time (or UTC); out-of-range fields are normalised.
  std::int64_t fromLocal(const DateFields& fields) const;
  static std::int64_t fromUtc(const DateFields& fields);

 private:
  const Clock& clock_;
  std::optional<std::int64_t> base_;
  double realBaseMs_ = 0;
  std::optional<int> zoneOffset_;
};

}  // namespace engine
