#include <cmath>
#include <string>
#include <vector>

#include "input_fixture.hpp"

namespace engine::test {
namespace {

using Log = std::vector<std::string>;

// stage > [beneath, scroll > [button]], with the scroll group offering to take
// over touches the way a scroll view does.
class TouchFocus : public InputTest {
 protected:
  TouchFocus() {
    beneath = square(*stage, "beneath", 60, 60);
    scroll = group(*stage, "scroll");
    button = square(*scroll, "button", 50, 50);
    scroll->takeFocus = [this](const TouchEvent& e) { input.takeFocus(*scroll, e); };
    recordTouches(*scroll, true);
    recordTouches(*beneath);
  }

  // A push button: takes the focus when pressed (optionally), and hands the
  // touch to its parent once it is dragged more than 5 units (optionally).
  void makeButton(bool focusOnPress, bool handOver = true, bool releaseFocusOnCancel = false) {
    button->addTouchListener([this, focusOnPress, handOver, releaseFocusOnCancel](const TouchEvent& e) {
      log.push_back("button:" + e.phase);
      events.push_back(e);
      if (e.phase == "began" && focusOnPress) input.setFocus(e.target, e.id);
      if (e.phase == "cancelled" && releaseFocusOnCancel) input.setFocus(nullptr, e.id);
      Group* parent = e.target->parent();
      if (handOver && e.phase == "moved" && parent && parent->takeFocus &&
          std::hypot(e.x - e.xStart, e.y - e.yStart) > 5) {
        parent->takeFocus(e);
      }
      return focusOnPress;
    });
  }

  std::shared_ptr<Rect> beneath;
  std::shared_ptr<Group> scroll;
  std::shared_ptr<Rect> button;
};

TEST_F(TouchFocus, FocusSendsTheRestOfTheTouchToTheFocusObjectAlone) {
  makeButton(true, false);
  input.touch("began", 50, 50);
  EXPECT_EQ(input.focus(), button.get());
  input.touch("moved", 52, 51);    // still over everything
  input.touch("moved", 300, 300);  // over nothing at all
  input.touch("ended", 300, 300);
  EXPECT_EQ(log, (Log{"button:began", "button:moved", "button:moved", "button:ended"}));
  EXPECT_EQ(input.focus(), nullptr);  // the touch is over
}

TEST_F(TouchFocus, ClearingTheFocusReturnsToHitTesting) {
  makeButton(true);
  input.touch("began", 50, 50);
  input.setFocus(nullptr);
  input.touch("moved", 105, 105);  // beneath only
  EXPECT_EQ(log, (Log{"button:began", "beneath:moved"}));
}

TEST_F(TouchFocus, FocusBelongsToOneFinger) {
  makeButton(true, false);
  input.touch("began", 50, 50, 1);
  input.touch("began", 105, 105, 2);
  EXPECT_EQ(input.focus(1), button.get());
  EXPECT_EQ(input.focus(2), nullptr);
  log.clear();
  input.touch("moved", 106, 106, 2);
  input.touch("moved", 106, 106, 1);
  EXPECT_EQ(log, (Log{"beneath:moved", "button:moved"}));
}

TEST_F(TouchFocus, ARemovedFocusObjectTakesTheRestOfItsTouchWithIt) {
  makeButton(true);
  const Handle<DisplayObject> handle{button};
  input.touch("began", 50, 50);
  button->removeSelf();
  button.reset();
  EXPECT_FALSE(handle);
  EXPECT_EQ(input.focus(), nullptr);
  input.touch("moved", 51, 51);
  input.touch("ended", 51, 51);
  EXPECT_EQ(log, (Log{"button:began"}));
}

TEST_F(TouchFocus, TakeFocusCancelsTheFocusedOwnerAndRestartsTheTouchForTheNewOne) {
  makeButton(true);
  input.touch("began", 50, 50);
  input.touch("moved", 55, 50);  // exactly 5: stays with the button
  input.touch("moved", 58, 50);  // more than 5: handed over
  input.touch("moved", 80, 50);
  input.touch("ended", 90, 50);
  EXPECT_EQ(log, (Log{"button:began", "button:moved", "button:moved", "button:cancelled", "scroll:began",
                      "scroll:moved", "scroll:ended"}));
  const TouchEvent& cancelled = events[3];
  EXPECT_EQ(cancelled.phase, "cancelled");
  EXPECT_EQ(cancelled.target, button.get());
  const TouchEvent& restarted = events[4];
  EXPECT_EQ(restarted.phase, "began");
  EXPECT_EQ(restarted.target, scroll.get());
  EXPECT_EQ(restarted.x, 58);
  EXPECT_EQ(restarted.xStart, 50);  // the touch keeps where it started
  EXPECT_EQ(restarted.yStart, 50);
}

TEST_F(TouchFocus, TakeFocusFromAnUnfocusedOwnerStopsTheEventThatCausedIt) {
  makeButton(false);
  input.touch("began", 50, 50);
  EXPECT_EQ(log, (Log{"button:began", "scroll:began"}));  // the scroll consumes the press
  log.clear();
  input.touch("moved", 60, 50);
  EXPECT_EQ(input.focus(), scroll.get());
  // Neither the scroll (as the button's parent) nor what lies beneath hear the move itself.
  EXPECT_EQ(log, (Log{"button:moved", "button:cancelled", "scroll:began"}));
  log.clear();
  input.touch("moved", 70, 50);
  EXPECT_EQ(log, (Log{"scroll:moved"}));
}

TEST_F(TouchFocus, AnOldOwnerClearingItsFocusOnCancelDoesNotUndoTheHandOver) {
  makeButton(true, true, true);
  input.touch("began", 50, 50);
  input.touch("moved", 60, 50);
  EXPECT_EQ(input.focus(), scroll.get());
  log.clear();
  input.touch("moved", 105, 105);
  EXPECT_EQ(log, (Log{"scroll:moved"}));
}

TEST_F(TouchFocus, AHandedOverTouchMakesNoTap) {
  makeButton(true);
  for (const auto& o :
       {std::static_pointer_cast<DisplayObject>(button), std::static_pointer_cast<DisplayObject>(scroll),
        std::static_pointer_cast<DisplayObject>(beneath)}) {
    recordTaps(*o);
  }
  input.touch("began", 50, 50);
  input.touch("moved", 57, 50);  // within the tap distance, but handed over
  input.touch("ended", 50, 50);
  EXPECT_EQ(log.back(), "scroll:ended");
}

}  // namespace
}  // namespace engine::test
