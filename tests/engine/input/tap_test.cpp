/*
 * Feeds touch sequences to a TouchInput on a virtual clock and checks which of them end in a tap
 * and who hears it. The listeners write to one shared log in the order they are called, and it is
 * read straight after the ended event, so a tap has to be delivered within that call. Duration
 * comes from the clock the test sets between events, not from real time.
 */
#include <string>
#include <vector>

#include "input_fixture.hpp"

namespace engine::test {
namespace {

using Log = std::vector<std::string>;

using Taps = OverlapScene;

struct Gesture {
  const char* what;
  std::vector<Point> path;  // began at the first point, moved through the middle, ended at the last
  double durationMs;
  bool cancelled;
  bool tap;
};

TEST_F(Taps, OnlyShortStillTouchesBecomeTaps) {
  // The limits lie between neighbouring rows: 500 passes and 501 fails; straying 8 units passes,
  // and straying 30 fails even if the touch returns to its start.
  const Gesture gestures[] = {
      {"press and release", {{50, 50}, {50, 50}}, 100, false, true},
      {"small wobble", {{50, 50}, {55, 53}, {58, 50}}, 200, false, true},
      {"at the time limit", {{50, 50}, {50, 50}}, 500, false, true},
      {"held too long", {{50, 50}, {50, 50}}, 501, false, false},
      {"dragged away", {{50, 50}, {90, 50}}, 100, false, false},
      {"dragged away and back", {{50, 50}, {80, 50}, {50, 50}}, 150, false, false},
      {"cancelled", {{50, 50}, {50, 50}}, 100, true, false},
  };
  recordTaps(*button, true);
  double now = 0;
  for (const auto& g : gestures) {
    SCOPED_TRACE(g.what);
    log.clear();
    at(now);
    input.touch("began", g.path.front().x, g.path.front().y);
    // Sends the middle points only, so a path of two points makes no move at all.
    for (std::size_t i = 1; i + 1 < g.path.size(); ++i) input.touch("moved", g.path[i].x, g.path[i].y);
    at(now + g.durationMs);
    input.touch(g.cancelled ? "cancelled" : "ended", g.path.back().x, g.path.back().y);
    EXPECT_EQ(log, g.tap ? Log{"button:tap"} : Log{});
    now += 10000;
  }
}

TEST_F(Taps, ATapFollowsTheEndedTouchAndIgnoresTouchConsumption) {
  recordTouches(*button, true);
  recordTaps(*button, true);
  input.touch("began", 50, 50);
  input.touch("ended", 50, 50);
  EXPECT_EQ(log, (Log{"button:began", "button:ended", "button:tap"}));
}

TEST_F(Taps, TapsPropagateLikeTouchesUntilConsumed) {
  recordTaps(*button);
  recordTaps(*panel);
  recordTaps(*beneath, true);
  recordTaps(*stage);
  input.touch("began", 50, 50);
  input.touch("ended", 50, 50);
  EXPECT_EQ(log, (Log{"button:tap", "panel:tap", "beneath:tap"}));
}

TEST_F(Taps, ATapIsHitTestedWhereTheTouchEnded) {
  recordTaps(*button);
  recordTaps(*beneath);
  // This point is inside both squares, which end at 100 and 110. Going 6 further on both axes is
  // about 8.5 units, still short enough for a tap.
  input.touch("began", 98, 98);
  input.touch("ended", 104, 104);  // off the button, still on what is beneath
  EXPECT_EQ(log, (Log{"beneath:tap"}));
}

TEST_F(Taps, AnObjectRemovedByATapListenerIsSkipped) {
  button->addTapListener([this](const TapEvent& e) {
    log.push_back("button:tap");
    EXPECT_EQ(e.target, button.get());
    EXPECT_EQ(e.x, 50);
    EXPECT_EQ(e.numTaps, 1);
    beneath->removeSelf();
    // With the fixture's reference gone too, the dispatch must not count on beneath still existing
    // when its turn comes.
    beneath.reset();
    return false;
  });
  recordTaps(*beneath);
  recordTaps(*stage);
  input.touch("began", 50, 50);
  input.touch("ended", 50, 50);
  EXPECT_EQ(log, (Log{"button:tap", "stage:tap"}));
}

}  // namespace
}  // namespace engine::test
