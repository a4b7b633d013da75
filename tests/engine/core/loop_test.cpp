/*
 * Drives the engine's loop from a virtual clock, so timing is exact and no test waits for real
 * time. The fixture's helper moves the clock one frame at a time and runs the loop after each
 * step; tests that need a single or a late frame do so by hand. Callbacks note what they saw in
 * local variables, which the test then compares. The fixture is built anew for each test, so no
 * timer or listener carries over.
 */
#include "engine/core/loop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::Loop;
using engine::VirtualClock;

struct LoopFixture : ::testing::Test {
  // Declared before the loop, which is built from it and is destroyed first.
  VirtualClock clock;
  Loop loop{clock};

  // Frames every 1000/60 ms, like the app.
  void advance(double ms) {
    const double end = clock.nowMs() + ms;
    // The 1e-9 keeps a frame that lands on the end itself: 100 ms holds six frames of 16.67 ms,
    // and the summed doubles may pass 100 by a hair.
    while (clock.nowMs() + Loop::kFrameMs <= end + 1e-9) {
      clock.set(clock.nowMs() + Loop::kFrameMs);
      loop.runFrame();
    }
    // The remainder passes without a frame, so the next call counts its first frame from here and
    // not from the last one run.
    clock.set(end);
  }
};

TEST_F(LoopFixture, TimersFireInDueOrderThenCreationOrder) {
  std::vector<std::string> fired;
  loop.performWithDelay(30, [&] { fired.push_back("c30"); });
  loop.performWithDelay(10, [&] { fired.push_back("a10"); });
  loop.performWithDelay(10, [&] { fired.push_back("b10"); });
  loop.performWithDelay(0, [&] { fired.push_back("z0"); });
  advance(100);  // all due inside the first frames; order is still by due time
  EXPECT_EQ(fired, (std::vector<std::string>{"z0", "a10", "b10", "c30"}));
}

TEST_F(LoopFixture, SameFrameDueTimersKeepDueOrder) {
  std::vector<int> fired;
  loop.performWithDelay(5, [&] { fired.push_back(5); });
  loop.performWithDelay(2, [&] { fired.push_back(2); });
  loop.performWithDelay(2, [&] { fired.push_back(22); });
  clock.set(50);  // one late frame sees all three due
  loop.runFrame();
  EXPECT_EQ(fired, (std::vector<int>{2, 22, 5}));
}

TEST_F(LoopFixture, TimerNeverFiresInTheFrameThatMadeIt) {
  int fired = 0;
  // Due at 16 ms, so the first frame, at 16.67 ms, runs it.
  loop.performWithDelay(16, [&] {
    // Made inside a frame with delay 0: waits for the next frame.
    loop.performWithDelay(0, [&] { ++fired; });
  });
  advance(Loop::kFrameMs);
  EXPECT_EQ(fired, 0);
  advance(Loop::kFrameMs);
  EXPECT_EQ(fired, 1);
}

TEST_F(LoopFixture, CancelStopsOneShotAndRepeating) {
  int once = 0, repeating = 0;
  const auto a = loop.performWithDelay(100, [&] { ++once; });
  // A count of 0 repeats until cancelled. In 350 ms it fires at about 100, 200 and 300.
  const auto b = loop.performWithDelay(
      100, [&] { ++repeating; }, 0);
  advance(350);
  EXPECT_EQ(repeating, 3);
  EXPECT_TRUE(loop.cancel(b));
  EXPECT_FALSE(loop.cancel(a));  // already fired and gone
  advance(500);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeating, 3);
}

TEST_F(LoopFixture, TimerCancelledByAnEarlierCallbackInTheSameFrameDoesNotFire) {
  int second = 0;
  engine::TimerId victim = 0;
  // Captures the id by reference, since the victim is made only afterwards. Both are due at 10 ms,
  // and creation order runs this one first.
  loop.performWithDelay(10, [&] { loop.cancel(victim); });
  victim = loop.performWithDelay(10, [&] { ++second; });
  advance(100);
  EXPECT_EQ(second, 0);
}

TEST_F(LoopFixture, RepeatingTimerCountsAndStopsAfterIterations) {
  std::vector<int> counts;
  loop.performWithDelay(
      1000, [&](const engine::TimerEvent& e) { counts.push_back(e.count); }, 3);
  advance(10000);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
}

TEST_F(LoopFixture, RepeatingTimerKeepsItsScheduleWithoutDrift) {
  std::vector<double> times;
  loop.performWithDelay(
      1000, [&] { times.push_back(loop.now()); }, 0);
  // Frame 300 falls at 5000 ms, and the 10 ms left over are too short for another.
  advance(5010);
  ASSERT_EQ(times.size(), 5u);
  for (std::size_t i = 0; i < times.size(); ++i) {
    // A timer is noticed only on a frame, so one frame of lateness is allowed, but it must not add
    // up over the repeats.
    EXPECT_NEAR(times[i], 1000.0 * (i + 1), Loop::kFrameMs) << i;
  }
}

TEST_F(LoopFixture, ExceptionInTimerReachesUnhandledErrorAndLoopGoesOn) {
  std::vector<engine::ErrorEvent> errors;
  loop.unhandledError.add([&](const engine::ErrorEvent& e) {
    errors.push_back(e);
    return true;
  });
  int after = 0;
  loop.performWithDelay(10, [] { throw std::runtime_error("boom"); });
  loop.performWithDelay(20, [&] { ++after; });
  int frames = 0;
  loop.addFrameListener([&](const engine::FrameEvent&) { ++frames; });
  advance(100);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "boom");
  EXPECT_EQ(errors[0].where, "timer");
  EXPECT_EQ(after, 1);
  // 100 ms give six frames; the throw on the first must not end the rest.
  EXPECT_GT(frames, 4);
}

TEST_F(LoopFixture, FrameListenersGetTheTimeAndCanBeRemoved) {
  std::vector<double> times;
  const auto id = loop.addFrameListener([&](const engine::FrameEvent& e) { times.push_back(e.time); });
  advance(Loop::kFrameMs * 3);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[2], Loop::kFrameMs * 3, 1e-6);
  EXPECT_TRUE(loop.removeFrameListener(id));
  advance(100);
  EXPECT_EQ(times.size(), 3u);
}

TEST_F(LoopFixture, PostedWorkRunsOnTheNextTurnNotInside) {
  bool ran = false;
  loop.post([&] { ran = true; });
  EXPECT_FALSE(ran);
  loop.runFrame();
  EXPECT_TRUE(ran);
}

TEST_F(LoopFixture, KeyListenerConsumesAndStopsLaterOnes) {
  std::vector<std::string> seen;
  loop.keyEvents.add([&](const engine::KeyEvent& e) {
    seen.push_back("first:" + e.keyName + ":" + e.phase);
    return true;
  });
  loop.keyEvents.add([&](const engine::KeyEvent&) {
    seen.push_back("second");
    return false;
  });
  EXPECT_TRUE(loop.emitKey("back", "down"));
  EXPECT_EQ(seen, (std::vector<std::string>{"first:back:down"}));
}

TEST_F(LoopFixture, ThrowingSystemListenerDoesNotStopTheNext) {
  int errors = 0, second = 0;
  loop.unhandledError.add([&](const engine::ErrorEvent&) { return ++errors, true; });
  loop.systemEvents.add([](const engine::SystemEvent&) -> bool { throw std::logic_error("x"); });
  // The comma adds 1 only for the expected type, then returns false.
  loop.systemEvents.add([&](const engine::SystemEvent& e) { return second += e.type == "applicationResume", false; });
  loop.emitSystem("applicationResume");
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(second, 1);
}

}  // namespace
