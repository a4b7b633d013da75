/*
 * Checks wall time in whole seconds since 1970 and its split into date fields, in UTC and in local
 * time. Most tests use a virtual clock and a base given in seconds, so the results do not depend
 * on the day they run. Local time comes either from a fixed offset or from the system's zone.
 */
#include "engine/core/wall_clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using engine::DateFields;
using engine::VirtualClock;
using engine::WallClock;

TEST(WallClock, FollowsTheVirtualClockFromItsBase) {
  VirtualClock clock;
  WallClock wall(clock, 1767225600);  // 2026-01-01T00:00:00Z
  EXPECT_EQ(wall.now(), 1767225600);
  // The clock counts milliseconds: 2500 adds 2.5 s, which now() cuts to 2.
  clock.set(2500);
  EXPECT_EQ(wall.now(), 1767225602);
  EXPECT_DOUBLE_EQ(wall.nowPrecise(), 1767225602.5);
}

TEST(WallClock, FixedOffsetConvertsBothWays) {
  VirtualClock clock;
  WallClock wall(clock, 0);
  wall.setTimeZoneOffset(2 * 3600);
  const std::int64_t t = 1767225600;  // midnight UTC
  const DateFields local = wall.local(t);
  EXPECT_EQ(local.year, 2026);
  EXPECT_EQ(local.hour, 2);
  const DateFields utc = wall.utc(t);
  EXPECT_EQ(utc.hour, 0);
  EXPECT_EQ(utc.wday, 5);  // a Thursday, Sunday = 1
  EXPECT_EQ(wall.fromLocal(local), t);
  EXPECT_EQ(WallClock::fromUtc(utc), t);
}

TEST(WallClock, SystemZoneWithSummerTime) {
  const char* old = std::getenv("TZ");
  // Copied, because setenv may invalidate the pointer getenv gave.
  const std::string saved = old ? old : "";
  setenv("TZ", "Europe/Paris", 1);
  // The C library is told to read TZ again, here and after it is put back.
  tzset();
  VirtualClock clock;
  WallClock wall(clock, 0);
  const std::int64_t winter = WallClock::fromUtc({2026, 1, 15, 12, 0, 0});
  const std::int64_t summer = WallClock::fromUtc({2026, 7, 15, 12, 0, 0});
  EXPECT_EQ(wall.offsetAt(winter), 3600);
  EXPECT_EQ(wall.offsetAt(summer), 7200);
  EXPECT_EQ(wall.local(summer).hour, 14);
  EXPECT_TRUE(wall.local(summer).isdst);
  EXPECT_EQ(wall.fromLocal(wall.local(summer)), summer);
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(WallClock, OutOfRangeFieldsAreNormalised) {
  // 2026-01-31 + 1 day -> 2026-02-01
  EXPECT_EQ(WallClock::fromUtc({2026, 1, 32, 0, 0, 0}), WallClock::fromUtc({2026, 2, 1, 0, 0, 0}));
}

}  // namespace
