#include <gtest/gtest.h>

#include "engine/testing/harness.hpp"

namespace {

// Every pixel well inside a rounded rectangle is painted, at any size and
// corner radius (long thin triangles used to leave unpainted rows).
TEST(RoundedRect, FillHasNoHoles) {
  struct Case {
    double w, h, radius;
  };
  const Case cases[] = {{200, 40, 10}, {120, 60, 30}, {300, 20, 4}, {50, 50, 25}, {260, 90, 12.5}};
  for (const auto& c : cases) {
    engine::testing::Harness h;
    auto rect = h.display().newRoundedRect(nullptr, 160, 200, c.w, c.h, c.radius);
    rect->setFillColor(1, 1, 1);
    h.app().renderer().render(h.stage(), h.display().settings());
    const auto px = h.app().renderer().readPixels();
    ASSERT_TRUE(px);
    int holes = 0;
    // The rectangle less its corners, one pixel in from each edge.
    const int x0 = static_cast<int>(160 - c.w / 2 + c.radius) + 1, x1 = static_cast<int>(160 + c.w / 2 - c.radius) - 1;
    const int y0 = static_cast<int>(200 - c.h / 2) + 1, y1 = static_cast<int>(200 + c.h / 2) - 1;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) holes += (px->pixel(x, y) >> 24) < 250;
    }
    EXPECT_EQ(holes, 0) << c.w << "x" << c.h << " r" << c.radius;
  }
}

}  // namespace
