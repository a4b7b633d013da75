/*
 * Exercises the widgets that react to touch or typing: buttons, touch zones, checkboxes, switches
 * and text fields. Tests build a widget on the stage, send it taps or touch sequences through the
 * harness or call its methods directly, then advance simulated time so that fades and slides can
 * finish. The base fixture adds a parent group that counts touches handed over to it, and the
 * checkbox and switch fixtures derive from it to supply pictures and frames. The last test builds
 * several of these widgets through SceneFiller, to show that layout types and registered events
 * reach the real classes.
 */
#include <filesystem>
#include <memory>

#include "engine/display/bitmap.hpp"
#include "engine/display/image.hpp"
#include "engine/widgets/text_input.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/checkbox.hpp"
#include "ui/widgets/custom_switch.hpp"
#include "ui/widgets/special_button.hpp"
#include "ui/widgets/textfield_widget.hpp"
#include "ui/widgets/touchzone.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

class Widgets : public UiFixture {
 protected:
  void SetUp() override { start("iphone5"); }
  // A parent group that records touches handed over to it.
  std::shared_ptr<engine::Group> focusCatcher() {
    auto g = engine::Group::create();
    // Stands where a scroll view would: a button that gives up a drag calls takeFocus on its
    // parent, and the counter records it.
    g->takeFocus = [this](const engine::TouchEvent&) { ++focusTaken; };
    harness().stage().insert(g);
    return g;
  }
  static Value buttonFrame() { return {{"x", 100}, {"y", 100}, {"w", 80}, {"h", 40}, {"label", "go"}}; }
  int focusTaken = 0;
};

// A click locks the button before its handler runs, and the release function in the event unlocks
// it. The fade to alpha 0.5 and back follows the lock, which is why time is advanced before each
// alpha check.
TEST_F(Widgets, SpecialButtonLocksOnClickUntilReleased) {
  auto parent = focusCatcher();
  auto button = SpecialButton::create(ui(), buttonFrame(), parent.get());
  int clicks = 0;
  std::function<void()> release;
  button->onClick([&](const UiEvent& e) {
    ++clicks;
    EXPECT_FALSE(button->active());  // locked before the handler runs
    // Kept beyond the handler, as real pending work would keep it, so the test decides when the
    // lock ends.
    release = e.release;
  });
  harness().tap(100, 100);
  ASSERT_EQ(clicks, 1);
  harness().advance(250);
  EXPECT_NEAR(button->element()->alpha, 0.5, 1e-9);
  harness().tap(100, 100);  // locked: the pending work is not started twice
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(release);
  release();
  EXPECT_TRUE(button->active());
  harness().advance(250);
  EXPECT_NEAR(button->element()->alpha, 1, 1e-9);
  harness().tap(100, 100);
  EXPECT_EQ(clicks, 2);
  release();
  release();  // each call toggles: the second locks it again
  EXPECT_FALSE(button->active());
}

TEST_F(Widgets, SpecialButtonWithoutHandlerOrWithIgnoreClicksDoesNothing) {
  Value frame = buttonFrame();
  frame["ignoreClicks"] = true;
  auto ignoring = SpecialButton::create(ui(), frame, &harness().stage());
  int clicks = 0;
  ignoring->onClick([&](const UiEvent&) { ++clicks; });
  harness().tap(100, 100);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(ignoring->active());
  // Taken off the stage so that the next button, built at the same place, receives the tap.
  ignoring->element()->removeSelf();
  auto bare = SpecialButton::create(ui(), buttonFrame(), &harness().stage());
  harness().tap(100, 100);
  EXPECT_TRUE(bare->active());
}

// The limit applies to the straight-line distance and is strict: (3, 4) is exactly 5 and stays
// with the button, while (4, 4) is about 5.66 and is handed over although neither axis exceeds 5.
TEST_F(Widgets, SpecialButtonHandsDragsOverFiveUnitsToTheScrollView) {
  struct Case {
    double dx, dy;
    bool handedOver;
  } cases[] = {{5, 0, false}, {0, -5, false}, {3, 4, false}, {4, 4, true}, {0, 6, true}, {-5.1, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    // The counter belongs to the fixture and would carry over from the previous case. For the same
    // reason the parent is removed at the end of each round, so that old buttons do not catch the
    // next touches.
    focusTaken = 0;
    auto parent = focusCatcher();
    auto button = SpecialButton::create(ui(), buttonFrame(), parent.get());
    harness().touch("began", 100, 100, 1);
    harness().touch("moved", 100 + c.dx, 100 + c.dy, 1);
    harness().touch("ended", 100 + c.dx, 100 + c.dy, 1);
    EXPECT_EQ(focusTaken > 0, c.handedOver);
    parent->removeSelf();
  }
}

// Disabling a hidden button changes its state but not its alpha; show then fades to the alpha of
// the current state, 0.3 when disabled and 1 when enabled. Hidden means 0.01 here, not 0.
TEST_F(Widgets, SpecialButtonShowAndHideFadeByState) {
  struct Case {
    bool disable;
    double shownAlpha;
  } cases[] = {{true, 0.3}, {false, 1}};
  for (const auto& c : cases) {
    auto button = SpecialButton::create(ui(), buttonFrame(), &harness().stage());
    button->hide();
    harness().advance(150);
    EXPECT_NEAR(button->element()->alpha, 0.01, 1e-9);
    EXPECT_FALSE(button->visible());
    if (c.disable) button->disable();
    harness().advance(250);
    EXPECT_NEAR(button->element()->alpha, 0.01, 1e-9);  // hidden: state changes leave the alpha
    EXPECT_EQ(button->button()->isEnabled(), !c.disable);
    button->show();
    harness().advance(150);
    EXPECT_NEAR(button->element()->alpha, c.shownAlpha, 1e-9);
    button->element()->removeSelf();
  }
}

// The limit is inclusive: 200 ms after creation counts, as does 400, exactly 200 after the tap
// accepted at 200. Dropped taps do not restart the wait, or the one at 399 would make the one at
// 400 fail.
TEST_F(Widgets, TouchzoneDropsTapsWithin200MsOfCreationOrLastTap) {
  auto zone = Touchzone::create(ui(), {{"x", 50}, {"y", 50}, {"w", 40}, {"h", 40}}, &harness().stage());
  int clicks = 0;
  zone->onClick([&](const UiEvent&) { ++clicks; });
  // A new zone's lastClick holds its creation time, which is what makes early taps fall under the
  // same rule.
  const double born = zone->lastClick();
  struct Step {
    double at;  // ms after creation
    int clicksAfter;
  } steps[] = {{100, 0}, {199, 0}, {200, 1}, {350, 1}, {399, 1}, {400, 2}, {700, 3}};
  for (const auto& s : steps) {
    // Times count from creation, so only the remainder is advanced. The loop may overshoot the
    // target; more than 1 ms late would blur cases such as 199 against 200, and the test is
    // skipped instead.
    harness().advance(born + s.at - services_.loop->now());
    ASSERT_GE(services_.loop->now(), born + s.at);
    if (services_.loop->now() - born > s.at + 1) GTEST_SKIP() << "frame steps too coarse";
    zone->click();
    EXPECT_EQ(clicks, s.clicksAfter) << "at " << s.at;
  }
}

TEST_F(Widgets, TouchzoneTapsThroughTheDisplayAndBlocksTouchesWhenAsked) {
  bool below = false;
  // Created before the zone, so it lies underneath. Its listener would set the flag if the touch
  // got through.
  auto under = harness().display().newRect(&harness().stage(), 50, 50, 100, 100);
  under->isHitTestable = true;
  under->addTouchListener([&](const engine::TouchEvent&) { return below = true; });
  auto zone =
      Touchzone::create(ui(), {{"x", 50}, {"y", 50}, {"w", 40}, {"h", 40}, {"blockClicks", true}}, &harness().stage());
  int clicks = 0;
  zone->onClick([&](const UiEvent&) { ++clicks; });
  // Gets past the 200 ms in which a new zone drops taps.
  harness().advance(300);
  harness().tap(50, 50);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(below);
  EXPECT_EQ(linesWith({"TOUCHZONE", "Tap"}), 1u);
  // The zone's rectangle is invisible and yet was tapped, so its touches do not depend on being
  // drawn.
  EXPECT_FALSE(zone->element()->isVisible);
  zone->destroy();
  EXPECT_EQ(zone->element(), nullptr);
}

// Width is 40 * 2 * 1.5 = 120 and height 30 * 2 = 60, since xScale affects one axis. Offsets are
// added unscaled: 10 + 5 = 15 and 20 - 5 = 15.
TEST_F(Widgets, TouchzoneScalesAndOffsetsItsArea) {
  auto zone = Touchzone::create(
      ui(),
      {{"x", 10}, {"y", 20}, {"w", 40}, {"h", 30}, {"scale", 2}, {"xScale", 1.5}, {"offsetX", 5}, {"offsetY", -5}},
      &harness().stage());
  auto* r = zone->element();
  EXPECT_DOUBLE_EQ(r->width(), 120);
  EXPECT_DOUBLE_EQ(r->height(), 60);
  EXPECT_DOUBLE_EQ(r->x, 15);
  EXPECT_DOUBLE_EQ(r->y, 15);
}

class CheckboxTest : public Widgets {
 protected:
  // Keys in extra override the defaults or add to them, because update merges them into the frame
  // before the widget is built.
  std::shared_ptr<Checkbox> make(Value extra = Value::object()) {
    picture("img/none.png", 10, 10);
    picture("img/ok.png", 10, 10);
    Value frame = {
        {"x", 40}, {"y", 40}, {"w", 20}, {"h", 20}, {"pathNone", "img/none.png"}, {"pathSuccess", "img/ok.png"}};
    frame.update(extra);
    return Checkbox::create(ui(), frame, &harness().stage());
  }
};

// A numeric string counts as a number. An object or "x" leaves the initial state 1, and state 3
// shows neither picture. Each case gets a new box, so no state leaks from one to the next.
TEST_F(CheckboxTest, RefreshShowsThePictureOfTheStateAndKeepsItForNonNumbers) {
  struct Case {
    Value input;
    int state;
    bool none, success;
  } cases[] = {{2, 2, false, true},   {"2", 2, false, true}, {3, 3, false, false}, {Value::object(), 1, true, false},
               {"x", 1, true, false}, {1, 1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    auto box = make();
    box->refresh(c.input);
    EXPECT_EQ(box->state(), c.state);
    EXPECT_EQ(box->noneImage()->isVisible, c.none);
    EXPECT_EQ(box->successImage()->isVisible, c.success);
    box->destroy();
  }
}

TEST_F(CheckboxTest, TapsFlipTheStateAndTellTheHandlerBeforeThePicturesChange) {
  auto box = make({{"state", 2}});
  EXPECT_EQ(box->state(), 2);
  std::vector<std::pair<int, bool>> seen;  // state, success picture visible at that moment
  box->onClick([&](const UiEvent&) { seen.emplace_back(box->state(), box->successImage()->isVisible); });
  harness().tap(40, 40);
  ASSERT_EQ(seen.size(), 1u);
  // The handler sees the new state 1 while the success picture of the old state 2 is still
  // visible.
  EXPECT_EQ(seen[0], std::make_pair(1, true));
  EXPECT_TRUE(box->noneImage()->isVisible);
  box->refresh(3);
  box->clickEvent();  // anything but NONE becomes NONE
  EXPECT_EQ(box->state(), 1);
  box->clickEvent();
  EXPECT_EQ(box->state(), 2);
}

TEST_F(CheckboxTest, IgnoreClicksKeepsTheState) {
  auto box = make({{"ignoreClicks", true}});
  harness().tap(40, 40);
  EXPECT_EQ(box->state(), 1);
}

class SwitchTest : public Widgets {
 protected:
  // The slide is 60 wide and the mask 40, so the slide can move 10 either way from the centre
  // before its edge enters the window: hence the limits -10 and 10.
  std::shared_ptr<CustomSwitch> make() {
    picture("img/mask.png", 40, 20);
    picture("img/slide.png", 60, 20);
    picture("img/contour.png", 40, 20);
    Value frame = {{"x", 100},
                   {"y", 100},
                   {"w", 60},
                   {"h", 20},
                   {"background", "img/slide.png"},
                   {"mask", {{"path", "img/mask.png"}, {"minimum_x", -10}, {"maximum_x", 10}}},
                   {"contour", {{"path", "img/contour.png"}, {"x", 0}, {"y", 0}, {"w", 40}, {"h", 20}}}};
    return CustomSwitch::create(ui(), frame, &harness().stage());
  }
};

TEST_F(SwitchTest, TapsSlideBetweenOffAndOnAndValueFollowsTheLastTap) {
  auto sw = make();
  auto* g = sw->switchGroup();
  EXPECT_FALSE(sw->value());
  EXPECT_DOUBLE_EQ(g->x, 10);
  // Group and mask move by opposite amounts, so the two offsets add up to 0 and the window stays
  // in place while the track slides beneath it.
  EXPECT_DOUBLE_EQ(g->maskX, -10);
  sw->toggle();
  EXPECT_TRUE(sw->value());
  harness().advance(350);
  EXPECT_DOUBLE_EQ(g->x, -10);
  EXPECT_DOUBLE_EQ(g->maskX, 10);
  sw->toggle();
  harness().advance(100);
  // The value flips on each toggle without waiting for the slide, and a new toggle replaces the
  // running one; the end position is the same as after an undisturbed slide.
  sw->toggle();  // mid-slide: turns round at once
  EXPECT_TRUE(sw->value());
  harness().advance(350);
  EXPECT_DOUBLE_EQ(g->x, -10);
  EXPECT_DOUBLE_EQ(g->maskX, 10);
  harness().tap(100, 100);
  EXPECT_FALSE(sw->value());
}

// setTag returns nothing on success and the error text on refusal. A refused value leaves the old
// tag, so 4 survives all the bad ones. A float without a fraction, 7.0, is accepted; true and null
// are not.
TEST_F(SwitchTest, SetTagTakesOnlyWholeNumbers) {
  auto sw = make();
  EXPECT_EQ(sw->setTag(4), std::nullopt);
  for (const Value& bad : {Value(2.5), Value("3"), Value(true), Value()}) {
    EXPECT_EQ(sw->setTag(bad), std::optional<std::string>("'value' must be an integer")) << bad.dump();
  }
  EXPECT_EQ(sw->tag(), 4);
  EXPECT_EQ(sw->setTag(7.0), std::nullopt);
  EXPECT_EQ(sw->tag(), 7);
}

// Hiding twice moves the field by 8000, yet one show is enough, because it returns to the frame's
// x and does not undo a single step.
TEST_F(Widgets, TextfieldHidesBy4000PerCallAndShowsAtItsPlace) {
  auto tf = TextfieldWidget::create(ui(), {{"x", 120}, {"y", 50}, {"w", 200}, {"h", 30}}, &harness().stage());
  ASSERT_NE(tf->element(), nullptr);
  EXPECT_EQ(tf->type(), "textField");
  tf->hide();
  tf->hide();
  EXPECT_DOUBLE_EQ(tf->element()->x, 120 - 8000);
  tf->show();
  EXPECT_DOUBLE_EQ(tf->element()->x, 120);
}

// Focus is already gone when the submit handler runs. The test fixes "begin" as the first callback
// but leaves the order of the others open, so it searches for them.
TEST_F(Widgets, TextfieldCallbacksByPhaseAndFocusDroppedOnSubmit) {
  auto tf = TextfieldWidget::create(ui(), {{"x", 120}, {"y", 50}, {"w", 200}, {"h", 30}}, &harness().stage());
  std::vector<std::string> heard;
  tf->onBegin([&](const engine::UserInputEvent& e) { heard.push_back("begin:" + e.phase); });
  tf->onEdit([&](const engine::UserInputEvent& e) { heard.push_back("edit:" + e.text); });
  tf->onSubmit([&](const engine::UserInputEvent&) {
    heard.push_back(std::string("submit:") + (textInput_->hasFocus() ? "focus" : "nofocus"));
  });
  tf->onEnd([&](const engine::UserInputEvent&) { heard.push_back("end"); });
  textInput_->setFocus(tf->textField());
  textInput_->insertText("ab");
  textInput_->submit();
  // Fatal, because front() on an empty list would be undefined.
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard.front(), "begin:began");
  EXPECT_NE(std::find(heard.begin(), heard.end(), "edit:ab"), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "submit:nofocus"), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "end"), heard.end());
  EXPECT_FALSE(textInput_->hasFocus());
}

TEST_F(Widgets, SceneFillerBuildsTheRealInteractiveWidgets) {
  Value frames = Value::array({
      {{"_type", "spec_btn"}, {"_name", "go"}, {"x", 100}, {"y", 100}, {"w", 80}, {"h", 40}, {"label", "go"}},
      {{"_type", "touchzone"}, {"_name", "zone"}, {"x", 200}, {"y", 300}, {"w", 40}, {"h", 40}},
      {{"_type", "switch"}, {"_name", "sw"}, {"x", 50}, {"y", 400}, {"mask", {{"path", "none.png"}}}},
  });
  SceneFiller filler(ui(), &frames, &harness().stage());
  int go = 0, zone = 0;
  // Events are registered by element name before createElements runs. The handler calls release,
  // as a special button would otherwise stay locked after its click.
  filler.registerEvent("go", "onClick", [&](const UiEvent& e) {
    ++go;
    e.release();
  });
  filler.registerEvent("zone", "onClick", [&](const UiEvent&) { ++zone; });
  filler.createElements(Value::object());
  ASSERT_NE(filler.getElementClass("go"), nullptr);
  EXPECT_NE(dynamic_cast<SpecialButton*>(filler.getElementClass("go")->widget.get()), nullptr);
  EXPECT_NE(dynamic_cast<CustomSwitch*>(filler.getElementClass("sw")->widget.get()), nullptr);
  harness().advance(300);
  harness().tap(100, 100);
  harness().tap(200, 300);
  EXPECT_EQ(go, 1);
  EXPECT_EQ(zone, 1);
}

}  // namespace
}  // namespace vantrel::testing
