/*
 * Exercises a scroll view with simulated drags on the harness's clock: gliding, edge springs,
 * programmed scrolls, locks, clipping and anchors. The fixture builds a 300 by 400 view over tall
 * content and records the scroll events it sends. The content position is 0 at the top and goes
 * negative as the content moves up, down to the viewport height minus the content height. A test
 * moves the content, lets the clock run until the view rests, then compares the position and the
 * recorded events.
 */
#include "engine/widgets/scroll_view.hpp"

#include <gmock/gmock.h>

#include "engine/widgets/push_button.hpp"
#include "widget_fixture.hpp"

namespace engine {
namespace {

class ScrollViewTest : public WidgetTest {
 protected:
  // A 300 x 400 view at the top-left (10, 50) over 1000 units of content.
  std::shared_ptr<ScrollView> make(ScrollViewOptions o = {}) {
    o.x = 10;
    o.y = 50;
    o.anchorX = o.anchorY = 0;
    o.width = 300;
    o.height = 400;
    // A height of 0 means the test left it open, so 1000 is filled in. The position can then range
    // from 400 - 1000 = -600 up to 0, before padding.
    if (o.scrollHeight == 0) o.scrollHeight = 1000;
    o.listener = [this](const ScrollEvent& e) {
      events.push_back(e);
      return false;
    };
    return ScrollView::create(app(), nullptr, o);
  }
  // Runs until the view rests; false when it is still moving after 10 s.
  bool settle(const ScrollView& view) {
    // The limit of 600 frames keeps a view that never comes to rest from hanging the test.
    for (int i = 0; i < 600 && view.isMoving(); ++i) harness.advance(Loop::kFrameMs);
    return !view.isMoving();
  }
  // Events sent while the content moves by itself carry no touch phase, which sets them apart from
  // those sent during a drag.
  std::vector<ScrollEvent> momentum() const {
    std::vector<ScrollEvent> out;
    for (const auto& e : events) {
      if (e.phase.empty()) out.push_back(e);
    }
    return out;
  }

  std::vector<ScrollEvent> events;
};

TEST_F(ScrollViewTest, FlickGlidesOnThenStopsInsideTheLimits) {
  auto view = make();
  harness.touch("began", 150, 400);
  for (int i = 1; i <= 4; ++i) harness.touch("moved", 150, 400 - 37.5 * i);  // 150 units in four frames
  const double released = view->contentPosition().y;
  EXPECT_NEAR(released, -150, 1e-9);
  harness.touch("ended", 150, 250);
  // Lifting right after quick moves leaves the content with speed. The pause before lifting in the
  // pull test below removes that speed.
  ASSERT_TRUE(view->isMoving());
  harness.advance(200);
  EXPECT_LT(view->contentPosition().y, released);  // momentum carries on

  ASSERT_TRUE(settle(*view));
  const double rest = view->contentPosition().y;
  EXPECT_LT(rest, released - 100);
  EXPECT_GE(rest, -600 - 1e-9);  // 400 - 1000: the lowest rest position
  const auto glide = momentum();
  ASSERT_FALSE(glide.empty());
  for (const auto& e : glide) EXPECT_EQ(e.direction, "up");
  // At rest means at rest: the position must not creep after the view says it has stopped.
  harness.advance(500);
  EXPECT_DOUBLE_EQ(view->contentPosition().y, rest);
}

TEST_F(ScrollViewTest, PulledPastTheTopSpringsBackExactly) {
  ScrollViewOptions o;
  o.topPadding = 20;
  auto view = make(o);
  harness.touch("began", 150, 100);
  for (int i = 1; i <= 10; ++i) harness.touch("moved", 150, 100 + 10 * i);
  // Past the edge the content follows at half the finger's travel.
  EXPECT_NEAR(view->contentPosition().y, 20 + 50, 1e-9);
  harness.advance(300);  // the finger rests, then lifts: nothing to throw
  harness.touch("ended", 150, 200);
  EXPECT_TRUE(view->isMoving());
  harness.advance(200);
  const double midway = view->contentPosition().y;
  // Partway through the return the content must lie strictly between the pulled 70 and the resting
  // 20, so it neither jumps nor shoots past.
  EXPECT_LT(midway, 70);
  EXPECT_GT(midway, 20);
  ASSERT_TRUE(settle(*view));
  // Compared exactly, because a spring that merely comes near its target would leave the content
  // slightly off.
  EXPECT_DOUBLE_EQ(view->contentPosition().y, 20);
}

TEST_F(ScrollViewTest, FlickIntoTheEndReachesTheLimitAndBouncesBack) {
  ScrollViewOptions o;
  o.maxVelocity = 3;
  auto view = make(o);
  // Starts 50 units short of the limit at -600, so the 100-unit drag that follows is more than
  // enough to reach it.
  view->scrollToPosition(std::nullopt, -550, 0);
  harness.advance(20);
  // Discards whatever positioning the view has sent, so that the count below covers the drag and
  // what follows it.
  events.clear();
  drag(150, 400, 150, 300, 2);
  ASSERT_TRUE(settle(*view));
  EXPECT_DOUBLE_EQ(view->contentPosition().y, -600);
  int limits = 0;
  for (const auto& e : momentum()) {
    if (!e.limitReached) continue;
    ++limits;
    EXPECT_EQ(e.direction, "up");
  }
  // The limit is announced once when it is reached, not again on each frame of the bounce.
  EXPECT_EQ(limits, 1);
}

TEST_F(ScrollViewTest, WithoutBounceTheContentStopsAtTheEdge) {
  ScrollViewOptions o;
  o.isBounceEnabled = false;
  auto view = make(o);
  // Pulls 200 units down while already at the top. Without bounce there is not even the halved
  // movement past the edge.
  drag(150, 100, 150, 300, 4);
  EXPECT_DOUBLE_EQ(view->contentPosition().y, 0);
  drag(150, 400, 150, 100, 2);
  ASSERT_TRUE(settle(*view));
  // Checked without a tolerance, since the content has to stop at the edge and may not pass it by
  // a fraction.
  EXPECT_GE(view->contentPosition().y, -600);
}

TEST_F(ScrollViewTest, ScrollToPositionEasesAndCompletesOnALaterTurn) {
  auto view = make();
  int completed = 0;
  view->scrollToPosition(std::nullopt, -300, 400, easing::linear, [&] { ++completed; });
  harness.advance(200);
  // The scroll covers 300 units in 400 ms, or 0.75 per ms, so it should be at -150 halfway. The
  // tolerance of 10 units allows for about 13 ms of rounding to frames.
  EXPECT_NEAR(view->contentPosition().y, -150, 10);
  EXPECT_EQ(completed, 0);
  harness.advance(250);
  EXPECT_DOUBLE_EQ(view->contentPosition().y, -300);
  EXPECT_EQ(completed, 1);

  view->scrollToPosition(std::nullopt, -100, 0, easing::linear, [&] { ++completed; });
  // A scroll of zero duration moves the content at once but still reports completion on a later
  // turn, so a caller's code after the call runs before its callback.
  EXPECT_DOUBLE_EQ(view->contentPosition().y, -100);
  EXPECT_EQ(completed, 1);  // not from inside the call
  harness.advance(20);
  EXPECT_EQ(completed, 2);

  // A finger stops a scroll under way, and its completion never comes.
  view->scrollToPosition(std::nullopt, -500, 1000, easing::linear, [&] { ++completed; });
  harness.advance(100);
  harness.touch("began", 150, 200);
  harness.touch("ended", 150, 200);
  // Waits longer than the full 1000 ms of the stopped scroll, so a completion that was merely
  // delayed would show up.
  harness.advance(1500);
  EXPECT_EQ(completed, 2);
}

TEST_F(ScrollViewTest, PaddingsChangedAtRunTimeMoveTheRestPosition) {
  auto view = make();
  view->setTopPadding(60);
  // A new padding changes where the content may rest, not where it is now.
  EXPECT_DOUBLE_EQ(view->contentPosition().y, 0);  // no jump by itself
  view->scrollToPosition(std::nullopt, 60, 200);
  ASSERT_TRUE(settle(*view));
  // Pulls beyond the new edge and lets go, so that the spring has to return to 60 and not to the
  // old 0.
  drag(150, 100, 150, 200, 4);
  ASSERT_TRUE(settle(*view));
  EXPECT_DOUBLE_EQ(view->contentPosition().y, 60);
  view->setTopPadding(0);
  // With the padding gone, the position of 60 is out of range. Even a short 10-unit drag is enough
  // to make the view settle at its new limit.
  drag(150, 100, 150, 110, 1);
  ASSERT_TRUE(settle(*view));
  EXPECT_DOUBLE_EQ(view->contentPosition().y, 0);
}

TEST_F(ScrollViewTest, LockedAxisStaysButEventsStillGoOut) {
  ScrollViewOptions o;
  // Content wider than the 300-unit viewport gives the horizontal axis room to move, as the lock
  // covers only the vertical one.
  o.scrollWidth = 900;
  auto view = make(o);
  view->setIsLocked(true, "vertical");
  // A diagonal drag of 150 to the left and 200 up: x must follow by at least 150 while y stays
  // put.
  drag(250, 300, 100, 100, 4);
  EXPECT_DOUBLE_EQ(view->contentPosition().y, 0);
  EXPECT_LE(view->contentPosition().x, -150);
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) { return e.phase == "moved"; }));
  EXPECT_TRUE(view->isLocked("vertical"));
  EXPECT_FALSE(view->isLocked("horizontal"));
}

TEST_F(ScrollViewTest, ContentOutsideTheViewportIsNeitherDrawnNorHit) {
  auto view = make();
  int pressed = 0;
  PushButtonOptions b;
  b.x = 150;
  b.y = 600;  // content coordinates: below the 400-unit viewport
  b.width = 100;
  b.height = 40;
  b.onPress = [&](const TouchEvent&) { ++pressed; };
  PushButton::create(app(), &view->content(), b);
  // On screen the button is centred at (10 + 150, 50 + 600) = (160, 650), while the viewport ends
  // at y 450. The tap must not reach content that is clipped away.
  harness.tap(160, 650);  // where it would lie on screen
  EXPECT_EQ(pressed, 0);
  view->scrollToPosition(std::nullopt, -300, 0);
  harness.advance(20);
  // Scrolled by -300, the same button is now at y = 50 + 600 - 300 = 350, inside the viewport.
  harness.tap(160, 350);
  EXPECT_EQ(pressed, 1);
}

TEST_F(ScrollViewTest, AnAnchorSetAfterBuildingPlacesTheViewportAndItsContentByTheNextFrame) {
  struct Case {
    double anchorX, anchorY;
    double left, top;  // where the viewport's top-left lands for a view at (10, 50) of 300 x 400
  };
  // The top-left is the position minus the anchor's share of the size. For anchor (1, 1) that is
  // 10 - 300 = -290 and 50 - 400 = -350.
  for (const Case& c : {Case{0, 0, 10, 50}, Case{1, 1, -290, -350}, Case{0.5, 0, -140, 50}}) {
    SCOPED_TRACE(std::to_string(c.anchorX) + " " + std::to_string(c.anchorY));
    ScrollViewOptions o;
    o.x = 10;
    o.y = 50;
    o.width = 300;
    o.height = 400;
    auto view = ScrollView::create(app(), nullptr, o);  // built with the centre as its anchor
    view->anchorX = c.anchorX;                          // as a layout builder sets it afterwards
    view->anchorY = c.anchorY;
    // The row sits at the content's origin with a top-left anchor, so its bounds show directly
    // where the viewport's corner ended up.
    auto row = app().display().newRect(&view->content(), 0, 0, 100, 40);
    row->anchorX = row->anchorY = 0;
    // The anchors are plain fields set without a call, so the view gets one frame to bring its
    // viewport and content into line.
    harness.advance(Loop::kFrameMs);
    const Bounds b = row->contentBounds();
    EXPECT_NEAR(b.xMin, c.left, 1e-9);
    EXPECT_NEAR(b.yMin, c.top, 1e-9);
    // Taps land where the row is drawn.
    int taps = 0;
    row->addTapListener([&taps](const TapEvent&) {
      ++taps;
      return true;
    });
    harness.tap(c.left + 50, c.top + 20);
    harness.advance(Loop::kFrameMs);
    EXPECT_EQ(taps, 1);
    // Takes this view away before the next case, and with it the listener that refers to the local
    // counter.
    view->removeSelf();
  }
}

}  // namespace
}  // namespace engine
