#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testing/harness.hpp"

namespace engine {

// A headless app on the virtual clock for widget tests.
class WidgetTest : public ::testing::Test {
 protected:
  App& app() { return harness.app(); }
  double now() { return harness.loop().now(); }
  // A drag in steps of one frame each, as a finger moves.
  void drag(double x0, double y0, double x1, double y1, int steps = 8) { harness.drag(x0, y0, x1, y1, steps); }

  testing::Harness harness;
};

}  // namespace engine
