/*
 * Exercises four widgets that turn a frame of settings into display objects: a wrapping paragraph,
 * an arc, a progress bar and a picture with three states. Each test builds under a shared root
 * group and then changes the widget through its refresh method. Two things are watched: that a
 * refresh alters only what its input calls for, and that replaced or destroyed objects do not stay
 * behind in the root. Expected text widths are measured at run time, so they do not depend on the
 * font.
 */
#include <filesystem>

#include "engine/display/bitmap.hpp"
#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/arc.hpp"
#include "ui/widgets/paragraph.hpp"
#include "ui/widgets/progress_bar.hpp"
#include "ui/widgets/state_image.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

class DisplayWidgets : public UiFixture {
 protected:
  void SetUp() override {
    start("iphone5");
    root_ = harness().display().newGroup(&harness().stage());
  }
  // The width the paragraph's own measuring gives a single line.
  double width(const std::string& text, double fontSize = 14) {
    auto t = uiKit::createText(ui(), text, {{"fontSize", fontSize}}, nullptr, root_.get());
    const double w = t->width();
    t->removeSelf();
    return w;
  }
  std::vector<std::string> lineTexts(const Paragraph& p) {
    std::vector<std::string> out;
    for (const auto& l : p.lines()) out.push_back(l.lineText);
    return out;
  }
  std::shared_ptr<engine::Group> root_;
};

using Lines = std::vector<std::string>;

TEST_F(DisplayWidgets, ParagraphWrapsGreedilyWithItsNewlineRules) {
  const double twoWords = width("one two");
  // Guarantees that twoWords - 1 is still wider than "one". Without it, the second case could
  // break after the first word and test a different rule.
  ASSERT_GT(twoWords, width("one") + 1);
  struct Case {
    std::string text;
    double w;
    Lines lines;
  } cases[] = {
      {"one two three four", twoWords, {"one two", "three four"}},  // the word reaching w stays on its line
      {"one two three", twoWords - 1, {"one two", "three"}},
      {"one two three", width("one") + 0.5, {"one two", "three"}},
      {"longword x", 1, {"longword", "x"}},   // wider than w: alone on its line
      {"  one   two  ", 1000, {"one two"}},   // runs of spaces are one separator
      {"ab\n cd ef", 1000, {"ab", "cd ef"}},  // a newline ending its word breaks there
      {"ab \ncd ef", 1000, {"ab cd", "ef"}},  // at a word's start it ends the line after the word
      {"ab c\nd ef", 1000, {"ab cd", "ef"}},
      {"", 100, {}},
      {"    ", 100, {}},
      {"a b c", 0, {"a", "b", "c"}},  // no usable width: one word per line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = Paragraph::create(ui(), {{"text", c.text}, {"w", c.w}, {"interline", 20}, {"fontSize", 14}}, root_.get());
    EXPECT_EQ(lineTexts(*p), c.lines);
    EXPECT_EQ(p->lineTexts().size(), c.lines.size());
    p->destroy();
  }
  EXPECT_EQ(root_->numChildren(), 0u);  // measuring and destroy leave nothing behind
}

TEST_F(DisplayWidgets, ParagraphSizeAnchorAndRefresh) {
  auto one = Paragraph::create(
      ui(), {{"text", "hi there"}, {"w", 300}, {"interline", 20}, {"fontSize", 14}, {"y", 100}}, root_.get());
  EXPECT_NEAR(one->getSize().width, width("hi there"), 1e-9);
  // Height is (lines - 1) * interline + font size. One line gives 14 and three give 2 * 20 + 14 =
  // 54.
  EXPECT_DOUBLE_EQ(one->getSize().height, 14);
  auto three = Paragraph::create(
      ui(), {{"text", "a\n b\n c"}, {"w", 300}, {"interline", 20}, {"fontSize", 14}, {"y", 100}, {"anchorY", 1}},
      root_.get());
  // With several lines the width reported is the given w, not that of the longest line.
  EXPECT_DOUBLE_EQ(three->getSize().width, 300);
  EXPECT_DOUBLE_EQ(three->getSize().height, 40 + 14);
  EXPECT_DOUBLE_EQ(three->element()->y, 100 - 40);  // the last line stands at y
  ASSERT_EQ(three->lineTexts().size(), 3u);
  EXPECT_DOUBLE_EQ(three->lineTexts()[2]->y, 40);
  three->refreshText("x y");
  EXPECT_EQ(lineTexts(*three), Lines({"x y"}));
  // A single line needs no upward shift for anchorY 1, so the element returns from 60 to 100.
  EXPECT_DOUBLE_EQ(three->element()->y, 100);
  EXPECT_EQ(root_->numChildren(), 2u);  // the old group went with its lines

  const auto size = Paragraph::calculateSize(ui(), "one two three four", width("one two"), 14, 18, 0.5, "");
  // The static calculation differs from getSize: two lines give one interline of 18 with no font
  // size added, and the width is that of the widest line.
  EXPECT_DOUBLE_EQ(size.height, 18);
  EXPECT_NEAR(size.width, std::max(width("one two"), width("three four")), 1e-9);
}

TEST_F(DisplayWidgets, ArcBoundsRotationAndNoRedrawWithoutChange) {
  picture(Arc::kMaskPath, 200, 200);
  struct Case {
    Value frame;
    bool slice;
    double width;  // of the slice
    double rotation;
  } cases[] = {
      {{{"endAngle", 0.5}}, false, 0, 0},
      {{{"endAngle", 400}, {"radius", 20}}, true, 40, 0},
      {{{"endAngle", {{"value", 90}}}, {"radius", 20}}, true, 20, 0},
      {{{"endAngle", 45}, {"rotation", 90}, {"mirror", true}}, true, -1, 45},
      {{{"endAngle", 45}, {"rotation", 90}}, true, -1, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame.dump());
    auto arc = Arc::create(ui(), c.frame, root_.get());
    EXPECT_EQ(arc->slice() != nullptr, c.slice);
    if (c.slice && c.width >= 0) {
      EXPECT_NEAR(arc->slice()->fields["_xM"].get<double>(), c.width, 1e-6);
    }
    EXPECT_DOUBLE_EQ(arc->element()->rotation, c.rotation);
    const double r = c.frame.value("radius", 10.0);
    // The divisor is 210 although the mask picture is 200 wide; radius 20 gives 40 / 210. The
    // fallback of 10 above matches the radius the arc uses when none is given.
    EXPECT_DOUBLE_EQ(arc->element()->maskScaleX, 2 * r / 210);
    arc->destroy();
  }
  auto arc = Arc::create(ui(), {{"endAngle", 90}, {"radius", 20}}, root_.get());
  // Repeating the same angle each frame must not rebuild, and the one real change replaces the old
  // arc, leaving a single child.
  for (int frame = 0; frame < 10; ++frame) arc->refresh({{"endAngle", 90}});
  EXPECT_EQ(arc->builds(), 1);
  arc->refresh({{"endAngle", 180}});
  EXPECT_EQ(arc->builds(), 2);
  EXPECT_EQ(root_->numChildren(), 1u);
}

TEST_F(DisplayWidgets, ProgressBarSnapsAndFollowsOnlyNumericSteps) {
  picture("img/mask.png", 100, 10);
  picture("img/bg.png", 100, 10);
  picture("img/fg.png", 100, 10);
  picture("img/icon.png", 10, 10);
  Value frame = {{"x", 50},
                 {"y", 50},
                 {"background", "img/bg.png"},
                 {"foreground", "img/fg.png"},
                 {"mask", {{"path", "img/mask.png"}, {"x", 10}, {"minimum_x", 0}, {"maximum_x", 100}}},
                 {"right_icon", {{"path", "img/icon.png"}, {"x", 0}, {"y", 0}}},
                 {"left_icon", {{"path", "img/icon.png"}, {"x", 0}, {"y", 0}}},
                 {"step", 0.5}};
  auto bar = ProgressBar::create(ui(), frame, root_.get());
  // The foreground slides under its mask: x = 10 - (1 - step) * 100, so half full is -40.
  EXPECT_DOUBLE_EQ(bar->foreground()->x, 10 - 50);
  EXPECT_DOUBLE_EQ(bar->leftIcon()->x, -50);
  struct Case {
    Value step;
    double x;
  } cases[] = {{0.995, 10}, {0.005, -90}, {1.5, 60}, {0.25, -65}, {"0.5", -65}, {Value(), -65}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step.dump());
    bar->refresh({{"step", c.step}, {"x", 999}});
    EXPECT_DOUBLE_EQ(bar->foreground()->x, c.x);
    // The right icon sits half the 100-unit foreground beyond its centre and so follows the end of
    // the fill.
    EXPECT_DOUBLE_EQ(bar->rightIcon()->x, c.x + 50);
    EXPECT_DOUBLE_EQ(bar->element()->x, 50);  // other keys are ignored
  }
  Value bare = frame;
  bare.erase("foreground");
  auto empty = ProgressBar::create(ui(), bare, root_.get());
  empty->refresh({{"step", 0.7}});
  // Without a foreground there is nothing to move, and the bar keeps no step even after a numeric
  // refresh.
  EXPECT_EQ(empty->step(), std::nullopt);
  bar->destroy();
  EXPECT_EQ(bar->foreground(), nullptr);
}

TEST_F(DisplayWidgets, StateImageShowsAtMostOnePicture) {
  picture("img/s1.png", 4, 4);
  picture("img/s2.png", 4, 4);
  picture("img/s3.png", 4, 4);
  auto state = StateImage::create(
      ui(), {{"pathNone", "img/s1.png"}, {"pathSuccess", "img/s2.png"}, {"pathFail", "img/s3.png"}, {"state", 2}},
      root_.get());
  EXPECT_EQ(state->getCurrentState(), 2);
  struct Case {
    Value input;
    int visible;  // 0: none
  } cases[] = {{1, 1}, {"3", 3}, {2, 2}, {4, 0}, {Value(), 0}, {false, 0}, {"x", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    state->refresh(c.input);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(state->image(s)->isVisible, s == c.visible);
    // With no picture visible the reported state is 1, so this value alone cannot tell "nothing
    // shown" from state 1.
    EXPECT_EQ(state->getCurrentState(), c.visible ? c.visible : 1);
  }
  state->destroy();
  EXPECT_EQ(root_->numChildren(), 0u);
}

}  // namespace
}  // namespace vantrel::testing
