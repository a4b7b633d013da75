#include <gtest/gtest.h>

#include "engine/display/shapes.hpp"
#include "engine/testing/harness.hpp"

namespace engine {
namespace {

// The app advances transitions once a frame on its own clock.
TEST(HarnessTransitions, RunAsTheAppAdvances) {
  testing::HarnessOptions options;
  options.software = false;
  testing::Harness harness(options);
  auto rect = Rect::create(10, 10);
  harness.stage().insert(rect);
  int completed = 0;
  TransitionParams params;
  params.time = 500;
  params.properties = {{"x", 100}};
  params.onComplete = [&] { ++completed; };
  harness.app().transitions().to(rect, params);

  harness.advance(250);
  // Within a frame's travel of the halfway value.
  EXPECT_NEAR(rect->x, 50, 100 * Loop::kFrameMs / 500 + 1e-9);
  EXPECT_EQ(completed, 0);
  harness.advance(300);
  EXPECT_EQ(rect->x, 100);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(harness.app().transitions().activeCount(), 0u);
}

}  // namespace
}  // namespace engine
