/*
 * Checks how remaining time is split into text and how a countdown delivers it to listeners. A
 * listener gets one tick at registration and then about one per second while the tests advance the
 * loop. The time left is worked out from the wall clock on each tick instead of being counted
 * down, so late frames cannot add up. Destroying the countdown ends the chain of ticks, and
 * registering a listener again restarts it.
 */
#include "ui/widgets/countdown.hpp"

#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

class CountdownTest : public UiFixture {
 protected:
  void SetUp() override { start("iphone5"); }
  std::int64_t now() const { return services_.wallClock->now(); }
};

// The time left is total - (now - start): 300 - 61 = 239, which is 3 minutes 59. Hours are neither
// padded nor wrapped at 24, so 108000 gives "30". At zero or below, minutes and seconds are
// absent, while the negative delta is kept.
TEST_F(CountdownTest, AppleWatchSplitsTheTimeLeft) {
  struct Case {
    std::int64_t total, ago;
    std::int64_t delta;
    const char *h, *m, *s;  // null: absent
  } cases[] = {{300, 0, 300, "0", "05", "00"},       {300, 61, 239, "0", "03", "59"},
               {3725, 0, 3725, "1", "02", "05"},     {300, 300, 0, "0", nullptr, nullptr},
               {10, 50, -40, "0", nullptr, nullptr}, {36000 * 3, 0, 108000, "30", "00", "00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    const TimeLeft t = appleWatch(c.total, now() - c.ago, now());
    EXPECT_EQ(t.deltaTime, c.delta);
    EXPECT_EQ(t.hours, c.h);
    // A null pointer must not reach the std::string constructor, so an absent part is compared as
    // an empty optional.
    EXPECT_EQ(t.minutes, c.m ? std::optional<std::string>(c.m) : std::nullopt);
    EXPECT_EQ(t.seconds, c.s ? std::optional<std::string>(c.s) : std::nullopt);
  }
  // Hiding masks only the texts; the delta stays exact for callers that compute with it.
  const TimeLeft hidden = appleWatch(300, now() - 61, now(), true);
  EXPECT_EQ(hidden.deltaTime, 239);
  EXPECT_EQ(hidden.hours, "xx");
  EXPECT_EQ(hidden.minutes, "xx");
  EXPECT_EQ(hidden.seconds, "xx");
}

TEST_F(CountdownTest, TicksOncePerSecondOnTheVirtualClockUntilDestroyed) {
  Countdown countdown(*services_.loop, *services_.wallClock, 300, now());
  std::vector<double> at;  // loop time of each tick
  std::vector<std::int64_t> left;
  countdown.onTick([&](const TimeLeft& t, bool) {
    at.push_back(services_.loop->now());
    left.push_back(t.deltaTime);
  });
  ASSERT_EQ(at.size(), 1u);  // at once
  harness().advance(990);
  EXPECT_EQ(at.size(), 1u);
  harness().advance(5000);
  ASSERT_GE(at.size(), 5u);
  for (std::size_t i = 1; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], 1000);
    EXPECT_LE(at[i] - at[i - 1], 1000 + 1000.0 / 60 + 1);  // one frame late at most
  }
  EXPECT_EQ(left.front(), 300);
  // Five gaps of 1010 ms make 5050 ms, which truncates to 5 whole seconds and leaves 295.
  EXPECT_EQ(left.back(), 300 - static_cast<std::int64_t>((at.back() - at.front()) / 1000));  // from the wall clock
  const std::size_t before = at.size();
  countdown.update();  // not a second chain: the rhythm restarts from now
  harness().advance(2500);
  // The update itself ticks once, then 2500 ms holds two more. Had the earlier timer survived, its
  // ticks would push the count higher.
  EXPECT_EQ(at.size(), before + 1 + 2);
  countdown.destroy();
  EXPECT_FALSE(countdown.tickPending());
  const std::size_t done = at.size();
  harness().advance(3000);
  EXPECT_EQ(at.size(), done);
  int again = 0;
  countdown.onTick([&](const TimeLeft&, bool) { ++again; });
  harness().advance(1100);
  EXPECT_EQ(again, 2);
}

TEST_F(CountdownTest, StopModeReachesListenersAtTheNextTick) {
  Countdown countdown(*services_.loop, *services_.wallClock, 300, now());
  std::vector<std::pair<bool, std::int64_t>> seen;
  countdown.onTick([&](const TimeLeft& t, bool stop) { seen.emplace_back(stop, t.deltaTime); });
  // A start of -1 switches to stop mode. The listener hears of it only with the tick already
  // pending, and its delta is hugely negative because nearly the whole wall clock is subtracted.
  countdown.setTime(300, -1);
  EXPECT_TRUE(countdown.stahpMode());
  EXPECT_EQ(seen.size(), 1u);  // no tick of its own
  harness().advance(1100);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[1].first);
  EXPECT_LT(seen[1].second, -1000000);
  // A real start time leaves stop mode again.
  countdown.setTime(60, now());
  EXPECT_FALSE(countdown.stahpMode());
  countdown.stahp();
  EXPECT_TRUE(countdown.stahpMode());
}

TEST_F(CountdownTest, ListenerThatDestroysLeavesNoTickBehind) {
  Countdown countdown(*services_.loop, *services_.wallClock, 30, now());
  int calls = 0;
  countdown.onTick([&](const TimeLeft&, bool) {
    // The first call comes from inside onTick, the second from the timer. Destroying during that
    // second call must also prevent the follow-up tick from being scheduled.
    if (++calls == 2) countdown.destroy();
  });
  harness().advance(5000);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(countdown.tickPending());
}

}  // namespace
}  // namespace vantrel::testing
