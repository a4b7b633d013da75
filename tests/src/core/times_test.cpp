#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "core/times.hpp"
#include "core_fixture.hpp"

namespace vantrel {
namespace {

// Runs the test body under a named zone of the system (with summer time), and puts
// the process's zone back afterwards.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (previous_)
      ::setenv("TZ", previous_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

struct ZoneCase {
  const char* name;
  const char* tz;   // a system zone, or nullptr for a fixed offset
  int fixedOffset;  // seconds east of UTC when tz is nullptr
};

class TimesTest : public testing::CoreFixture, public ::testing::WithParamInterface<ZoneCase> {
 protected:
  void SetUp() override {
    if (GetParam().tz) {
      zone_.emplace(GetParam().tz);
    } else {
      wall_.setTimeZoneOffset(GetParam().fixedOffset);
    }
  }
  std::optional<ZoneGuard> zone_;
};

TEST_P(TimesTest, IsoTextsAreReadAsUtc) {
  // 2015-06-01 18:30:05 UTC (summer) and 2015-01-15 08:00:00 UTC (winter).
  EXPECT_EQ(isoToTime("2015-06-01T18:30:05.123Z", wall_.now()), 1433183405);
  EXPECT_EQ(isoToTime("2015-01-15T08:00:00.000Z", wall_.now()), 1421308800);
  EXPECT_EQ(isoToTime("updated: 2015-06-01T18:30:05.9Z!", wall_.now()), 1433183405);
  EXPECT_EQ(isoToTime("x1-2015-06-01T18:30:05.1Z", wall_.now()), 1433183405);  // the first place that reads
}

TEST_P(TimesTest, UnreadableTimesAreTwoDaysOld) {
  const std::int64_t twoDaysAgo = wall_.now() - 172800;
  EXPECT_EQ(isoToTime("2015-06-01T18:30:05Z", wall_.now()), twoDaysAgo);     // no fraction
  EXPECT_EQ(isoToTime("2015-07-08T13:48:10.203", wall_.now()), twoDaysAgo);  // no Z
  EXPECT_EQ(isoToTime("", wall_.now()), twoDaysAgo);
  EXPECT_EQ(isoToTime("2015-06-01 18:30:05.1Z", wall_.now()), twoDaysAgo);
}

TEST_P(TimesTest, AgeOfAServerTimeIsTheSameInEveryZoneAndSeason) {
  // The wall clock starts at kEpoch (June 2025, summer time in Paris).
  const auto iso = [](std::int64_t t) {
    char text[40];
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return std::string(text);
  };
  EXPECT_EQ(serverTimeAge(iso(kEpoch - (47 * 3600 + 1800)), wall_.now()), 47 * 3600 + 1800);
  EXPECT_EQ(serverTimeAge(iso(kEpoch - 47 * 3600), wall_.now()), 47 * 3600);
  // The expiry hours the match model derives: one more than the whole hours left.
  const auto hoursLeft = [&](std::int64_t age) { return (172800 - age) / 3600 + 1; };
  EXPECT_EQ(hoursLeft(serverTimeAge(iso(kEpoch - (47 * 3600 + 1800)), wall_.now())), 1);
  EXPECT_EQ(hoursLeft(serverTimeAge(iso(kEpoch - 47 * 3600), wall_.now())), 2);

  // Half a year later: winter time.
  advance(1);
  const std::int64_t winter = kEpoch + 183 * 86400;
  clock_.set((winter - kEpoch) * 1000.0);
  EXPECT_EQ(serverTimeAge(iso(winter - 3600), wall_.now()), 3600);
}

INSTANTIATE_TEST_SUITE_P(Zones, TimesTest,
                         ::testing::Values(ZoneCase{"Paris", "Europe/Paris", 0},
                                           ZoneCase{"FiveHoursWest", nullptr, -5 * 3600}),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vantrel
