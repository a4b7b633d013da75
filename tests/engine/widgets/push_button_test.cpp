/*
 * Drives push buttons with simulated touches and checks which events they report, when a release
 * counts and how they look meanwhile. The fixture's factory method builds a standard button whose
 * handlers record phases and count releases in the fixture, so a test can compare the whole
 * sequence afterwards. A button keeps receiving a touch that began on it even outside its box,
 * until the touch ends or is handed to something else. The pressed look and the release both
 * depend on whether the finger is inside.
 */
#include "engine/widgets/push_button.hpp"

#include <gmock/gmock.h>

#include "engine/display/bitmap.hpp"
#include "engine/display/shapes.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "widget_fixture.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class PushButtonTest : public WidgetTest {
 protected:
  // A 100 x 40 shape button centred on (160, 100).
  std::shared_ptr<PushButton> make(Group* parent = nullptr, std::function<bool(const TouchEvent&)> onEvent = {}) {
    PushButtonOptions o;
    o.name = "ok";
    o.x = 160;
    o.y = 100;
    o.width = 100;
    o.height = 40;
    o.label = "OK";
    o.cornerRadius = 8;
    o.fillDefault = {0, 0, 1, 1};
    o.fillOver = {1, 0, 0, 1};
    // The phase is recorded before the extra handler runs, so a "moved" that triggers a hand-over
    // is listed ahead of the "cancelled" it causes.
    o.onEvent = [this, onEvent](const TouchEvent& e) {
      phases.push_back(e.phase);
      return onEvent ? onEvent(e) : false;
    };
    o.onRelease = [this](const TouchEvent&) { ++released; };
    return PushButton::create(app(), parent, o);
  }

  std::vector<std::string> phases;
  int released = 0;
};

// A touch path with the phases and release count it must produce. The finger lifts at the last
// move, or at the start if there is none.
struct Gesture {
  const char* what;
  std::vector<std::pair<double, double>> moves;  // after "began" at (160, 100)
  std::vector<std::string> phases;
  int released;
};

TEST_F(PushButtonTest, ReleaseCountsOnlyInside) {
  // The button covers x 110 to 210 and y 80 to 120. The second path goes 40 past the right edge
  // but ends inside at (165, 105), so it counts; the third ends outside and does not, though
  // "ended" is still reported.
  const Gesture gestures[] = {
      {"tap", {}, {"began", "ended"}, 1},
      {"wander and come back", {{250, 100}, {165, 105}}, {"began", "moved", "moved", "ended"}, 1},
      {"leave and let go outside", {{200, 100}, {260, 160}}, {"began", "moved", "moved", "ended"}, 0},
  };
  for (const auto& g : gestures) {
    SCOPED_TRACE(g.what);
    auto button = make();
    phases.clear();
    released = 0;
    harness.touch("began", 160, 100);
    EXPECT_TRUE(button->isPressed());
    double x = 160, y = 100;
    // The assignments inside the call keep the last position, so that the touch ends where it last
    // moved.
    for (const auto& [mx, my] : g.moves) harness.touch("moved", x = mx, y = my);
    harness.touch("ended", x, y);
    EXPECT_THAT(phases, ElementsAreArray(g.phases));
    EXPECT_EQ(released, g.released);
    EXPECT_FALSE(button->isPressed());
    // Removed so that the next round's button does not lie on top of this one.
    button->removeSelf();
  }
}

TEST_F(PushButtonTest, PressedLookFollowsTheFingerAndComesBack) {
  auto button = make();
  // Child 0 is the hit area, so the visible shape is child 1.
  const DisplayObject* shape = button->childAt(1).get();
  EXPECT_EQ(shape->fill, (Color{0, 0, 1, 1}));
  harness.touch("began", 160, 100);
  EXPECT_EQ(shape->fill, (Color{1, 0, 0, 1}));
  harness.touch("moved", 300, 100);  // outside: normal look while still held
  EXPECT_EQ(shape->fill, (Color{0, 0, 1, 1}));
  harness.touch("moved", 170, 100);
  EXPECT_EQ(shape->fill, (Color{1, 0, 0, 1}));
  harness.touch("ended", 170, 100);
  EXPECT_EQ(shape->fill, (Color{0, 0, 1, 1}));
}

TEST_F(PushButtonTest, PicturesSwapWhilePressed) {
  const auto folder = app().files().folder(Folder::Resource);
  // The pictures are written to the app's resource folder first, since the button loads them by
  // name from there when it is created.
  ASSERT_TRUE(Bitmap::blank(60, 20)->savePng((folder / "btn.png").string()));
  ASSERT_TRUE(Bitmap::blank(60, 20)->savePng((folder / "btn_over.png").string()));
  PushButtonOptions o;
  o.x = 100;
  o.y = 100;
  o.defaultFile = "btn.png";
  o.overFile = "btn_over.png";
  auto button = PushButton::create(app(), nullptr, o);
  EXPECT_DOUBLE_EQ(button->width(), 60);  // the picture's own size
  EXPECT_DOUBLE_EQ(button->height(), 20);
  ASSERT_EQ(button->numChildren(), 4u);  // hit area, default, over, label
  // Both pictures exist from the start and trade visibility, so pressing needs no loading.
  const DisplayObject& normal = *button->childAt(1);
  const DisplayObject& over = *button->childAt(2);
  EXPECT_TRUE(normal.isVisible && !over.isVisible);
  harness.touch("began", 100, 100);
  EXPECT_TRUE(!normal.isVisible && over.isVisible);
  harness.touch("ended", 100, 100);
  EXPECT_TRUE(normal.isVisible && !over.isVisible);
}

TEST_F(PushButtonTest, DisabledButtonHearsNothingAndReleasesNothing) {
  auto button = make();
  button->setEnabled(false);
  // Disabled before the touch begins, the button does not even report phases, unlike the case
  // below where the touch is already under way.
  harness.tap(160, 100);
  EXPECT_TRUE(phases.empty());
  EXPECT_EQ(released, 0);

  // Disabled while held: the touch ends but nothing is released.
  button->setEnabled(true);
  harness.touch("began", 160, 100);
  button->setEnabled(false);
  harness.touch("ended", 160, 100);
  EXPECT_THAT(phases, ElementsAre("began", "ended"));
  EXPECT_EQ(released, 0);
}

TEST_F(PushButtonTest, DragHandedToTheScrollViewCancelsTheButton) {
  // Centred on (160, 284) with a size of 320 by 568, the view has its top-left at (0, 0). Content
  // coordinates therefore equal screen coordinates until it scrolls, and the button is at (160,
  // 100) in both.
  ScrollViewOptions so;
  so.x = 160;
  so.y = 284;
  so.width = 320;
  so.height = 568;
  so.scrollHeight = 2000;
  auto scroll = ScrollView::create(app(), nullptr, so);
  Group& content = scroll->content();
  // Hands the touch over once the finger has gone more than 5 units, as list buttons do.
  auto button = make(&content, [&content](const TouchEvent& e) {
    if (e.phase == "moved" && std::hypot(e.x - e.xStart, e.y - e.yStart) > 5) content.takeFocus(e);
    return false;
  });
  harness.touch("began", 160, 100);
  harness.touch("moved", 160, 97);  // 3 units: still the button's
  EXPECT_TRUE(button->isPressed());
  // This move is 20 units from the start, past the handler's limit of 5, so the handler gives the
  // touch away and the button is cancelled within the same event.
  harness.touch("moved", 160, 80);
  EXPECT_THAT(phases, ElementsAre("began", "moved", "moved", "cancelled"));
  EXPECT_FALSE(button->isPressed());
  harness.touch("moved", 160, 40);
  // Counting starts at the hand-over at y 80, so moving to 40 scrolls by 40. Counting from the
  // first touch at 100 would give 60 and a visible jump.
  EXPECT_NEAR(scroll->contentPosition().y, -40, 1e-9);  // the scroll view follows from the hand-over on
  harness.touch("ended", 160, 40);
  EXPECT_EQ(released, 0);
  EXPECT_THAT(phases, ElementsAre("began", "moved", "moved", "cancelled"));  // nothing after the hand-over
}

TEST_F(PushButtonTest, ButtonRemovedByItsOwnHandlerIsSafe) {
  PushButtonOptions o;
  o.x = 160;
  o.y = 100;
  o.width = 100;
  o.height = 40;
  std::shared_ptr<PushButton> button;
  // Captured by reference because the button does not exist yet. The handler drops both the tree's
  // hold and the test's pointer while the button is still handling the touch, so the code after
  // the callback cannot count on either to keep it alive.
  o.onRelease = [&](const TouchEvent&) { button->removeSelf(), button.reset(); };
  button = PushButton::create(app(), nullptr, o);
  harness.tap(160, 100);
  // A second tap at the same place must find nothing. If the button still answered, the handler
  // would go through a null pointer.
  harness.tap(160, 100);
  EXPECT_EQ(button, nullptr);
}

TEST_F(PushButtonTest, LabelFollowsAlignmentAndOffsets) {
  PushButtonOptions o;
  o.width = 100;
  o.height = 40;
  o.label = "Go";
  o.labelAlign = "left";
  o.labelXOffset = 6;
  o.labelYOffset = 2;
  auto button = PushButton::create(app(), nullptr, o);
  Text* label = button->labelText();
  // With the default centred anchor the box runs from -50 to 50, so a left-aligned label starts at
  // -50 plus its offset of 6.
  EXPECT_DOUBLE_EQ(label->x, -50 + 6);
  EXPECT_DOUBLE_EQ(label->y, 2);
  EXPECT_DOUBLE_EQ(label->anchorX, 0);
  button->setAnchor(0, 0);  // the label moves with the box
  // With the anchor at the top-left the left edge is 0 and the middle is at y 20, so the offsets
  // give 6 and 20 + 2 = 22.
  EXPECT_DOUBLE_EQ(label->x, 6);
  EXPECT_DOUBLE_EQ(label->y, 22);
  button->setLabel("Again");
  EXPECT_EQ(button->label(), "Again");
}

}  // namespace
}  // namespace engine
