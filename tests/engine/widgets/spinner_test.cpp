/*
 * Runs spinners on the harness's virtual clock and reads their rotation or frame after exact spans
 * of time. The sheet decides the mode: one frame makes a spinner that turns by deltaAngle, several
 * make one that steps through frames. Time passed before start() changes nothing, and stop()
 * freezes the picture where it is.
 */
#include "engine/widgets/spinner.hpp"

#include "engine/display/bitmap.hpp"
#include "widget_fixture.hpp"

namespace engine {
namespace {

class SpinnerTest : public WidgetTest {
 protected:
  std::shared_ptr<ImageSheet> sheet(int frames) {
    std::vector<PixelRect> rects;
    for (int i = 0; i < frames; ++i) rects.push_back({i * 10, 0, 10, 10});
    return std::make_shared<ImageSheet>(Bitmap::blank(10 * frames, 10), rects, 1.0);
  }
};

TEST_F(SpinnerTest, OneFrameTurnsByItsAngleOnTheLoopsClock) {
  SpinnerOptions o;
  o.sheet = sheet(1);
  o.deltaAngle = 30;
  o.incrementEvery = 100;
  auto spinner = Spinner::create(app(), nullptr, o);
  ASSERT_TRUE(spinner->isRotating());
  harness.advance(500);
  EXPECT_DOUBLE_EQ(spinner->picture()->rotation, 0);  // not started
  spinner->start();
  harness.advance(1010);
  // 1010 ms hold ten steps of 100 ms, so 10 * 30 = 300 degrees; the odd 10 ms keep the reading off
  // the edge of a step.
  EXPECT_DOUBLE_EQ(spinner->picture()->rotation, 300);
  harness.advance(100);
  EXPECT_DOUBLE_EQ(spinner->picture()->rotation, 330);
  spinner->stop();
  harness.advance(1000);
  EXPECT_DOUBLE_EQ(spinner->picture()->rotation, 330);
  EXPECT_FALSE(spinner->isSpinning());
}

TEST_F(SpinnerTest, SeveralFramesStepThroughTheSheet) {
  SpinnerOptions o;
  o.sheet = sheet(6);
  o.startFrame = 2;
  o.count = 3;
  o.incrementEvery = 50;
  o.path = "ignored-when-a-sheet-is-given.png";
  auto spinner = Spinner::create(app(), nullptr, o);
  EXPECT_FALSE(spinner->isRotating());
  EXPECT_EQ(spinner->numChildren(), 3u);
  spinner->start();
  std::vector<std::size_t> seen;
  for (int i = 0; i < 4; ++i) {
    harness.advance(50);
    seen.push_back(spinner->currentFrame());
    int visible = 0;
    for (const auto& child : spinner->children()) visible += child->isVisible;
    EXPECT_EQ(visible, 1);
  }
  // currentFrame() counts from 0 within the three frames used, not within the sheet, and wraps
  // after 2.
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 0, 1}));
}

TEST_F(SpinnerTest, MissingPictureGivesAnEmptySpinnerAndARemovedOneStopsItsTimer) {
  SpinnerOptions o;
  o.path = "no/such/picture.png";
  auto empty = Spinner::create(app(), nullptr, o);
  empty->start();
  EXPECT_FALSE(empty->isSpinning());
  EXPECT_EQ(empty->picture(), nullptr);

  SpinnerOptions turning;
  turning.sheet = sheet(1);
  std::weak_ptr<Spinner> gone;
  {
    auto spinner = Spinner::create(app(), nullptr, turning);
    spinner->start();
    // The weak pointer does not keep the spinner alive, so it can show below that nothing else
    // does once this scope ends.
    gone = spinner;
    spinner->removeSelf();
  }
  harness.advance(200);  // its timer finds it gone and cancels itself
  EXPECT_TRUE(gone.expired());
}

}  // namespace
}  // namespace engine
