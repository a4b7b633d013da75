#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/testing/harness.hpp"

namespace {

// Signed distance from a point to a rounded rectangle's edge (negative inside).
double roundedDistance(double px, double py, double cx, double cy, double w, double h, double r) {
  const double qx = std::abs(px - cx) - (w / 2 - r), qy = std::abs(py - cy) - (h / 2 - r);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - r;
}

// Every pixel inside a rounded rectangle is painted and every pixel outside
// is not, at any size, radius and position: no seams, no dropped rows.
TEST(RoundedRect, FillCoversExactlyTheShape) {
  struct Case {
    double cx, cy, w, h, radius;
  };
  const Case cases[] = {{160, 200, 200, 40, 10},
                        {160.3, 100.6, 268.8, 120, 12},
                        {150, 300, 300, 20, 4},
                        {100, 100, 50, 50, 25},
                        {170.5, 400.25, 260, 90, 12.5}};
  for (const auto& c : cases) {
    engine::testing::Harness h;
    auto rect = h.display().newRoundedRect(nullptr, c.cx, c.cy, c.w, c.h, c.radius);
    rect->setFillColor(1, 1, 1);
    h.app().renderer().render(h.stage(), h.display().settings());
    const auto px = h.app().renderer().readPixels();
    ASSERT_TRUE(px);
    int holes = 0, spills = 0;
    for (int y = 0; y < px->height(); ++y) {
      for (int x = 0; x < px->width(); ++x) {
        const double d = roundedDistance(x + 0.5, y + 0.5, c.cx, c.cy, c.w, c.h, c.radius);
        const unsigned red = px->pixel(x, y) >> 24;
        if (d < -1 && red < 250) ++holes;
        if (d > 1 && red > 5) ++spills;
      }
    }
    EXPECT_EQ(holes, 0) << c.w << "x" << c.h << " r" << c.radius;
    EXPECT_EQ(spills, 0) << c.w << "x" << c.h << " r" << c.radius;
  }
}

}  // namespace
