/*
 * Tests transitions on a clock that moves only when a test sets it. The fixture's at() sets the
 * time and runs one loop frame, whose stage calls transitions.update, so values and callbacks can
 * be checked frame by frame. Transitions made by params() count their completions in the shared
 * completed member. Most expectations are straight-line fractions, because params() sets no
 * easing.
 */
#include "engine/anim/transitions.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"

namespace engine {
namespace {

// A loop on a virtual clock that updates transitions each frame, as the app does.
class TransitionsTest : public ::testing::Test {
 protected:
  TransitionsTest() {
    stage->insert(rect);
    // Without this stage a frame would run but no transition would move.
    loop.setFrameStages([this](double now) { transitions.update(now); }, nullptr);
  }
  // One frame at loop time ms.
  void at(double ms) {
    // The clock goes first, since the frame reads its time from it.
    clock.set(ms);
    loop.runFrame();
  }
  TransitionParams params(double time, std::map<std::string, double> properties) {
    TransitionParams p;
    p.time = time;
    p.properties = std::move(properties);
    p.onComplete = [this] { ++completed; };
    return p;
  }

  // Order matters: the loop is built from the clock and the transitions from the loop, and they
  // are destroyed in reverse.
  VirtualClock clock;
  Loop loop{clock};
  Transitions transitions{loop};
  std::shared_ptr<Group> stage = Group::createStage();
  std::shared_ptr<Rect> rect = Rect::create(100, 50);
  int completed = 0;
};

struct Instant {
  double ms;
  double x;
};

struct EasedCase {
  const char* easing;
  std::vector<Instant> instants;
};

TEST_F(TransitionsTest, ValuesAtChosenInstantsFollowTheEasing) {
  const EasedCase cases[] = {
      {"linear", {{0, 0}, {250, 25}, {500, 50}, {999, 99.9}, {1000, 100}, {1200, 100}}},
      {"outQuad", {{0, 0}, {250, 43.75}, {500, 75}, {1000, 100}}},
      {"inOutSine", {{0, 0}, {500, 50}, {1000, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.easing);
    rect->x = 0;
    completed = 0;
    // The cases share one clock that never goes back, so each begins 100 ms after the last one's
    // final instant.
    const double t0 = clock.nowMs() + 100;
    at(t0 - 100);
    auto p = params(1000, {{"x", 100}});
    p.easing = findEasing(c.easing);
    // Moves time on without a frame. The start must not be counted from the frame 100 ms earlier,
    // or linear would already show 10 at the first instant.
    clock.set(t0);
    transitions.to(rect, p);
    for (const auto& [ms, x] : c.instants) {
      at(t0 + ms);
      EXPECT_NEAR(rect->x, x, 1e-9) << "at " << ms;
    }
    // Still 1 after linear's extra frame at 1200, past the end: completion is reported once.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(transitions.activeCount(), 0u);
  }
}

TEST_F(TransitionsTest, AnimatesSizeMaskAndOtherNumericPropertiesTogether) {
  rect->setMask(std::make_shared<Mask>(Bitmap::blank(8, 8)));
  transitions.to(rect, params(400, {{"width", 300}, {"height", 150}, {"maskScaleX", 3}, {"maskX", -20}, {"alpha", 0}}));
  // Half the time, so each value is halfway from its start: width 100 to 300 gives 200, and
  // maskScaleX 1 to 3 gives 2.
  at(200);
  EXPECT_DOUBLE_EQ(rect->width(), 200);
  EXPECT_DOUBLE_EQ(rect->height(), 100);
  EXPECT_DOUBLE_EQ(rect->maskScaleX, 2);
  EXPECT_DOUBLE_EQ(rect->maskX, -10);
  EXPECT_DOUBLE_EQ(rect->alpha, 0.5);
  at(400);
  EXPECT_DOUBLE_EQ(rect->width(), 300);
  EXPECT_DOUBLE_EQ(rect->alpha, 0);
  EXPECT_EQ(completed, 1);
}

TEST_F(TransitionsTest, UnknownPropertiesAreLeftOutAndTheRestStillMoves) {
  transitions.to(rect, params(100, {{"noSuchThing", 5}, {"y", 10}}));
  at(50);
  EXPECT_DOUBLE_EQ(rect->y, 5);
  at(100);
  // The unknown name neither stops the transition nor keeps it from completing.
  EXPECT_EQ(completed, 1);
}

TEST_F(TransitionsTest, DelayWaitsAndStartValuesAreReadWhenTheTransitionStarts) {
  auto p = params(1000, {{"x", 100}});
  p.delay = 500;
  transitions.to(rect, p);
  at(200);
  EXPECT_EQ(rect->x, 0);
  rect->x = 40;  // moved by someone else during the delay
  at(499);
  EXPECT_EQ(rect->x, 40);
  // The delay ends here and x is read as 40, so time 1000 gives 40 + 60 / 2 = 70. A start value
  // read at the call would give 50.
  at(500);
  EXPECT_DOUBLE_EQ(rect->x, 40);
  at(1000);
  EXPECT_DOUBLE_EQ(rect->x, 70);
  at(1500);
  EXPECT_DOUBLE_EQ(rect->x, 100);
  EXPECT_EQ(completed, 1);
}

TEST_F(TransitionsTest, TimeZeroAppliesAtOnceAndCompletesOnALaterTurn) {
  transitions.to(rect, params(0, {{"x", 7}, {"rotation", 90}}));
  EXPECT_EQ(rect->x, 7);
  EXPECT_EQ(rect->rotation, 90);
  EXPECT_EQ(completed, 0);  // never from inside the call
  // A frame at the unchanged time is enough to deliver the completion; the next frame must not
  // repeat it.
  at(0);
  EXPECT_EQ(completed, 1);
  at(16);
  EXPECT_EQ(completed, 1);
}

TEST_F(TransitionsTest, TimeZeroCancelledOrRemovedBeforeItsTurnNeverCompletes) {
  const TransitionId id = transitions.to(rect, params(0, {{"x", 7}}));
  // The value 7 is already written, but the completion is still pending, so there is something to
  // cancel. Cancelling does not put x back.
  EXPECT_TRUE(transitions.cancel(id));
  auto other = Rect::create(1, 1);
  stage->insert(other);
  transitions.to(other, params(0, {{"x", 3}}));
  other->removeSelf();
  at(0);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(rect->x, 7);
}

TEST_F(TransitionsTest, CancelStopsWhereItIsWithoutCompleting) {
  const TransitionId id = transitions.to(rect, params(1000, {{"x", 100}}));
  at(300);
  EXPECT_TRUE(transitions.cancel(id));
  // The id is spent after the first cancel, so a second one reports false.
  EXPECT_FALSE(transitions.cancel(id));
  at(1000);
  EXPECT_DOUBLE_EQ(rect->x, 30);
  EXPECT_EQ(completed, 0);
}

TEST_F(TransitionsTest, CancelByTargetAndCancelAll) {
  auto other = Rect::create(10, 10);
  stage->insert(other);
  transitions.to(rect, params(1000, {{"x", 100}}));
  transitions.to(rect, params(1000, {{"y", 100}}));
  transitions.to(other, params(1000, {{"x", 100}}));
  at(500);
  // Cancelling by target drops both of the rect's transitions, x and y, at their halfway values;
  // the other object's runs on and gives the one completion.
  transitions.cancel(rect.get());
  EXPECT_EQ(transitions.activeCount(), 1u);
  at(1000);
  EXPECT_DOUBLE_EQ(rect->x, 50);
  EXPECT_DOUBLE_EQ(rect->y, 50);
  EXPECT_DOUBLE_EQ(other->x, 100);
  EXPECT_EQ(completed, 1);

  transitions.to(rect, params(1000, {{"x", 0}}));
  // A time of zero leaves just a completion waiting, and cancelAll must drop that as well.
  transitions.to(other, params(0, {{"x", 0}}));
  transitions.cancelAll();
  EXPECT_EQ(transitions.activeCount(), 0u);
  at(3000);
  EXPECT_EQ(completed, 1);
  EXPECT_DOUBLE_EQ(rect->x, 50);
}

TEST_F(TransitionsTest, RemovedTargetDropsItsTransitionSilently) {
  transitions.to(rect, params(1000, {{"x", 100}}));
  at(400);
  rect->removeSelf();
  // The next frame notices the removal: x stays at 40 from the frame before, and no completion
  // follows.
  at(500);
  EXPECT_EQ(transitions.activeCount(), 0u);
  EXPECT_DOUBLE_EQ(rect->x, 40);
  at(2000);
  EXPECT_EQ(completed, 0);

  // Freed altogether, too.
  auto shortLived = Rect::create(1, 1);
  stage->insert(shortLived);
  transitions.to(shortLived, params(100, {{"x", 1}}));
  shortLived->removeSelf();
  // Gives up the test's own reference, so the next frame has to cope with a target that no longer
  // exists.
  shortLived.reset();
  at(2100);
  EXPECT_EQ(transitions.activeCount(), 0u);
  // An id of 0 means that nothing was started.
  EXPECT_EQ(transitions.to(rect, params(100, {{"x", 1}})), 0u);  // already removed
}

TEST_F(TransitionsTest, OnCompleteRunsThroughTheGuardAndMayChain) {
  std::vector<std::string> errors;
  loop.unhandledError.add([&](const ErrorEvent& e) {
    errors.push_back(e.message);
    return false;
  });
  auto throwing = params(100, {{"x", 10}});
  // Replaces the counting callback from params(), so this transition adds nothing to completed.
  throwing.onComplete = [] { throw std::runtime_error("boom"); };
  transitions.to(rect, throwing);
  // Ends in the same frame; must still complete after the exception.
  auto chaining = params(100, {{"y", 10}});
  chaining.onComplete = [this] {
    ++completed;
    // Starts a transition from inside a completion. It begins at time 100 with y at 10, hence 5 at
    // 150 and 0 at 200, where its own callback raises completed to 2.
    transitions.to(rect, params(100, {{"y", 0}}));
  };
  transitions.to(rect, chaining);
  at(100);
  EXPECT_EQ(errors, std::vector<std::string>{"boom"});
  EXPECT_EQ(completed, 1);
  EXPECT_DOUBLE_EQ(rect->y, 10);
  at(150);
  EXPECT_DOUBLE_EQ(rect->y, 5);
  at(200);
  EXPECT_DOUBLE_EQ(rect->y, 0);
  EXPECT_EQ(completed, 2);
}

TEST_F(TransitionsTest, FromJumpsToTheGivenValuesAndReturns) {
  rect->x = 100;
  rect->alpha = 0.8;
  // The values on the object become the end and the given ones are written at once, before a frame
  // runs. Alpha therefore climbs from 0 back to 0.8 and passes 0.4 at half time.
  transitions.from(rect, params(1000, {{"x", 0}, {"alpha", 0}}));
  EXPECT_EQ(rect->x, 0);
  EXPECT_EQ(rect->alpha, 0);
  at(500);
  EXPECT_DOUBLE_EQ(rect->x, 50);
  EXPECT_DOUBLE_EQ(rect->alpha, 0.4);
  at(1000);
  EXPECT_DOUBLE_EQ(rect->x, 100);
  EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace engine
