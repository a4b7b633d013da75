/*
 * Runs the app in the test harness and injects touches at content positions. The listeners log
 * each event and return true, and the order of the log is what counts.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/display/shapes.hpp"
#include "engine/testing/harness.hpp"

namespace engine {
namespace {

// Touches injected through the app reach the display tree and make taps.
TEST(HarnessTouch, TapsAndDragsReachTheStage) {
  testing::HarnessOptions options;
  options.software = false;
  testing::Harness harness(options);
  auto button = Rect::create(60, 40);
  button->x = 100;
  button->y = 200;
  harness.stage().insert(button);
  std::vector<std::string> log;
  button->addTouchListener([&](const TouchEvent& e) {
    log.push_back(e.phase);
    return true;
  });
  button->addTapListener([&](const TapEvent&) {
    log.push_back("tap");
    return true;
  });

  // The tap event comes after the touch has ended.
  harness.tap(100, 200);
  EXPECT_EQ(log, (std::vector<std::string>{"began", "ended", "tap"}));
  log.clear();
  // The button covers 70 to 130 by 180 to 220, so the whole path stays on it. The last argument is
  // the number of moves.
  harness.drag(80, 190, 120, 210, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"began", "moved", "moved", "moved", "moved", "ended"}));
}

}  // namespace
}  // namespace engine
